#pragma once
// The one guard around every entry from the toolkit into our code (event
// overrides, slots, timer ticks, menu actions): an exception that escapes the
// body goes to the error report installed by the application, and the caller
// goes on. Nothing ever propagates into a toolkit frame.
#include <exception>
#include <functional>
#include <utility>

namespace guard {

using Reporter = std::function<void(std::exception_ptr)>;

// Installs the error report; returns the previous one.
Reporter setReporter(Reporter reporter);

// Hands an error to the installed report (used by the guard itself).
void report(std::exception_ptr error) noexcept;

template <class F>
bool run(F&& body) noexcept
{
    try {
        std::forward<F>(body)();
        return true;
    } catch (...) {
        report(std::current_exception());
        return false;
    }
}

} // namespace guard
