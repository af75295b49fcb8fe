#pragma once
// The directory list: the levels of the current path from the root down, the
// current directory (highlighted) and its visible subdirectories. A
// double-click or Enter opens the highlighted row; the file list and the path
// label follow.
#include "controls/FirstListing.h"
#include "controls/TCustomListBox.h"

#include <QByteArray>

class QLabel;
class TFileListBox;

class TDirectoryListBox : public TCustomListBox {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    const QByteArray& Directory() const { return m_directory; }
    // Takes a directory: its rows are read first, and only when that succeeds
    // do the list, the file list and the label change. Throws EInOutError.
    void setDirectory(const QByteArray& directory);

    TFileListBox* FileList() const { return m_fileList; }
    void setFileList(TFileListBox* fileList);
    QLabel* DirLabel() const { return m_dirLabel; }
    void setDirLabel(QLabel* label);

    // The full path a row stands for.
    QByteArray rowPath(int row) const;
    // Opens the highlighted row. Throws EInOutError; then nothing changes.
    void OpenCurrent();

signals:
    // Each time setDirectory or OpenCurrent has taken a directory (the same
    // one again too), before the file list and the label follow it. The drive
    // selector follows the list into another volume by it.
    void directoryTaken();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    enum Glyph { OpenFolder, ClosedFolder };
    void buildRows(const QByteArray& directory, const std::vector<QByteArray>& subdirectories);
    void showLabel();

    QByteArray m_directory;
    std::vector<QByteArray> m_paths;   // in step with the rows
    TFileListBox* m_fileList = nullptr;
    QLabel* m_dirLabel = nullptr;
    FirstListing m_listing;
};
