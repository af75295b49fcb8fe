// The first listing of a browsing control: when it happens, how often, and
// what a failing one leaves.
#include "controls/FirstListing.h"
#include "platform/Guard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <stdexcept>

namespace {

// Counts how often the callback of a FirstListing on a plain QWidget runs. The callback and the
// tests share the counter, so its value tells which showings or calls listed. The window comes
// into being through show(), create() or markCreated(), and relist() lists only after that. The
// failing case builds its own objects because its callback throws.
class Listing : public ::testing::Test {
protected:
    void show()
    {
        control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    }

    QWidget control;
    int listings = 0;
    // Declared last because it takes the address of control and its callback writes listings: both
    // must be constructed before it and destroyed after it.
    FirstListing listing{&control, [this] { ++listings; }};
};

TEST_F(Listing, ChangesBeforeTheWindowExistsListNothingTheFirstShowingListsOnce)
{
    listing.relist();
    EXPECT_EQ(listings, 0);
    EXPECT_FALSE(listing.created());
    show();
    EXPECT_EQ(listings, 1);
    EXPECT_TRUE(listing.created());
    control.hide();
    show();
    EXPECT_EQ(listings, 1) << "a later showing lists nothing";
    listing.relist();
    EXPECT_EQ(listings, 2);
}

TEST_F(Listing, ALinkCreatesTheWindowBeforeItShows)
{
    listing.create();
    listing.create();
    EXPECT_EQ(listings, 1);
    show();
    EXPECT_EQ(listings, 1);
}

TEST_F(Listing, AListingOfTheControlsOwnCreatesTheWindowToo)
{
    listing.markCreated();
    show();
    EXPECT_EQ(listings, 0);
    listing.relist();
    EXPECT_EQ(listings, 1);
}

TEST(FailingListing, ErrorAtTheShowingGoesToTheReportAndTheWindowExistsAllTheSame)
{
    QWidget control;
    int listings = 0;
    FirstListing listing(&control, [&] {
        ++listings;
        throw std::runtime_error("unreadable");
    });
    int reported = 0;
    const guard::Reporter previous = guard::setReporter([&](std::exception_ptr) { ++reported; });
    control.show();
    const bool exposed = QTest::qWaitForWindowExposed(&control);
    // Restored before the ASSERT, which leaves the test when it fails: the temporary reporter
    // holds a reference to the local reported.
    guard::setReporter(previous);
    ASSERT_TRUE(exposed);
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(listing.created());
    // From a link, the error reaches the caller.
    EXPECT_THROW(listing.relist(), std::runtime_error);
}

} // namespace
