/*
 * Changes the working directory and undoes the change if a later step throws.
 */
#include "controls/EnterDirectory.h"

#include "platform/filesystem/WorkingDirectory.h"

void enterDirectory(const QByteArray& path, const QByteArray& back,
                    const std::function<void(const QByteArray& entered)>& take)
{
    // Outside the try, since a failure here leaves nothing to undo.
    fs::setCurrentDirectory(path);
    try {
        take(fs::currentDirectory());
    } catch (...) {
        try {
            fs::setCurrentDirectory(back);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
}
