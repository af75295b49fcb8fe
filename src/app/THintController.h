#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>



// Hints: shown only over widgets whose own show-hint setting is on (the
// property "ShowHint"), after the mouse rested HintPause ms, closed after
// HintHidePause ms, on leaving, on a key, click or wheel, and not shown again
// while the mouse stays on the same widget.
class THintController : public QObject {
    Q_OBJECT
public:
    explicit THintController(QObject* parent = nullptr);

    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    void setPause(int ms) { m_pause = ms; }
    void setHidePause(int ms) { m_hidePause = ms; }
    int pause() const { return m_pause; }
    int hidePause() const { return m_hidePause; }

    // The widget whose hint is open, or null.
    QWidget* shownFor() const { return m_shown; }
    // The delay in ms the waiting hint opens after (counted from the last
    // rest), and the one the open hint closes after; -1 when nothing waits.
    int pendingOpenDelay() const { return m_restTimer.isActive() ? m_restTimer.interval() : -1; }
    int pendingCloseDelay() const { return m_hideTimer.isActive() ? m_hideTimer.interval() : -1; }
    static bool showsHint(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open();
    void close();
    QWidget* hintedAncestor(QWidget* w) const;

    bool m_enabled = false;
    int m_pause = 500;
    int m_hidePause = 2500;
    QTimer m_restTimer;
    QTimer m_hideTimer;
    QPointer<QWidget> m_under;      // hinted widget under the mouse
    QPointer<QWidget> m_shown;      // widget whose hint is open
    QPointer<QWidget> m_spent;      // hint already shown; not again until the mouse leaves
    bool m_current = false;         // a hint is current: the next hinted widget opens at once
};
