#pragma once
// Helpers for the controls' tests: the rows a list shows, and the check that
// a statement throws one error class with one message.
#include "controls/TCustomListBox.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>

namespace testing_support {

// The texts of the list's rows, top to bottom.
inline QStringList rowsOf(const TCustomListBox& list)
{
    QStringList rows;
    for (int i = 0; i < list.Count(); ++i)
        rows << list.Items(i);
    return rows;
}

// A message to compare, as UTF-8.
inline std::string asUtf8(const QString& s)
{
    return s.toStdString();
}
inline std::string asUtf8(const char* s)
{
    return s;
}

// Runs `action`; when it throws `Class`, checks that it is `className` itself
// (not a class derived from it) with the message `text`, and throws it on.
template <class Class, class Action, class Text>
void checkThrown(const Action& action, const char* className, const Text& text, const char* file, int line)
{
    try {
        action();
    } catch (const Class& thrown) {
        if (std::string(thrown.ClassName()) != className)
            ADD_FAILURE_AT(file, line) << "thrown as " << thrown.ClassName() << ", not " << className;
        if (thrown.Message().toStdString() != asUtf8(text))
            ADD_FAILURE_AT(file, line) << "message \"" << thrown.Message().toStdString() << "\", not \""
                                       << asUtf8(text) << "\"";
        throw;
    }
}

} // namespace testing_support

// Expects `statement` to throw `Class` itself (not a class derived from it)
// with the message `text`.
#define EXPECT_THROW_MESSAGE(statement, Class, text)                                              \
    do {                                                                                          \
        const auto statement_ = [&] { statement; };                                               \
        EXPECT_THROW(testing_support::checkThrown<Class>(statement_, #Class, text, __FILE__, __LINE__), \
                     Class);                                                                      \
    } while (0)
