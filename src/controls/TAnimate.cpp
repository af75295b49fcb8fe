/*
 * Runs a clip from activation to its last frame: play() fixes the range and the count, then timer
 * ticks step on through seek(), which tries to put the frame straight on the screen and falls back
 * on a repaint. The properties count frames from 1, but m_current, m_playFrom and m_playTo count
 * from 0. Both routes to the screen draw with drawFrame(), so a change to what it draws must go
 * through framesChanged(), or the prepared pictures go out of date.
 */
#include "controls/TAnimate.h"

#include "controls/ColorKey.h"
#include "platform/Exceptions.h"
#include "platform/Guard.h"

#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>

TAnimate::TAnimate(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Every frame fills the whole control, so nothing beneath it (the window's
    // picture) needs repainting for a frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { guard::run([this] { tick(); }); });
}

TAnimate::~TAnimate()
{
    if (m_watched)
        m_watched->removeEventFilter(this);
}

QString TAnimate::commonAviPath(TCommonAVI which)
{
    switch (which) {
    case aviFindFile:
        return QStringLiteral(":/clips/findfile.avi");
    case aviNone:
        break;
    }
    return {};
}

QString TAnimate::clipPath() const
{
    return m_common != aviNone ? commonAviPath(m_common) : m_fileName;
}

void TAnimate::setFileName(const QString& name)
{
    // The same name still counts as a change while a stock clip is chosen, since clipPath()
    // prefers the stock clip.
    if (name == m_fileName && m_common == aviNone)
        return;
    // closeClip() clears m_active, so it is read first; otherwise a running control would stay
    // stopped after the change.
    const bool wasActive = m_active;
    closeClip();
    m_fileName = name;
    m_common = aviNone;
    if (wasActive)
        setActive(true);
}

void TAnimate::setCommonAVI(TCommonAVI which)
{
    if (which == m_common)
        return;
    const bool wasActive = m_active;
    closeClip();
    m_common = which;
    m_fileName.clear();
    if (wasActive)
        setActive(true);
}

void TAnimate::setStartFrame(int frame)
{
    m_startFrame = std::max(1, frame);
}

void TAnimate::setStopFrame(int frame)
{
    // 0 stands for the last frame; play() also turns a value beyond the clip into that.
    m_stopFrame = std::max(0, frame);
}

void TAnimate::setRepetitions(int count)
{
    m_repetitions = std::max(0, count);
}

void TAnimate::setCenter(bool on)
{
    if (on == m_center)
        return;
    m_center = on;
    framesChanged();
    update();
}

void TAnimate::setTransparent(bool on)
{
    if (on == m_transparent)
        return;
    m_transparent = on;
    framesChanged();
    update();
}

void TAnimate::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on && m_clip)
        resize(m_clip->frameSize());
}

void TAnimate::setActive(bool on)
{
    if (on == m_active)
        return;
    if (!on) {
        stop();
        return;
    }
    // The play uses the range as it stands now; opening resets it for later.
    const int from = m_startFrame, to = m_stopFrame, repetitions = m_repetitions;
    // A failed opening throws here, before play() sets m_active, so the control stays inactive.
    if (!m_clip)
        openClip();
    play(from, to, repetitions);
}

void TAnimate::openClip()
{
    std::optional<AviClip> clip;
    const QString path = clipPath();
    if (!path.isEmpty())
        clip = AviClip::load(path);
    if (!clip)
        throw EInvalidOperation(QStringLiteral("Cannot open AVI"));
    m_clip = std::move(clip);

    // The top-left pixel of the first frame is the clip's background colour.
    const QRgb key = m_clip->frame(0).pixel(0, 0);
    m_keyed.clear();
    for (int i = 0; i < m_clip->frameCount(); ++i)
        m_keyed.push_back(withColorKey(m_clip->frame(i), key));
    // Rounded to whole milliseconds, so 66,667 microseconds become 67. The minimum of 1 rules out
    // a zero interval, which would fire on every pass of the event loop.
    m_timer.setInterval(std::max(1, int(std::lround(m_clip->microsecondsPerFrame() / 1000.0))));
    m_startFrame = 1;
    m_stopFrame = m_clip->frameCount();
    m_current = 0;
    if (m_autoSize)
        resize(m_clip->frameSize());
    framesChanged();
    update();
}

void TAnimate::closeClip()
{
    m_timer.stop();
    m_active = false;
    m_clip.reset();
    m_keyed.clear();
    m_current = -1;
    m_playFrom = m_playTo = -1;
    framesChanged();
    update();
}

