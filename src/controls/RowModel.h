#pragma once
// The rows of our list controls: a plain vector handed to the view in one go
// (a reset, not row-by-row insertion), so a listing of 100,000 entries costs
// what sorting them costs. Rows may carry a glyph and an indent level.
#include <QAbstractListModel>
#include <QIcon>
#include <QStyledItemDelegate>

#include <vector>

class RowModel : public QAbstractListModel {
public:
    struct Row {
        QString text;
        int glyph = -1;    // index into the glyphs, -1 for none
        int indent = 0;    // levels
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<Row> rows);
    void setGlyphs(std::vector<QIcon> glyphs) { m_glyphs = std::move(glyphs); }
    const Row& row(int i) const { return m_rows[size_t(i)]; }
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Row> m_rows;
    std::vector<QIcon> m_glyphs;
};

// Fixed row height and indentation by level.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(int itemHeight, int indentStep, QObject* parent)
        : QStyledItemDelegate(parent), m_itemHeight(itemHeight), m_indentStep(indentStep)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    int itemHeight() const { return m_itemHeight; }
    void setItemHeight(int height) { m_itemHeight = height; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int m_itemHeight;
    int m_indentStep;
};
