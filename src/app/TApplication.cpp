#include "app/TApplication.h"

#include "app/AccessibleWindows.h"
#include "app/ErrorText.h"
#include "app/MinimizeTogether.h"
#include "controls/CancelMode.h"
#include "controls/SystemColors.h"
#include "platform/EndSignals.h"
#include "platform/Exceptions.h"
#include "platform/Guard.h"
#include "platform/MapPicture.h"
#include "platform/X11.h"
#include "platform/ShowCommand.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QSocketNotifier>
#include <QToolTip>
#include <QWindow>

#include <cstdio>

#include <dlfcn.h>
#include <unistd.h>

TApplication* Application = nullptr;

namespace {

// Paints a window before the server maps it and gives the server that
// picture for the map (x11::showAtMap), so that its first picture on screen
// is already whole. A top-level window gets its show event after its
// controls are shown and before it is mapped.
class PaintBeforeMap : public QObject {
public:
    explicit PaintBeforeMap(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous()) {
            QWindow* handle = m_window->windowHandle();
            // Elsewhere than on X nothing would take the picture.
            if (handle && !handle->isExposed() && x11::connection())
                x11::showAtMap(handle, m_window->grab().toImage());
        }
        return false;
    }

private:
    QWidget* m_window;
};

// A message box shows its text as it is: a file's name in a message is no
// markup. It is also wide enough for the window manager to show its caption
// whole beside the frame's icon and buttons, as the platform's message box
// makes itself; the toolkit sizes the box to its text alone. The room beside
// the caption, eight text heights, holds the frame's icon and three buttons
// with their gaps (openbox cut "Sonvel 7.07 KZ" short with five).
void prepareBox(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    QFont captionFont = QApplication::font();
    captionFont.setBold(true);
    const QFontMetrics metrics(captionFont);
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    const int index = grid && buttons ? grid->indexOf(buttons) : -1;
    if (index < 0)
        return;
    // In the buttons' cell, so that the box gains no row.
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), row, column, rows, columns);
}

QString messageOf(std::exception_ptr error, QString* className)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        if (className)
            *className = QString::fromLatin1(e.ClassName());
        return e.Message();
    } catch (const std::bad_alloc&) {
        if (className)
            *className = QStringLiteral("EOutOfMemory");
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        if (className)
            *className = QStringLiteral("Exception");
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        if (className)
            *className = QStringLiteral("Exception");
        return QString();
    }
}

bool isSilent(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The offset of a code address within the program image.
quintptr imageOffset(void* place)
{
    Dl_info info{};
    if (place && dladdr(place, &info) && info.dli_fbase)
        return quintptr(place) - quintptr(info.dli_fbase);
    return quintptr(place);
}

// The application icon, one PNG for each of its seven sizes.
QStringList iconFiles()
{
    QStringList paths;
    for (int size : {16, 32, 48, 64, 72, 96, 128})
        paths.append(QStringLiteral(":/icons/mainicon-%1.png").arg(size));
    return paths;
}

QtMessageHandler g_messagesBeforeStart = nullptr;

// The toolkit gives up with abort() when it finds no display to open (no
// DISPLAY, a server that cannot be reached): a failed start like any other,
// which ends with its message and exit code 1 rather than a crash.
void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        if (g_messagesBeforeStart)
            g_messagesBeforeStart(type, context, text);
        return;
    }
    const QByteArray local = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", local.constData());
    std::fflush(stderr);
    _exit(1);
}

// On a Wayland session the toolkit runs on its Wayland platform where that
// is installed (and the compositor answers), else on X as before: a list of
// platforms is tried in its order. A platform the user named is left alone.
void choosePlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qgetenv("XDG_SESSION_TYPE") != "wayland")
        return;
    qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}

