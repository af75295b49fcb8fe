#pragma once
// A window's context menu. Entries are the menu's actions, read from the
// layout with these extra settings as dynamic properties of the action:
// "Bitmap" (a picture, drawn shrunk into 16 x 16 with the colour of its
// bottom-left pixel left out), "Default" (drawn bold) and "Separator".
//
// Bound to a window (setPopupFor), the menu opens on a right click anywhere in
// the window, over any child control, none of which shows a menu of its own,
// and on the context-menu key or Shift+F10 at the client area's top-left
// corner. While that window is active, its key presses are offered to the
// entries' shortcuts before the focused control sees them; on a keyboard
// layout without Latin letters a shortcut's letter is the key in its place.
// Entries are 19 pixels high, the separator its style's own height.
//
// Each time the menu opens, entries without an access key get one (see
// assignAccessKeys). With the menu open, a letter that is no entry's access key
// chooses the entry without access key whose caption begins with it; when
// several begin with it, the letter moves the highlight among them.
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QStringList>

class QKeyEvent;
class QMouseEvent;

class TPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget* parent = nullptr);
    ~TPopupMenu() override;

    void setPopupFor(QWidget* window);
    QWidget* popupFor() const { return m_window; }

    // Opens the menu with its top-left corner at a screen position.
    void Popup(const QPoint& globalPos);

    // Runs the entry whose shortcut equals the key together with its Shift,
    // Ctrl and Alt state, if that entry is enabled. True when an entry matched.
    bool IsShortCut(const QKeyEvent* key);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void actionEvent(QActionEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QAction* shortcutEntry(const QKeyEvent* key) const;
    bool filterRightPress(const QMouseEvent* press);
    // dropDown: the open list of one of the window's selectors that the event
    // went to, or null for an event to a control of the window itself.
    bool filterWindowEvent(QWidget* receiver, QEvent* e, QWidget* dropDown);
    bool chooseByFirstLetter(const QKeyEvent* key);
    void rethinkHotkeys();

    QPointer<QWidget> m_window;
};

// The captions with "&" put before each automatic access key: an entry
// without an access key of its own gets the first character of its caption
// that is a Latin letter or a digit, compared in upper case, not yet used by
// another entry; entries are served top to bottom.
QStringList assignAccessKeys(const QStringList& captions);

// A menu picture as drawn: 16 x 16, the colour of the bottom-left pixel
// transparent; a larger picture is shrunk into the box without keeping its
// proportions, a smaller one is centred, not enlarged. Null for a null picture.
QImage menuGlyph(const QImage& picture);
