#pragma once
// The drive selector: one row per mounted volume (platform/filesystem/Drives),
// in lower case. Choosing a volume takes the directory list to its mount
// point, unless the list already shows a directory on it. When the directory
// list goes into another volume by itself (a mount point is a folder like any
// other), the selector follows it there without reading anything. The rows
// follow the mount table while the program runs: a volume mounted later
// appears, one unmounted goes. The selector keeps its drive, and the lists
// stay where they are when the volume they are on goes, until the user
// chooses a drive.
#include "controls/FirstListing.h"
#include "controls/TCustomComboBox.h"
#include "platform/filesystem/Drives.h"

#include <QByteArray>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;
class TDirectoryListBox;
namespace fs {
class MountWatch;
}

class TDriveComboBox : public TCustomComboBox {
    Q_OBJECT
public:
    using DriveSource = std::function<std::vector<fs::Drive>()>;

    explicit TDriveComboBox(QWidget* parent = nullptr);
    ~TDriveComboBox() override;

    // Where the rows come from (the system's mount table unless replaced
    // before the window is created).
    void setDriveSource(DriveSource source) { m_source = std::move(source); }

    // The selector's drive: a mount point; empty when none holds the start
    // directory.
    const QByteArray& Drive() const { return m_drive; }
    // Chooses a drive. Throws EInOutError when its directory cannot be
    // entered; the selector then holds the new drive, the lists stay.
    void setDrive(const QByteArray& mountPoint);

    TDirectoryListBox* DirList() const;
    void setDirList(TDirectoryListBox* dirList);

    const std::vector<fs::Drive>& drives() const { return m_drives; }
    // The first listing, unless the window exists (it is made at the first
    // showing otherwise).
    void createWindow() { m_listing.create(); }
    // Takes the rows anew from the source, once the window has been created;
    // what the mount table's change notices run. Chooses nothing.
    void refreshDrives();

protected:
    void choose(int row) override;

private:
    void listDrives();
    int rowOf(const QByteArray& mountPoint) const;
    void fillRows();
    void followDirList();

    DriveSource m_source;
    std::vector<fs::Drive> m_drives;
    QByteArray m_drive;
    QByteArray m_listsDrive;   // the volume of the directory list's directory
    QByteArray m_startDirectory;
    QPointer<TDirectoryListBox> m_dirList;
    FirstListing m_listing;
    std::unique_ptr<fs::MountWatch> m_mountWatch;
    QSocketNotifier* m_mountNotices = nullptr;
};
