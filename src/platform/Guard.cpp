/*
 * Holds one replaceable error handler for the whole program and hands escaped exceptions to it, or
 * prints them to stderr while none is set.
 */
#include "platform/Guard.h"

#include <cstdio>

namespace guard {
namespace {
Reporter& current()
{
    static Reporter reporter;
    return reporter;
}
} // namespace

Reporter setReporter(Reporter reporter)
{
    return std::exchange(current(), std::move(reporter));
}

void report(std::exception_ptr error) noexcept
{
    try {
        if (current()) {
            current()(error);
            return;
        }
        // Rethrown to reach the handlers below, which also catch whatever the reporter itself
        // throws.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unreported error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unreported error of unknown kind\n");
    }
}

} // namespace guard
