// Test entry: one application object for the whole test program, on the
// offscreen platform unless a display is asked for.
#include "app/TApplication.h"

#include <gtest/gtest.h>

#include <QByteArray>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Sonvel 7.07 KZ");
    return RUN_ALL_TESTS();
}
