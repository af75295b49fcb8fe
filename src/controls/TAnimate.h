#pragma once
// The animation control: plays frames StartFrame..StopFrame of an AVI clip
// (counted from 1) Repetitions times, 0 meaning without end. The clip is the
// stock one named by CommonAVI or the file named by FileName. Activating an
// unopened control opens the clip first; opening resets StartFrame to 1 and
// StopFrame to the clip's last frame, but the play that caused it keeps the
// values captured before. Stopping shows StartFrame.
//
// Frames advance on a coarse timer of the GUI thread at the clip's rate, so a
// clip whose frame time equals the interval of other coarse timers advances
// in the same event-loop wake-ups as they fire. Where the platform allows it
// (FramePresenter), a new frame goes to the screen as one copy of a picture
// prepared on the display server instead of a repaint.
#include "platform/AviClip.h"
#include "platform/FramePresenter.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class TAnimate : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(TCommonAVI CommonAVI READ CommonAVI WRITE setCommonAVI)
    Q_PROPERTY(int StartFrame READ StartFrame WRITE setStartFrame)
    Q_PROPERTY(int StopFrame READ StopFrame WRITE setStopFrame)
    Q_PROPERTY(int Repetitions READ Repetitions WRITE setRepetitions)
    Q_PROPERTY(bool Center READ Center WRITE setCenter)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(bool Active READ Active WRITE setActive)
public:
    enum TCommonAVI { aviNone, aviFindFile };
    Q_ENUM(TCommonAVI)

    explicit TAnimate(QWidget* parent = nullptr);
    ~TAnimate() override;

    QString FileName() const { return m_fileName; }
    void setFileName(const QString& name);
    TCommonAVI CommonAVI() const { return m_common; }
    void setCommonAVI(TCommonAVI which);

    int StartFrame() const { return m_startFrame; }
    void setStartFrame(int frame);
    int StopFrame() const { return m_stopFrame; }
    void setStopFrame(int frame);
    int Repetitions() const { return m_repetitions; }
    void setRepetitions(int count);
    bool Center() const { return m_center; }
    void setCenter(bool on);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    bool Active() const { return m_active; }
    // Throws EInvalidOperation("Cannot open AVI") when the clip cannot be read.
    void setActive(bool on);

    bool Open() const { return m_clip.has_value(); }
    int FrameCount() const { return m_clip ? m_clip->frameCount() : 0; }
    QSize FrameSize() const { return m_clip ? m_clip->frameSize() : QSize(); }
    int FrameInterval() const { return m_timer.interval(); }
    // The frame on show (from 1; 0 before the clip is open) and the range the
    // current or last play covers.
    int CurrentFrame() const { return m_current + 1; }
    int PlayFrom() const { return m_playFrom + 1; }
    int PlayTo() const { return m_playTo + 1; }

    // Where the stock clips live.
    static QString commonAviPath(TCommonAVI which);

    // Whether the last frame change went to the screen without a repaint.
    bool PresentedDirectly() const { return m_presentedDirectly; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;

private:
    void openClip();
    void closeClip();
    void play(int from, int to, int repetitions);
    void stop();
    void tick();
    void seek(int frame);
    QString clipPath() const;
    void drawFrame(QPainter& p, int frame) const;
    bool presentDirectly();
    void framesChanged();

    QString m_fileName;
    TCommonAVI m_common = aviNone;
    int m_startFrame = 1;
    int m_stopFrame = 0;
    int m_repetitions = 0;
    bool m_center = true;
    bool m_transparent = true;
    bool m_autoSize = true;
    bool m_active = false;

    std::optional<AviClip> m_clip;
    std::vector<QImage> m_keyed;   // frames with the background colour cleared
    QTimer m_timer;
    int m_current = -1;            // from 0
    int m_playFrom = -1, m_playTo = -1;
    int m_playsLeft = 0;           // 0: without end

    // The presenter's pictures are the frames as paintEvent draws them, so
    // they are made again whenever the look changes. It is used only while the
    // control shows on screen as painted last, and the window's expose events
    // are watched so that Qt's copy of the window gets the frame on show.
    std::unique_ptr<FramePresenter> m_presenter;
    bool m_presenterTried = false;
    bool m_framesStale = true;
    bool m_framesRefused = false;  // the presenter cannot take these frames
    bool m_painted = false;        // painted by Qt since last shown
    bool m_presentedDirectly = false;
    QPointer<QWindow> m_watched;
};
