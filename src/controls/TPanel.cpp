/*
 * Translates bevel names to and from the enumeration and paints the background with up to two
 * nested frames. A setter stores the new bevel and asks for a repaint; paintEvent draws the outer
 * frame first, because the rectangle left within it is where the inner one goes.
 */
#include "controls/TPanel.h"

#include "controls/Bevel.h"
#include "platform/Exceptions.h"

#include <QPainter>

namespace {

// Draws one 1-pixel frame just inside `r` and returns the rectangle within it.
QRect drawBevel(QPainter& p, QRect r, TPanel::Bevel bevel, const QPalette& pal)
{
    // The rectangle comes back unchanged, so without an outer bevel the inner one moves out to the
    // panel's edge.
    if (bevel == TPanel::Bevel::None)
        return r;
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    return bevel == TPanel::Bevel::Raised ? drawEdge(p, r, light, dark) : drawEdge(p, r, dark, light);
}

} // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

QString TPanel::bevelName(Bevel bevel)
{
    switch (bevel) {
    case Bevel::None:
        return QStringLiteral("bvNone");
    case Bevel::Lowered:
        return QStringLiteral("bvLowered");
    case Bevel::Raised:
        return QStringLiteral("bvRaised");
    }
    return {};
}

TPanel::Bevel TPanel::bevelByName(const QString& name)
{
    if (name == QLatin1String("bvNone"))
        return Bevel::None;
    if (name == QLatin1String("bvLowered"))
        return Bevel::Lowered;
    if (name == QLatin1String("bvRaised"))
        return Bevel::Raised;
    throw EInvalidOperation(QStringLiteral("Invalid bevel '%1'").arg(name));
}

void TPanel::setBevelOuter(const QString& name)
{
    // An unknown name throws here, before anything is stored, so the panel keeps its bevel. The
    // comparison is case-sensitive.
    const Bevel bevel = bevelByName(name);
    if (bevel == m_outer)
        return;
    m_outer = bevel;
    update();
}

void TPanel::setBevelInner(const QString& name)
{
    const Bevel bevel = bevelByName(name);
    if (bevel == m_inner)
        return;
    m_inner = bevel;
    update();
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // With an outer bevel, a panel of 100 by 20 leaves 98 by 18 for the inner one.
    const QRect inner = drawBevel(p, rect(), m_outer, palette());
    drawBevel(p, inner, m_inner, palette());
}
