#pragma once
// The file-type selector: the descriptions of Filter ("description|mask|..."),
// each with its mask. Choosing a row gives the file list that mask.
#include "controls/FirstListing.h"
#include "controls/TCustomComboBox.h"

#include <QStringList>

class TFileListBox;

class TFilterComboBox : public TCustomComboBox {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ Filter WRITE setFilter)
public:
    explicit TFilterComboBox(QWidget* parent = nullptr);

    QString Filter() const { return m_filter; }
    void setFilter(const QString& filter);

    TFileListBox* FileList() const { return m_fileList; }
    void setFileList(TFileListBox* fileList) { m_fileList = fileList; }

    // The mask of the selected row; empty with none.
    QString Mask() const;
    const QStringList& masks() const { return m_masks; }

    // The first listing, unless the window exists (it is made at the first
    // showing otherwise).
    void createWindow() { m_listing.create(); }

protected:
    void choose(int row) override;

private:
    void buildRows();

    QString m_filter;
    QStringList m_masks;
    TFileListBox* m_fileList = nullptr;
    FirstListing m_listing;
};
