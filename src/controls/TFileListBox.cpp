#include "controls/TFileListBox.h"

#include "platform/filesystem/DirectorySearch.h"
#include "platform/filesystem/FileListing.h"
#include "platform/filesystem/WorkingDirectory.h"

#include <QLineEdit>

#include <utility>

TFileListBox::TFileListBox(QWidget* parent)
    : TCustomListBox(13, 0, parent), m_listing(this, [this] { readFileNames(); })
{
    m_directory = fs::currentDirectory();
}

void TFileListBox::setMask(const QString& mask)
{
    if (mask == m_mask)
        return;
    m_mask = mask;
    m_listing.relist();
}

void TFileListBox::setFileType(int fileType)
{
    if (fileType == m_fileType)
        return;
    m_fileType = fileType;
    m_listing.relist();
}

void TFileListBox::setDirectory(const QByteArray& directory)
{
    // Exact comparison: Linux file systems tell letter case apart.
    if (directory == m_directory)
        return;
    const QByteArray previous = std::exchange(m_directory, directory);
    try {
        m_listing.relist();
    } catch (...) {
        // The rows stay, and so does the directory they belong to.
        m_directory = previous;
        throw;
    }
}

void TFileListBox::setFileEdit(QLineEdit* edit)
{
    m_fileEdit = edit;
    m_listing.create();
    if (m_fileEdit)
        change();
}

void TFileListBox::Update()
{
    m_listing.markCreated();
    readFileNames();
}

void TFileListBox::readFileNames()
{
    // The listing goes through the working directory, which afterwards is
    // the listed one. Nothing changes until the whole directory is read.
    fs::setCurrentDirectory(m_directory);
    std::vector<fs::FileRow> found = fs::readFileRows(QByteArrayLiteral("."), m_mask, m_fileType & fs::faAnyFile,
                                                      (m_fileType & ftNormal) != 0);
    std::vector<RowModel::Row> rows;
    rows.reserve(found.size());
    m_rowBytes.clear();
    m_rowBytes.reserve(found.size());
    for (fs::FileRow& f : found) {
        rows.push_back({std::move(f.text), -1, 0});
        m_rowBytes.push_back(std::move(f.bytes));
    }
    setRows(std::move(rows));
    change();
}

void TFileListBox::change()
{
    m_lastIndex = ItemIndex();
    if (!m_fileEdit)
        return;
    m_fileEdit->setText(m_lastIndex >= 0 ? Items(m_lastIndex) : m_mask);
    m_fileEdit->selectAll();
}

void TFileListBox::Click()
{
    // The handler is called directly: when it throws, the edit box keeps its
    // text and the error travels on to the event's guard.
    if (OnClick)
        OnClick();
    if (ItemIndex() != m_lastIndex)
        change();
}

QByteArray TFileListBox::FileNameBytes() const
{
    const int i = ItemIndex();
    if (i < 0)
        return {};
    return fs::joinPath(m_directory, m_rowBytes[size_t(i)]);
}

QString TFileListBox::FileName() const
{
    return QString::fromUtf8(FileNameBytes());
}
