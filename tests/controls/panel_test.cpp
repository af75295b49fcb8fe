// TPanel: the two 1-pixel bevels around a plain area in the parent's colour.
#include "controls/TPanel.h"

#include "controls/SystemColors.h"
#include "support/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

struct BevelCase {
    const char* outer;
    const char* inner;
    // Expected colour roles at the outer corners, the inner corners, and inside.
    QPalette::ColorRole outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
};

void PrintTo(const BevelCase& c, std::ostream* os)
{
    *os << c.outer << "/" << c.inner;
}

class PanelBevels : public ::testing::TestWithParam<BevelCase> {};

TEST_P(PanelBevels, DrawOneFramePerBevel)
{
    const BevelCase c = GetParam();
    QWidget parent;
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, clSilver);
    parent.setPalette(pal);
    auto* panel = new TPanel(&parent);
    panel->setGeometry(0, 0, 40, 30);
    panel->setBevelOuter(QString::fromLatin1(c.outer));
    panel->setBevelInner(QString::fromLatin1(c.inner));
    const QImage image = panel->grab().toImage();
    const QPalette& p = panel->palette();
    // Compared at 8 bits a channel, as drawn.
    auto at = [&](int x, int y) { return QColor(image.pixel(x, y)).name(); };
    auto role = [&](QPalette::ColorRole r) { return p.color(r).name(); };

    EXPECT_EQ(at(0, 0), role(c.outerTopLeft));
    EXPECT_EQ(at(39, 29), role(c.outerBottomRight));
    EXPECT_EQ(at(1, 1), role(c.innerTopLeft));
    EXPECT_EQ(at(38, 28), role(c.innerBottomRight));
    EXPECT_EQ(at(20, 15), clSilver.name()) << "the parent's colour inside";
}

INSTANTIATE_TEST_SUITE_P(Bevels, PanelBevels, ::testing::Values(
    // Sunken outer edge, raised inner edge: the about window's panels.
    BevelCase{"bvLowered", "bvRaised", QPalette::Dark, QPalette::Light, QPalette::Light, QPalette::Dark},
    BevelCase{"bvRaised", "bvLowered", QPalette::Light, QPalette::Dark, QPalette::Dark, QPalette::Light},
    // No inner bevel: the area starts inside the outer frame.
    BevelCase{"bvRaised", "bvNone", QPalette::Light, QPalette::Dark, QPalette::Window, QPalette::Window}));

TEST(Panel, RefusesUnknownBevelsAndKeepsItsOwn)
{
    TPanel panel;
    panel.setBevelOuter(QStringLiteral("bvLowered"));
    EXPECT_THROW_MESSAGE(panel.setBevelOuter(QStringLiteral("lowered")), EInvalidOperation, "Invalid bevel 'lowered'");
    EXPECT_EQ(panel.BevelOuter(), QStringLiteral("bvLowered"));
    EXPECT_THROW_MESSAGE(panel.setBevelInner(QString()), EInvalidOperation, "Invalid bevel ''");
    EXPECT_EQ(panel.BevelInner(), QStringLiteral("bvNone"));
}

} // namespace
