#include "forms/unit3.h"

#include "ui_unit3.h"

#include "controls/LayoutData.h"
#include "forms/unit1.h"
#include "platform/X11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWheelEvent>
#include <QWindow>

#include <chrono>
#include <optional>
#include <utility>

TAboutBox1* AboutBox1 = nullptr;

TAboutBox1::TAboutBox1(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TAboutBox1>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    applyLayoutData(this);
    setFixedSize(size());
    m_ui->SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child != m_ui->Calendar1 && !m_ui->Calendar1->isAncestorOf(child))
            child->installEventFilter(this);
    }
    // The main window, created first, answers the viewed information.
    if (Form1)
        connect(this, &TAboutBox1::informationViewed, Form1, &TForm1::InformationViewed);
}

TAboutBox1::~TAboutBox1() = default;

void TAboutBox1::centreOnScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // On X the toolkit knows no frame before the first mapping, but a window
    // manager may tell it on request; with the native window made, a position
    // given is then the client area's. Elsewhere the toolkit's own idea of the
    // frame has to do.
    winId();
    const QRect area = screen->geometry();
    const auto centred = [&](const QSize& outer) {
        return area.topLeft() + QPoint(std::max(0, (area.width() - outer.width()) / 2),
                                       std::max(0, (area.height() - outer.height()) / 2));
    };
    if (const std::optional<QMargins> extents = x11::requestFrameExtents(windowHandle(), std::chrono::milliseconds(200))) {
        // The manager's pixels are the screen's; the toolkit's are scaled by its ratio.
        const QMargins frame = (QMarginsF(*extents) / screen->devicePixelRatio()).toMargins();
        move(centred(size().grownBy(frame)) + QPoint(frame.left(), frame.top()));
        return;
    }
    move(centred(frameGeometry().size()));
}

void TAboutBox1::Show()
{
    if (m_centreOnShow) {
        centreOnScreen();
        m_centreOnShow = false;
    }
    if (!isVisible())
        show();
    // A minimised window counts as visible but is not to be seen: it is
    // restored, and only then brought to the front.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

bool TAboutBox1::eventFilter(QObject* watched, QEvent* e)
{
    // The wheel turns for the focused control wherever the pointer is over the
    // window: the calendar, which has the focus while the window is active.
    TCalendar* calendar = m_ui->Calendar1;
    if (e->type() != QEvent::Wheel || !calendar->hasFocus())
        return QWidget::eventFilter(watched, e);
    const auto* wheel = static_cast<QWheelEvent*>(e);
    QWheelEvent forwarded(calendar->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                          wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                          wheel->phase(), wheel->inverted(), wheel->source());
    QCoreApplication::sendEvent(calendar, &forwarded);
    return true;
}

void TAboutBox1::changeEvent(QEvent* e)
{
    // The calendar is the window's only tab stop and takes the focus at every
    // activation.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        m_ui->Calendar1->setFocus(Qt::ActiveWindowFocusReason);
    QWidget::changeEvent(e);
}

void TAboutBox1::closeEvent(QCloseEvent* e)
{
    // By the time the window is hidden it has already lost the activation.
    m_passActivation = isActiveWindow();
    QWidget::closeEvent(e);
}

void TAboutBox1::showEvent(QShowEvent* e)
{
    // The program has one task-bar entry, the main window's; this window is
    // not yet mapped here.
    if (!e->spontaneous())
        x11::skipTaskbarAndPager(windowHandle());
    QWidget::showEvent(e);
}

void TAboutBox1::hideEvent(QHideEvent* e)
{
    // Closing the active about window hands the activation to the main window
    // rather than leaving it to chance.
    if (std::exchange(m_passActivation, false) && Form1 && Form1->isVisible() && Form1->isEnabled())
        Form1->activateWindow();
    QWidget::hideEvent(e);
}

void TAboutBox1::SpeedButton1Click()
{
    close();
    emit informationViewed();
}
