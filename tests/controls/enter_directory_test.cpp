// Entering a directory for a browsing control: the working directory after
// success, after a step that fails, and when the directory cannot be entered.
#include "controls/EnterDirectory.h"
#include "platform/Exceptions.h"
#include "platform/filesystem/WorkingDirectory.h"
#include "support/FsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace testing_support;

namespace {

class Enter : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_start = fs::currentDirectory();
        a = bytesOf(dir.dir(QStringLiteral("a")));
        b = bytesOf(dir.dir(QStringLiteral("b")));
        fs::setCurrentDirectory(a);
    }
    void TearDown() override { fs::setCurrentDirectory(m_start); }

    TempDir dir;
    QByteArray a, b;

private:
    QByteArray m_start;
};

TEST_F(Enter, TakesTheDirectoryAsTheSystemReportsIt)
{
    QByteArray taken;
    enterDirectory(b + "/../b/", a, [&](const QByteArray& entered) { taken = entered; });
    EXPECT_EQ(taken, b);
    EXPECT_EQ(fs::currentDirectory(), b);
}

TEST_F(Enter, AFailingStepGoesBackToTheDirectoryShownByThen)
{
    QByteArray shown = a;
    EXPECT_THROW(enterDirectory(b, shown, [](const QByteArray&) { throw std::runtime_error("unreadable"); }),
                 std::runtime_error);
    EXPECT_EQ(fs::currentDirectory(), a);

    // A step that moved the control on before it failed: back to where the
    // control is now.
    EXPECT_THROW(enterDirectory(a, shown, [&](const QByteArray& entered) {
        shown = b;
        (void)entered;
        throw std::runtime_error("the file list failed");
    }), std::runtime_error);
    EXPECT_EQ(fs::currentDirectory(), b);
}

TEST_F(Enter, ADirectoryThatCannotBeEnteredChangesNothing)
{
    bool called = false;
    EXPECT_THROW(enterDirectory(a + "/missing", b, [&](const QByteArray&) { called = true; }), EInOutError);
    EXPECT_FALSE(called);
    EXPECT_EQ(fs::currentDirectory(), a);
}

} // namespace
