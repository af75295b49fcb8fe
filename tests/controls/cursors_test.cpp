// The stock cursors of the layouts: the three drawn ones are 32 x 32
// two-colour cursors with a mask and their hot spots; the others are the
// system's shapes; every one is built once.
#include "controls/Cursors.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QImage>

namespace {

enum class Px { Transparent, Black, White };

Px pixel(const QCursor& cursor, int x, int y)
{
    const QImage mask = cursor.mask().toImage();
    const QImage bits = cursor.bitmap().toImage();
    // In a QBitmap colour1 (a set bit) is black.
    if (mask.pixel(x, y) != QColor(Qt::black).rgb())
        return Px::Transparent;
    return bits.pixel(x, y) == QColor(Qt::black).rgb() ? Px::Black : Px::White;
}

int opaquePixels(const QCursor& cursor)
{
    int n = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            n += pixel(cursor, x, y) != Px::Transparent;
    return n;
}

} // namespace

TEST(Cursors, DrawnCursorsAre32x32WithMaskAndHotSpot)
{
    struct Case {
        const char* name;
        QPoint hotSpot;
        Px atHotSpot;
        QPoint blackPoint;   // a point of the drawing itself
    } cases[] = {
        {"crHandPoint", {7, 1}, Px::Black, {5, 4}},     // finger tip; finger's left edge
        {"crDrag", {0, 0}, Px::Black, {0, 9}},          // arrow tip; arrow's left edge
        {"crVSplit", {14, 12}, Px::Transparent, {14, 9}},   // the gap between the two bars
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QCursor cursor = stockCursor(QString::fromLatin1(c.name));
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.bitmap().size(), QSize(32, 32));
        EXPECT_EQ(cursor.mask().size(), QSize(32, 32));
        EXPECT_EQ(cursor.hotSpot(), c.hotSpot);
        EXPECT_EQ(pixel(cursor, c.hotSpot.x(), c.hotSpot.y()), c.atHotSpot);
        EXPECT_EQ(pixel(cursor, c.blackPoint.x(), c.blackPoint.y()), Px::Black);
        EXPECT_EQ(pixel(cursor, 31, 31), Px::Transparent);
        // two colours over a partly transparent square
        const int opaque = opaquePixels(cursor);
        EXPECT_GT(opaque, 60);
        EXPECT_LT(opaque, 32 * 32 / 2);
    }
}

TEST(Cursors, VerticalSplitPointsUpAndDownAroundItsHotSpot)
{
    const QCursor c = stockCursor(QStringLiteral("crVSplit"));
    // arrow tips straight above and below the hot spot, bars across it
    EXPECT_EQ(pixel(c, 14, 1), Px::Black);
    EXPECT_EQ(pixel(c, 14, 23), Px::Black);
    EXPECT_EQ(pixel(c, 3, 10), Px::Black);
    EXPECT_EQ(pixel(c, 25, 14), Px::Black);
    for (int x = 0; x < 32; ++x)
        EXPECT_EQ(pixel(c, x, 12), Px::Transparent) << x;
    // the outline makes it visible on dark ground
    EXPECT_EQ(pixel(c, 14, 0), Px::White);
}

TEST(Cursors, SystemShapesAndUnknownNames)
{
    EXPECT_EQ(stockCursor(QStringLiteral("crArrow")).shape(), Qt::ArrowCursor);
    EXPECT_EQ(stockCursor(QStringLiteral("crIBeam")).shape(), Qt::IBeamCursor);
    EXPECT_EQ(stockCursor(QStringLiteral("crNoDrop")).shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(stockCursor(QStringLiteral("crNoSuchCursor")).shape(), Qt::ArrowCursor);
}

TEST(Cursors, BuiltOnceAndShared)
{
    for (const char* name : {"crHandPoint", "crDrag", "crVSplit"}) {
        const QCursor a = stockCursor(QString::fromLatin1(name));
        const QCursor b = stockCursor(QString::fromLatin1(name));
        EXPECT_EQ(a.bitmap().cacheKey(), b.bitmap().cacheKey()) << name;
        EXPECT_EQ(a.mask().cacheKey(), b.mask().cacheKey()) << name;
    }
}
