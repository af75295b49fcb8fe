#include "forms/unit1.h"

#include "ui_unit1.h"

#include "controls/LayoutData.h"
#include "controls/Percentage.h"
#include "controls/SystemColors.h"
#include "controls/Timers.h"
#include "forms/unit3.h"
#include "platform/Guard.h"

#include <QScreen>

#include <cstdint>
#include <optional>

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TForm1>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    applyLayoutData(this);
    setFixedSize(size());
    // On the screen's own pixels: the toolkit's coordinates are scaled by the
    // screen's pixel ratio at other densities.
    const qreal ratio = screen() ? screen()->devicePixelRatio() : 1.0;
    move(QPointF(311 / ratio, 200 / ratio).toPoint());
    bindEvents();
    linkControls();
    m_ui->FileListBox1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::bindEvents()
{
    m_ui->SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    m_ui->SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    const std::pair<QAction*, void (TForm1::*)()> entries[] = {
        {m_ui->STOP1, &TForm1::STOP1Click},
        {m_ui->START1, &TForm1::START1Click},
        {m_ui->N3, &TForm1::N3Click},
        {m_ui->N2, &TForm1::N2Click},
    };
    // A handler run from a menu entry or a timer tick, through the guard.
    auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { guard::run([this, handler] { (this->*handler)(); }); };
    };
    for (auto [entry, handler] : entries)
        connect(entry, &QAction::triggered, this, guarded(handler));
    m_ui->PopupMenu1->setPopupFor(this);
    m_ui->FileListBox1->OnClick = [this] { FileListBox1Click(); };
    const std::pair<QTimer*, void (TForm1::*)()> timers[] = {
        {&Timer1, &TForm1::Timer1Timer},
        {&Timer2, &TForm1::Timer2Timer},
        {&Timer3, &TForm1::Timer3Timer},
        {&Timer4, &TForm1::Timer4Timer},
    };
    for (auto [timer, handler] : timers) {
        timer->setInterval(100);
        connect(timer, &QTimer::timeout, this, guarded(handler));
        startWindowTimer(*timer);
    }
}

void TForm1::linkControls()
{
    // Layout order. Linking the edit box makes the file list's first listing;
    // linking the label shows the start directory in it.
    m_ui->FileListBox1->setFileEdit(m_ui->Edit1);
    m_ui->DirectoryListBox1->setDirLabel(m_ui->Label1);
    m_ui->DirectoryListBox1->setFileList(m_ui->FileListBox1);
    m_ui->DriveComboBox1->setDirList(m_ui->DirectoryListBox1);
    m_ui->FilterComboBox1->setFileList(m_ui->FileListBox1);
}

void TForm1::FileListBox1Click()
{
    TMediaPlayer& player = *m_ui->MediaPlayer1;
    player.Close();
    player.setFileName(m_ui->FileListBox1->FileNameBytes());
    player.Open();
    player.Play();
}

void TForm1::SpeedButton1Click()
{
    AboutBox1->Show();
}

void TForm1::SpeedButton2Click()
{
    close();
}

namespace {

// How far the player has come, or nothing when the indicators should hold
// their value: no file chosen yet, no device open (the open failed), a status
// read that failed, or a length of 0. Those states would otherwise raise an
// error, or divide by zero, on every tick of every timer.
std::optional<std::int32_t> playedPercentage(TMediaPlayer& player)
{
    if (player.FileName().isEmpty() || !player.isOpen())
        return std::nullopt;
    const std::int32_t position = player.Position();
    if (player.Error())
        return std::nullopt;
    const std::int32_t length = player.Length();
    if (player.Error())
        return std::nullopt;
    return percentage(position, length);
}

} // namespace

void TForm1::Timer1Timer()
{
    if (const auto percent = playedPercentage(*m_ui->MediaPlayer1))
        m_ui->Gauge1->setProgress(*percent);
}

void TForm1::Timer2Timer()
{
    if (const auto percent = playedPercentage(*m_ui->MediaPlayer1))
        m_ui->Gauge2->setProgress(*percent);
}

void TForm1::Timer3Timer()
{
    if (const auto percent = playedPercentage(*m_ui->MediaPlayer1))
        m_ui->ProgressBar1->setPosition(*percent);
}

void TForm1::Timer4Timer()
{
    if (const auto percent = playedPercentage(*m_ui->MediaPlayer1))
        m_ui->ProgressBar2->setPosition(*percent);
}

void TForm1::STOP1Click()
{
    m_ui->Animate1->setActive(false);
    m_ui->Animate1->setVisible(false);
}

void TForm1::START1Click()
{
    m_ui->Animate1->setActive(true);
    m_ui->Animate1->setVisible(true);
}

void TForm1::N3Click()
{
    SpeedButton1Click();
}

void TForm1::N2Click()
{
    close();
}

void TForm1::InformationViewed()
{
    m_ui->SpeedButton1->setVisible(false);
    m_ui->SpeedButton2->setVisible(true);
    m_ui->SpeedButton2->setCaption(QStringLiteral("Вихід"));
    setTextColor(m_ui->SpeedButton2, clMaroon);
    m_ui->Label2->setVisible(true);
}
