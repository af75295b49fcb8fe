#pragma once
// The file list: the entries of its directory that match its mask, in
// alphabetical order, directories as "[name]". Selecting a row fires OnClick;
// only after the handler has returned normally does FileEdit show the row.
#include "controls/FirstListing.h"
#include "controls/TCustomListBox.h"
#include "platform/filesystem/DirectorySearch.h"

#include <QByteArray>
#include <QString>

#include <vector>

class QLineEdit;

class TFileListBox : public TCustomListBox {
    Q_OBJECT
    Q_PROPERTY(QString Mask READ Mask WRITE setMask)
    Q_PROPERTY(int FileType READ FileType WRITE setFileType)
public:
    // FileType members: the attribute bits the search asks for, and ftNormal,
    // which lists every entry the search returns.
    enum FileTypeBit {
        ftReadOnly = fs::faReadOnly,
        ftHidden = fs::faHidden,
        ftSystem = fs::faSysFile,
        ftVolumeID = fs::faVolumeID,
        ftDirectory = fs::faDirectory,
        ftArchive = fs::faArchive,
        ftNormal = 0x80,
    };
    Q_ENUM(FileTypeBit)

    explicit TFileListBox(QWidget* parent = nullptr);

    QString Mask() const { return m_mask; }
    // A different text lists anew (once the window exists).
    void setMask(const QString& mask);
    int FileType() const { return m_fileType; }
    void setFileType(int fileType);

    const QByteArray& Directory() const { return m_directory; }
    // A different directory lists anew (once the window exists).
    void setDirectory(const QByteArray& directory);

    QLineEdit* FileEdit() const { return m_fileEdit; }
    // Linking the edit box creates the list's window: the first listing.
    void setFileEdit(QLineEdit* edit);

    // The selected entry's full path: directory, "/" unless it ends in one,
    // the row as listed. Empty with no row selected.
    QByteArray FileNameBytes() const;
    // The same for display; lossy where a name is not UTF-8.
    QString FileName() const;

    // Lists the directory anew.
    void Update();

protected:
    void Click() override;

private:
    void readFileNames();
    void change();

    QString m_mask = QStringLiteral("*.*");
    int m_fileType = ftNormal;
    QByteArray m_directory;
    QLineEdit* m_fileEdit = nullptr;
    std::vector<QByteArray> m_rowBytes;
    int m_lastIndex = -1;
    FirstListing m_listing;
};