QApplication* startToolkit(int& argc, char** argv)
{
    choosePlatform();
    g_messagesBeforeStart = qInstallMessageHandler(startupMessage);
    auto* app = new QApplication(argc, argv);
    qInstallMessageHandler(g_messagesBeforeStart);
    return app;
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : m_warmup(iconFiles()), m_qt(startToolkit(argc, argv))
{
    m_warmup.toolkitStarted();
    Application = this;
    QCoreApplication::setApplicationName(QStringLiteral("sonvel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("sonvel"));
    HintColor = systemColor(SystemColor::clInfoBk);
    installAccessibility();
    guard::setReporter([this](std::exception_ptr e) { ShowException(e); });
    // The end of the session (SIGTERM, SIGHUP) ends the loop as a quit request
    // does, and the windows go in order, with exit code 0. Before the loop
    // runs, only the start-up error box can be waiting for the user: it
    // closes, and the failed start ends with exit code 1 as when it is closed.
    if (const int ends = endSignalsDescriptor(); ends >= 0) {
        auto* notifier = new QSocketNotifier(ends, QSocketNotifier::Read, m_qt);
        QObject::connect(notifier, &QSocketNotifier::activated, m_qt, [this, ends] {
            if (takeEndSignal(ends) == 0)
                return;
            if (m_running)
                QCoreApplication::quit();
            else if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                box->reject();
        });
    }
    m_warmup.waitFonts();
    QIcon icon;
    for (const QImage& image : m_warmup.iconImages())
        icon.addPixmap(QPixmap::fromImage(image));
    QApplication::setWindowIcon(icon);
}

TApplication::~TApplication()
{
    guard::setReporter({});
    m_hints.setEnabled(false);
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it)
        delete *it;
    m_forms.clear();
    Application = nullptr;
    delete m_qt;
}

bool TApplication::createForm(void* place, const std::function<QWidget*()>& create,
                              const std::function<void()>& clear)
{
    QWidget* form = nullptr;
    try {
        form = create();
    } catch (...) {
        clear();
        showStartupError(std::current_exception(), place);
        return false;
    }
    m_forms.push_back(form);
    new PaintBeforeMap(form);
    if (!m_mainForm) {
        m_mainForm = form;
        form->setAttribute(Qt::WA_QuitOnClose, true);
        new MinimizeTogether(form, [this, form] {
            std::vector<QWidget*> others;
            for (QWidget* w : m_forms)
                if (w != form)
                    others.push_back(w);
            return others;
        });
    } else {
        // Closing any other window only hides it.
        form->setAttribute(Qt::WA_QuitOnClose, false);
    }
    return true;
}

void TApplication::showStartupError(std::exception_ptr error, void* place)
{
    QString className;
    const QString message = messageOf(error, &className);
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    startupErrorText(className, module, imageOffset(place), message),
                    QMessageBox::Ok);
    prepareBox(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TApplication::ShowException(std::exception_ptr error)
{
    // A pressed button or a drag in progress is cancelled.
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
        QEvent cancel(CancelModeEvent());
        QCoreApplication::sendEvent(grabber, &cancel);
    }
    if (isSilent(error))
        return;
    // The session is ending (the media host may have gone first at log-out):
    // no box for anyone to answer, the loop ends as soon as it reads the signal.
    if (const int ends = endSignalsDescriptor(); ends >= 0 && endSignalPending(ends))
        return;
    const QString text = errorReportText(messageOf(error, nullptr));
    QPointer<QWidget> window = QApplication::activeWindow();
    QPointer<QWidget> focus = QApplication::focusWidget();
    QMessageBox box(QMessageBox::Critical, Title, text, QMessageBox::Ok, window);
    prepareBox(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (window) {
        window->activateWindow();
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
    }
}

void TApplication::ShowWindow(QWidget* window)
{
    if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
}

int TApplication::Run()
{
    if (!m_mainForm)
        return 1;
    m_hints.setPause(HintPause);
    m_hints.setHidePause(HintHidePause);
    m_hints.setEnabled(ShowHint);
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, HintColor);
    tips.setColor(QPalette::Window, HintColor);
    QToolTip::setPalette(tips);

    switch (launcherShowCommand()) {
    case ShowCommand::Maximized:
        m_mainForm->showMaximized();
        break;
    case ShowCommand::Minimized:
        m_mainForm->showMinimized();
        break;
    case ShowCommand::Normal:
        ShowWindow(m_mainForm);
        break;
    }
    m_running = true;
    const int code = QApplication::exec();
    m_running = false;
    for (QWidget* form : m_forms)
        form->hide();
    m_hints.setEnabled(false);
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it)
        delete *it;
    m_forms.clear();
    m_mainForm = nullptr;
    return code;
}
