#include "controls/TEdit.h"

#include <QApplication>
#include <QEvent>

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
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
