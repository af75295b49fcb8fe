#include "controls/TEdit.h"

#include <QApplication>
#include <QEvent>
#include <QProxyStyle>

namespace {

// The desktop's style, except that a box without the focus never shows its
// text cursor. The toolkit shows the cursor whenever text gets selected and
// the style blinks it over selections, focus or not; after the box has had
// the focus once the cursor is left drawn, and a name the file list selected
// there showed a steady cursor at its end.
class NoCursorWithoutFocusStyle : public QProxyStyle {
public:
    NoCursorWithoutFocusStyle() : QProxyStyle(QApplication::style()->name()) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_BlinkCursorWhenTextSelected && widget && !widget->hasFocus())
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    auto* style = new NoCursorWithoutFocusStyle;
    style->setParent(this);
    setStyle(style);
    applySelectionColours();
}

void TEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    applySelectionColours();
}

void TEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    applySelectionColours();
}

void TEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // The box's own colours, or the inherited ones, changed.
    if (event->type() == QEvent::PaletteChange && !m_applying)
        applySelectionColours();
}

void TEdit::applySelectionColours()
{
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    QPalette colours = palette();
    const bool shown = hasFocus();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Highlight,
                         shown ? inherited.color(group, QPalette::Highlight) : colours.color(group, QPalette::Base));
        colours.setColor(group, QPalette::HighlightedText,
                         shown ? inherited.color(group, QPalette::HighlightedText) : colours.color(group, QPalette::Text));
    }
    if (colours == palette())
        return;
    m_applying = true;
    setPalette(colours);
    m_applying = false;
}
