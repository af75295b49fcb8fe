/*
 * Supplies a list view with text, icon and, under a role of its own, the indent level, which the
 * delegate turns into extra width and a shifted drawing area.
 */
#include "controls/RowModel.h"

namespace {
constexpr int IndentRole = Qt::UserRole + 1;
}

void RowModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int RowModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant RowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row& r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return r.text;
    case Qt::DecorationRole:
        // An index outside the glyphs, -1 included, gives no icon.
        if (r.glyph >= 0 && size_t(r.glyph) < m_glyphs.size())
            return m_glyphs[size_t(r.glyph)];
        return {};
    case IndentRole:
        return r.indent;
    default:
        return {};
    }
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setWidth(s.width() + index.data(IndentRole).toInt() * m_indentStep);
    s.setHeight(m_itemHeight);
    return s;
}

void RowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Only the left edge moves: level 2 with a step of 10 starts 20 pixels further in, matching
    // the width added in sizeHint.
    option->rect.adjust(index.data(IndentRole).toInt() * m_indentStep, 0, 0, 0);
}