void TAnimate::play(int from, int to, int repetitions)
{
    // The end is settled first because the start is clamped to it. With 10 frames, 4 to 0 becomes
    // 4 to 10, kept as 3 and 9, and 8 to 5 plays frame 5 alone.
    const int last = m_clip->frameCount();
    if (to < 1 || to > last)
        to = last;
    from = std::clamp(from, 1, to);
    m_playFrom = from - 1;
    m_playTo = to - 1;
    m_playsLeft = repetitions;
    m_active = true;
    seek(m_playFrom);
    m_timer.start();
}

void TAnimate::stop()
{
    m_timer.stop();
    m_active = false;
    // setStartFrame() has no upper limit, so the start is held to the clip's last frame before it
    // becomes an index.
    if (m_clip)
        seek(std::min(m_startFrame, m_clip->frameCount()) - 1);
}

// play() has already shown the first frame, so ticks go on from there. Range 0 to 2 with 2
// repetitions runs 0, 1, 2, 0, 1, 2; then m_playsLeft falls to 0 and the last frame stays on show,
// whereas stop() goes back to the start frame. A count of 0 is not decremented, so the rounds go
// on.
void TAnimate::tick()
{
    if (!m_active || !m_clip)
        return;
    if (m_current < m_playTo) {
        seek(m_current + 1);
        return;
    }
    // End of the range: the next round, unless the last one has been played.
    if (m_playsLeft > 0 && --m_playsLeft == 0) {
        m_timer.stop();
        m_active = false;
        return;
    }
    seek(m_playFrom);
}

void TAnimate::seek(int frame)
{
    if (frame == m_current)
        return;
    // Set before the attempt, because presentDirectly() and paintEvent() both take the frame from
    // here.
    m_current = frame;
    m_presentedDirectly = presentDirectly();
    if (!m_presentedDirectly)
        update();
}

void TAnimate::framesChanged()
{
    m_framesStale = true;
    m_framesRefused = false;
    if (m_presenter)
        m_presenter->unload();
}

// A frame may skip the repaint only while the whole control is on screen as
// Qt last painted it: shown, painted since, the window exposed, at one pixel
// per pixel, and nothing of the window over it.
bool TAnimate::presentDirectly()
{
    if (!m_painted || !m_clip || m_current < 0 || !isVisible())
        return false;
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    if (!handle || !handle->isExposed() || top->isMinimized() || devicePixelRatioF() != 1.0)
        return false;
    if (visibleRegion() != QRegion(rect()))
        return false;
    if (!m_presenterTried) {
        m_presenterTried = true;
        m_presenter = FramePresenter::create();
    }
    if (!m_presenter || m_framesRefused)
        return false;
    if (m_watched != handle) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = handle;
        handle->installEventFilter(this);
    }
    // The pictures are loaded for one native window, so a new window id calls for another load
    // even when the look is the same.
    if (m_framesStale || !m_presenter->isLoadedFor(handle->winId())) {
        std::vector<QImage> frames;
        for (int i = 0; i < m_clip->frameCount(); ++i) {
            QImage image(size(), QImage::Format_RGB32);
            QPainter p(&image);
            drawFrame(p, i);
            frames.push_back(std::move(image));
        }
        m_framesStale = false;
        if (!m_presenter->load(handle->winId(), frames)) {
            // Spares drawing all the frames again at the next step; framesChanged() allows a new
            // attempt.
            m_framesRefused = true;
            return false;
        }
    }
    m_presenter->present(m_current, mapTo(top, QPoint(0, 0)));
    return true;
}

// Qt answers an expose from its copy of the window, which has the frame last
// painted; marking the control dirty first makes that answer paint the
// current one.
bool TAnimate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && event->type() == QEvent::Expose && isVisible())
        update();
    return QWidget::eventFilter(watched, event);
}

void TAnimate::resizeEvent(QResizeEvent* e)
{
    framesChanged();
    QWidget::resizeEvent(e);
}

void TAnimate::hideEvent(QHideEvent* e)
{
    // Makes the first frame after the control is shown again go through a repaint.
    m_painted = false;
    QWidget::hideEvent(e);
}

void TAnimate::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::PaletteChange)
        framesChanged();
    QWidget::changeEvent(e);
}

QSize TAnimate::sizeHint() const
{
    return m_clip ? m_clip->frameSize() : QSize(16, 16);
}

void TAnimate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawFrame(p, m_current);
    m_painted = true;
}

void TAnimate::drawFrame(QPainter& p, int frame) const
{
    // The constructor declares opaque painting, so the background is filled even without a clip.
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_clip || frame < 0)
        return;
    const QImage& image = m_transparent ? m_keyed.at(size_t(frame)) : m_clip->frame(frame);
    QPoint at(0, 0);
    // A control smaller than the clip gets a negative offset and crops both sides: 60 pixels for
    // an 80-pixel frame give -10.
    if (m_center)
        at = QPoint((width() - image.width()) / 2, (height() - image.height()) / 2);
    p.drawImage(at, image);
}
