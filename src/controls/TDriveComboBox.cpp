#include "controls/TDriveComboBox.h"

#include "controls/EnterDirectory.h"
#include "controls/StockGlyph.h"
#include "controls/TDirectoryListBox.h"
#include "platform/Guard.h"
#include "platform/filesystem/MountWatch.h"
#include "platform/filesystem/WorkingDirectory.h"

#include <QSocketNotifier>

#include <algorithm>
#include <QStyle>

TDriveComboBox::TDriveComboBox(QWidget* parent)
    : TCustomComboBox(parent), m_source(&fs::systemDrives), m_startDirectory(fs::currentDirectory()),
      m_listing(this, [this] { listDrives(); })
{
}

TDriveComboBox::~TDriveComboBox() = default;

void TDriveComboBox::listDrives()
{
    m_drives = m_source ? m_source() : std::vector<fs::Drive>{};
    fillRows();
    m_drive = fs::driveOfPath(m_drives, m_startDirectory);
    m_listsDrive = m_dirList ? fs::driveOfPath(m_drives, m_dirList->Directory()) : m_drive;
    setCurrentIndex(rowOf(m_drive));
    if (m_mountWatch)
        return;
    m_mountWatch = std::make_unique<fs::MountWatch>();
    if (m_mountWatch->descriptor() >= 0) {
        m_mountNotices = new QSocketNotifier(m_mountWatch->descriptor(), QSocketNotifier::Exception, this);
        connect(m_mountNotices, &QSocketNotifier::activated, this,
                [this] { guard::run([this] { refreshDrives(); }); });
    }
}

void TDriveComboBox::refreshDrives()
{
    if (!m_listing.created())
        return;
    std::vector<fs::Drive> drives = m_source ? m_source() : std::vector<fs::Drive>{};
    const auto same = [](const fs::Drive& a, const fs::Drive& b) {
        return a.mountPoint == b.mountPoint && a.type == b.type && a.text == b.text;
    };
    if (std::equal(drives.begin(), drives.end(), m_drives.begin(), m_drives.end(), same))
        return;
    m_drives = std::move(drives);
    // The selector's drive and the lists' volume stay as they are: a drive
    // that went shows no row until it comes back or the user chooses one.
    clear();
    fillRows();
    setCurrentIndex(rowOf(m_drive));
}

void TDriveComboBox::fillRows()
{
    for (const fs::Drive& d : m_drives) {
        QStyle::StandardPixmap glyph = QStyle::SP_DriveHDIcon;
        switch (d.type) {
        case fs::DriveType::Removable:
            glyph = QStyle::SP_DriveFDIcon;
            break;
        case fs::DriveType::CDRom:
            glyph = QStyle::SP_DriveCDIcon;
            break;
        case fs::DriveType::Remote:
            glyph = QStyle::SP_DriveNetIcon;
            break;
        default:
            break;
        }
        addItem(stockGlyph(glyph, this), d.text);
    }
}

TDirectoryListBox* TDriveComboBox::DirList() const
{
    return m_dirList;
}

void TDriveComboBox::setDirList(TDirectoryListBox* dirList)
{
    // Otherwise the former list would go on calling followDirList, which reads the new one.
    if (m_dirList)
        disconnect(m_dirList, &TDirectoryListBox::directoryTaken, this, nullptr);
    m_dirList = dirList;
    if (m_dirList) {
        m_listsDrive = fs::driveOfPath(m_drives, m_dirList->Directory());
        connect(m_dirList, &TDirectoryListBox::directoryTaken, this,
                [this] { guard::run([this] { followDirList(); }); });
    }
}

void TDriveComboBox::followDirList()
{
    // Only a change of volume moves the selector: after a drive that failed,
    // it holds that drive while the lists move about their own volume.
    const QByteArray drive = fs::driveOfPath(m_drives, m_dirList->Directory());
    if (drive == m_listsDrive)
        return;
    m_listsDrive = drive;
    m_drive = drive;
    setCurrentIndex(rowOf(drive));
}

int TDriveComboBox::rowOf(const QByteArray& mountPoint) const
{
    for (size_t i = 0; i < m_drives.size(); ++i) {
        if (m_drives[i].mountPoint == mountPoint)
            return int(i);
    }
    return -1;
}

void TDriveComboBox::choose(int row)
{
    if (row >= 0 && size_t(row) < m_drives.size())
        setDrive(m_drives[size_t(row)].mountPoint);
}

void TDriveComboBox::setDrive(const QByteArray& mountPoint)
{
    if (mountPoint == m_drive)
        return;
    m_drive = mountPoint;
    setCurrentIndex(rowOf(mountPoint));
    // The volume the lists were taken to, even when it has gone from the
    // mount table since: then any drive chosen takes them away from it.
    if (!m_dirList || m_listsDrive == mountPoint)
        return;
    // On failure the lists stay where they were, and so does the working
    // directory.
    enterDirectory(mountPoint, m_dirList->Directory(),
                   [this](const QByteArray& entered) { m_dirList->setDirectory(entered); });
}
