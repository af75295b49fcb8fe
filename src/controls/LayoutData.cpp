#include "controls/LayoutData.h"

#include "controls/Cursors.h"
#include "controls/SystemColors.h"
#include "platform/FontCopies.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

bool isLayoutWidget(const QWidget* w)
{
    const QString name = w->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

bool hasOwnFont(const QWidget* w)
{
    return w->property("FontPx").isValid();
}

QFont layoutFont(const QWidget* w, double pxFactor)
{
    const bool bold = w->property("FontBold").toBool();
    QFont f(installedFace(w->property("FontFamily").toString(), bold));
    f.setPixelSize(std::max(1, int(std::lround(w->property("FontPx").toInt() * pxFactor))));
    f.setBold(bold);
    f.setItalic(w->property("FontItalic").toBool());
    return f;
}

void applyColors(QWidget* w)
{
    const QColor back = colorByName(w->property("Color").toString());
    if (back.isValid()) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, back);
        // A window's colour is its own background only; its edit fields and
        // buttons keep the desktop's colours unless they name one themselves.
        if (!w->isWindow()) {
            pal.setColor(QPalette::Base, back);
            pal.setColor(QPalette::Button, back);
        }
        w->setAutoFillBackground(true);
        w->setPalette(pal);
    }
    const QColor text = colorByName(w->property("FontColor").toString());
    if (text.isValid())
        setTextColor(w, text);
}

// Keeps the widgets marked AnchorRight at their distance to the right edge.
class RightAnchor : public QObject {
public:
    RightAnchor(QWidget* form) : QObject(form), m_form(form)
    {
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (w->property("AnchorRight").toBool())
                m_anchored.push_back({w, form->width() - w->x()});
        }
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == m_form && e->type() == QEvent::Resize) {
            for (const auto& [w, distance] : m_anchored)
                w->move(m_form->width() - distance, w->y());
        }
        return false;
    }

private:
    QWidget* m_form;
    std::vector<std::pair<QWidget*, int>> m_anchored;
};

} // namespace

void setTextColor(QWidget* w, const QColor& color)
{
    QPalette pal = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::WindowText, color);
        pal.setColor(group, QPalette::Text, color);
        pal.setColor(group, QPalette::ButtonText, color);
    }
    w->setPalette(pal);
}

QString installedFace(const QString& layoutFace, bool bold)
{
    // Faces that stand in for the layouts' fonts, all with Cyrillic. Naming the
    // face itself lets the font database match it at once; a name that no
    // installed font has costs a fallback search for each style it is used in.
    // The bold of "MS Sans Serif" is a narrow one: DejaVu Sans Bold runs a
    // tenth wider than the layout's bold texts were sized for (the label the
    // about window shows would reach into the button beside it), its
    // condensed cut fits.
    static const struct {
        QLatin1String name;
        QLatin1String face;
        QLatin1String boldFace;
    } faces[] = {
        {QLatin1String("MS Sans Serif"), QLatin1String("DejaVu Sans"), QLatin1String("DejaVu Sans Condensed")},
        {QLatin1String("Arial Black"), QLatin1String("DejaVu Sans"), QLatin1String("DejaVu Sans")},
        {QLatin1String("Monotype Corsiva"), QLatin1String("Z003"), QLatin1String("Z003")},
    };
    for (const auto& f : faces) {
        if (layoutFace.compare(f.name, Qt::CaseInsensitive) == 0)
            return familyPreferringSfnt(bold ? f.boldFace : f.face);
    }
    return familyPreferringSfnt(layoutFace);
}

double layoutScale(const QFont& windowFont, int designTextHeight)
{
    const int measured = QFontMetrics(windowFont).height();
    if (designTextHeight <= 0 || measured == designTextHeight)
        return 1.0;
    return double(measured) / designTextHeight;
}

void applyLayoutData(QWidget* form)
{
    const int designPpi = form->property("PixelsPerInch").toInt();
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    const double ppi = screen ? screen->logicalDotsPerInchY() : 96.0;
    const double pxFactor = (designPpi > 0 && std::lround(ppi) != designPpi) ? ppi / designPpi : 1.0;

    if (hasOwnFont(form))
        form->setFont(layoutFont(form, pxFactor));
    const double scale = layoutScale(form->font(), form->property("TextHeight").toInt());

    auto scaled = [scale](int v) { return int(std::lround(v * scale)); };
    const QList<QWidget*> children = form->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (hasOwnFont(w)) {
            // The screen's density reaches the controls' own fonts through
            // the measured window font alone.
            QFont f = layoutFont(w, 1.0);
            if (scale != 1.0)
                f.setPixelSize(scaled(f.pixelSize()));
            w->setFont(f);
        }
        applyColors(w);
        const QString cursor = w->property("Cursor").toString();
        if (!cursor.isEmpty())
            w->setCursor(stockCursor(cursor));
        // Every widget the layout declares keeps its place relative to its parent;
        // the toolkit's own inner widgets (qt_ names) follow their owners.
        if (scale != 1.0 && isLayoutWidget(w)) {
            // Edges are scaled and rounded, not sizes, so that controls whose
            // edges meet or line up in the layout still do.
            const QRect g = w->geometry();
            const int left = scaled(g.x()), top = scaled(g.y());
            w->setGeometry(left, top, scaled(g.x() + g.width()) - left, scaled(g.y() + g.height()) - top);
            // Row heights are sizes in the window font's measure too.
            if (const QVariant rows = w->property("ItemHeight"); rows.isValid())
                w->setProperty("ItemHeight", scaled(rows.toInt()));
        }
    }
    applyColors(form);
    form->resize(scaled(form->width()), scaled(form->height()));
    for (QWidget* w : children) {
        if (auto* label = qobject_cast<QLabel*>(w); label && w->property("AutoSize").toBool())
            label->adjustSize();
    }
    new RightAnchor(form);
}
