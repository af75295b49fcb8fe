#include "controls/TFilterComboBox.h"

#include "controls/TFileListBox.h"

TFilterComboBox::TFilterComboBox(QWidget* parent) : TCustomComboBox(parent), m_listing(this, [this] { buildRows(); })
{
}

void TFilterComboBox::setFilter(const QString& filter)
{
    m_filter = filter;
    m_listing.relist();
}

void TFilterComboBox::buildRows()
{
    clear();
    m_masks.clear();
    // "description|mask|description|mask...": a pair for every "|" found
    // after a description; the last mask runs to the end.
    QString rest = m_filter;
    qsizetype bar;
    // "A|*.a|B" gives one row, A with "*.a": the leftover B has no bar behind it, so the loop ends
    // and drops it.
    while ((bar = rest.indexOf(QLatin1Char('|'))) >= 0) {
        const QString description = rest.left(bar);
        rest = rest.mid(bar + 1);
        const qsizetype next = rest.indexOf(QLatin1Char('|'));
        const QString mask = next < 0 ? rest : rest.left(next);
        rest = next < 0 ? QString() : rest.mid(next + 1);
        addItem(description);
        m_masks << mask;
    }
    // Row 0 is selected; its mask is not passed on.
    setCurrentIndex(count() > 0 ? 0 : -1);
}

QString TFilterComboBox::Mask() const
{
    const int row = currentIndex();
    return row >= 0 && row < m_masks.size() ? m_masks[row] : QString();
}

void TFilterComboBox::choose(int row)
{
    if (m_fileList && row >= 0 && row < m_masks.size())
        m_fileList->setMask(m_masks[row]);
}
