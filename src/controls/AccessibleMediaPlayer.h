#pragma once
// The media player for a screen reader: a tool bar whose children are its
// visible buttons, push buttons named in the interface's language, enabled
// exactly as they are drawn, pressed through their action as by the mouse.
// The focus a reader follows is the keyboard's focus rectangle.
#include "controls/AutoEnable.h"

#include <QAccessibleWidget>

class TMediaPlayer;

class AccessibleMediaPlayer : public QAccessibleWidget {
public:
    explicit AccessibleMediaPlayer(TMediaPlayer* player);
    ~AccessibleMediaPlayer() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    TMediaPlayer* player() const;
    // The visible buttons, left to right.
    std::vector<TMPBtnType> buttons() const;

private:
    mutable QAccessible::Id m_buttons[MPButtonCount] = {};
};

// The button's name for a reader ("Відтворити", "Пауза", "Стоп"...).
QString mediaButtonName(TMPBtnType kind);

// Tells screen readers that the focus rectangle is on the player's focused
// button, while the player has the focus.
void notifyMediaPlayerFocus(TMediaPlayer* player);

// Tells screen readers that each visible button in one set and not the other
// (the buttons drawn enabled before and now) was enabled or disabled.
void notifyMediaPlayerStates(TMediaPlayer* player, TButtonSet was, TButtonSet now);

// The interface for the media player, null for other classes.
QAccessibleInterface* mediaPlayerInterface(const QByteArray& className, QWidget* widget);
