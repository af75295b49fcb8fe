/*
 * Shows the current path as indented rows with its subdirectories below, and moves to another
 * directory on request. A parallel vector of full paths tells which directory a row stands for.
 * Both ways of changing directory read the subdirectories first, then store the directory, rebuild
 * the rows, emit directoryTaken, and last update the file list and the label.
 */
#include "controls/TDirectoryListBox.h"

#include "controls/EnterDirectory.h"
#include "controls/MinimizeName.h"
#include "controls/StockGlyph.h"
#include "controls/TFileListBox.h"
#include "platform/Guard.h"
#include "platform/filesystem/DirectorySearch.h"
#include "platform/filesystem/WorkingDirectory.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

TDirectoryListBox::TDirectoryListBox(QWidget* parent)
    : TCustomListBox(16, 8, parent),
      m_listing(this, [this] { buildRows(m_directory, fs::listSubdirectories(m_directory)); })
{
    // The order must match the Glyph enum, whose values the rows carry as indexes.
    rowModel().setGlyphs({stockGlyph(QStyle::SP_DirOpenIcon, this), stockGlyph(QStyle::SP_DirClosedIcon, this)});
    m_directory = fs::currentDirectory();
}

// For "/usr/lib" the rows are "/", "usr" and "lib" at indents 0, 1 and 2, and the subdirectories
// follow at indent 3. For "/" every split part is empty, so the root row is itself the current
// one.
void TDirectoryListBox::buildRows(const QByteArray& directory, const std::vector<QByteArray>& subdirectories)
{
    std::vector<RowModel::Row> rows;
    std::vector<QByteArray> paths;
    // Path levels: "/", then each folder down to the current directory.
    rows.push_back({QStringLiteral("/"), OpenFolder, 0});
    paths.push_back(QByteArrayLiteral("/"));
    int level = 0;
    QByteArray path;
    for (const QByteArray& part : directory.split('/')) {
        if (part.isEmpty())
            continue;
        path += '/' + part;
        rows.push_back({QString::fromUtf8(part), OpenFolder, ++level});
        paths.push_back(path);
    }
    // Taken before the subdirectories are appended, so it is the row of the directory itself.
    const int current = int(rows.size()) - 1;
    for (const QByteArray& name : subdirectories) {
        rows.push_back({QString::fromUtf8(name), ClosedFolder, level + 1});
        paths.push_back(fs::joinPath(directory, name));
    }
    m_paths = std::move(paths);
    setRows(std::move(rows));
    setItemIndex(current);
    showRowStart(current);
}

QByteArray TDirectoryListBox::rowPath(int row) const
{
    return row >= 0 && size_t(row) < m_paths.size() ? m_paths[size_t(row)] : QByteArray();
}

void TDirectoryListBox::setDirectory(const QByteArray& directory)
{
    // Read before any member changes: if this throws, the old directory and rows stay.
    const std::vector<QByteArray> subdirectories = fs::listSubdirectories(directory);
    m_directory = directory;
    // Until the first listing, only the directory is kept; the listing callback builds the rows
    // from it.
    if (m_listing.created())
        buildRows(directory, subdirectories);
    emit directoryTaken();
    if (m_fileList)
        m_fileList->setDirectory(directory);
    showLabel();
}

void TDirectoryListBox::OpenCurrent()
{
    // With nothing selected, ItemIndex is -1 and rowPath gives an empty path, so nothing opens.
    const QByteArray target = rowPath(ItemIndex());
    if (target.isEmpty() || target == m_directory)
        return;
    QByteArray reported;
    std::vector<QByteArray> subdirectories;
    enterDirectory(target, m_directory, [&](const QByteArray& entered) {
        subdirectories = fs::listSubdirectories(entered);
        reported = entered;
    });
    m_directory = reported;
    m_listing.markCreated();
    buildRows(reported, subdirectories);
    emit directoryTaken();
    if (m_fileList)
        m_fileList->setDirectory(reported);
    showLabel();
}

void TDirectoryListBox::setFileList(TFileListBox* fileList)
{
    m_fileList = fileList;
    if (m_fileList)
        m_fileList->setDirectory(m_directory);
}

void TDirectoryListBox::setDirLabel(QLabel* label)
{
    m_dirLabel = label;
    showLabel();
}

void TDirectoryListBox::showLabel()
{
    if (!m_dirLabel)
        return;
    m_dirLabel->setText(MinimizeName(QString::fromUtf8(m_directory), m_dirLabel->fontMetrics(),
                                     m_dirLabel->width()));
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        guard::run([this] { OpenCurrent(); });
        return;
    }
    TCustomListBox::keyPressEvent(e);
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    TCustomListBox::mouseDoubleClickEvent(e);
    // Without the row check, a double-click below the last row would open the selected one.
    if (e->button() == Qt::LeftButton && indexAt(e->position().toPoint()).isValid())
        guard::run([this] { OpenCurrent(); });
}
