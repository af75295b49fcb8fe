/*
 * Presents a media player as a toolbar whose children are its visible buttons. Two numberings meet
 * here: a button's kind, which is fixed, and its child index, which counts visible buttons alone
 * and shifts when one is shown or hidden. Button objects are created on first request and stored
 * by kind, while queries and events use child indices. The two notify functions send focus and
 * enabled-state changes under that same child numbering.
 */
#include "controls/AccessibleMediaPlayer.h"

#include "controls/Accessible.h"
#include "controls/TMediaPlayer.h"

#include <QWindow>

#include <algorithm>

namespace {

// One button of the bar; the bar owns it.
class AccessibleMediaButton : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The button stores its kind and not its child index, so it still means the same button after
    // others are hidden or shown. The bar pointer is not owned and must outlive the button.
    AccessibleMediaButton(AccessibleMediaPlayer* bar, TMPBtnType kind) : m_bar(bar), m_kind(kind) {}

    // A button hidden after a reader obtained it turns invalid but is not deleted, and it becomes
    // valid again if the player shows it once more. The bar is tested first because player() needs
    // its widget.
    bool isValid() const override { return m_bar->isValid() && m_bar->player()->VisibleButtons.has(m_kind); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_bar; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? mediaButtonName(m_kind) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_bar->player()->buttonRect(m_kind);
        // buttonRect() is relative to the player, so its corner is mapped to the screen.
        return QRect(m_bar->player()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const TMediaPlayer* p = m_bar->player();
        s.disabled = !enabled();
        s.invisible = !p->isVisible();
        s.focusable = p->focusPolicy() != Qt::NoFocus;
        // The player widget holds the real keyboard focus and keeps track of which button it is
        // on, so both must match for this button to count as focused.
        s.focused = p->hasFocus() && p->FocusedButton() == m_kind;
        s.pressed = p->isButtonDown(m_kind);
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        // A hidden or disabled button offers no action, so a reader does not announce it as
        // pressable.
        if (!isValid() || !enabled())
            return {};
        return {pressAction()};
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && isValid())
            m_bar->player()->pressButton(m_kind);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // As drawn: in colour (or black) when enabled, in outline otherwise.
    bool enabled() const { return m_bar->player()->drawnEnabled().has(m_kind); }

    AccessibleMediaPlayer* m_bar;
    TMPBtnType m_kind;
};

// The button's index among the player's accessible children.
int childIndex(const TMediaPlayer* player, TMPBtnType kind)
{
    // Counts the visible kinds below this one: if kinds 0, 2 and 3 are visible, kind 3 gets 1 + 0
    // + 1 = 2, its place in what buttons() returns. The kind itself should be visible, since a
    // hidden one would get the index of the next visible button.
    int index = 0;
    for (int i = 0; i < int(kind); ++i)
        index += player->VisibleButtons.has(TMPBtnType(i));
    return index;
}

} // namespace

AccessibleMediaPlayer::AccessibleMediaPlayer(TMediaPlayer* player) : QAccessibleWidget(player, QAccessible::ToolBar) {}

AccessibleMediaPlayer::~AccessibleMediaPlayer()
{
    // An id of 0 marks a button nobody has asked for yet. The others point back at this bar, so
    // they are deleted before it goes.
    for (const QAccessible::Id id : m_buttons) {
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    }
}

TMediaPlayer* AccessibleMediaPlayer::player() const
{
    return static_cast<TMediaPlayer*>(widget());
}

std::vector<TMPBtnType> AccessibleMediaPlayer::buttons() const
{
    std::vector<TMPBtnType> kinds;
    // Walking the kinds in numeric order sets the order of the children; childIndex() counts the
    // same way, and the two must stay in step or events would name the wrong button.
    for (int i = 0; i < MPButtonCount; ++i) {
        if (player()->VisibleButtons.has(TMPBtnType(i)))
            kinds.push_back(TMPBtnType(i));
    }
    return kinds;
}

QString AccessibleMediaPlayer::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return accessibleNameOf(widget(), QStringLiteral("Плеєр"));
    return QAccessibleWidget::text(t);
}

int AccessibleMediaPlayer::childCount() const
{
    return int(buttons().size());
}

QAccessibleInterface* AccessibleMediaPlayer::child(int index) const
{
    const std::vector<TMPBtnType> kinds = buttons();
    if (index < 0 || index >= int(kinds.size()))
        return nullptr;
    // The slot is chosen by kind, so when hiding a button moves the later ones down an index, they
    // keep their objects and ids.
    QAccessible::Id& id = m_buttons[int(kinds[size_t(index)])];
    // Registration passes the new object to Qt's cache and gives the id under which the destructor
    // later deletes it. The const_cast is needed because this const method fills the slot on
    // demand and the button keeps a non-const bar.
    if (!id)
        id = QAccessible::registerAccessibleInterface(
            new AccessibleMediaButton(const_cast<AccessibleMediaPlayer*>(this), kinds[size_t(index)]));
    return QAccessible::accessibleInterface(id);
}

int AccessibleMediaPlayer::indexOfChild(const QAccessibleInterface* child) const
{
    const std::vector<TMPBtnType> kinds = buttons();
    for (size_t i = 0; i < kinds.size(); ++i) {
        const QAccessible::Id id = m_buttons[int(kinds[i])];
        // A button without an id was never handed out, so it cannot be the child being asked about
        // and no object is created for the comparison. A hidden button's object is not found and
        // gives -1.
        if (id && QAccessible::accessibleInterface(id) == child)
            return int(i);
    }
    return -1;
}

QAccessibleInterface* AccessibleMediaPlayer::childAt(int x, int y) const
{
    // Readers pass screen coordinates, while buttonRect() is relative to the player.
    const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
    const std::vector<TMPBtnType> kinds = buttons();
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (player()->buttonRect(kinds[i]).contains(at))
            return child(int(i));
    }
    return nullptr;
}

QAccessibleInterface* AccessibleMediaPlayer::focusChild() const
{
    if (!player()->hasFocus())
        return nullptr;
    const std::vector<TMPBtnType> kinds = buttons();
    const auto at = std::find(kinds.begin(), kinds.end(), player()->FocusedButton());
    // When the focused button is hidden, it is not among the kinds and the result is null;
    // otherwise its position in the list is the child index.
    return at == kinds.end() ? nullptr : child(int(at - kinds.begin()));
}

QString mediaButtonName(TMPBtnType kind)
{
    switch (kind) {
    case TMPBtnType::btPlay:
        return QStringLiteral("Відтворити");
    case TMPBtnType::btPause:
        return QStringLiteral("Пауза");
    case TMPBtnType::btStop:
        return QStringLiteral("Стоп");
    case TMPBtnType::btNext:
        return QStringLiteral("Наступний");
    case TMPBtnType::btPrev:
        return QStringLiteral("Попередній");
    case TMPBtnType::btStep:
        return QStringLiteral("Крок уперед");
    case TMPBtnType::btBack:
        return QStringLiteral("Крок назад");
    case TMPBtnType::btRecord:
        return QStringLiteral("Запис");
    case TMPBtnType::btEject:
        return QStringLiteral("Вийняти");
    }
    // Reached just for a value outside the named kinds, which gets an empty name.
    return {};
}

void notifyMediaPlayerFocus(TMediaPlayer* player)
{
    // Without the keyboard focus there is nothing to announce, and a hidden button has no child
    // index to send.
    if (!player->hasFocus() || !player->VisibleButtons.has(player->FocusedButton()))
        return;
    QAccessibleEvent focus(player, QAccessible::Focus);
    // The player must have moved FocusedButton() before this call, as the index is read from it
    // here.
    focus.setChild(childIndex(player, player->FocusedButton()));
    QAccessible::updateAccessibility(&focus);
}

void notifyMediaPlayerStates(TMediaPlayer* player, TButtonSet was, TButtonSet now)
{
    QAccessible::State changed;
    // This flag says which state changed, not its new value; the same event therefore serves for
    // enabling and disabling, and a reader asks the button's state() for the outcome. That reads
    // drawnEnabled(), so the player should already hold the new set.
    changed.disabled = true;
    for (int i = 0; i < MPButtonCount; ++i) {
        const TMPBtnType kind = TMPBtnType(i);
        // Hidden buttons are not children, and a kind found in both sets or in neither has not
        // changed, so neither case sends an event.
        if (!player->VisibleButtons.has(kind) || was.has(kind) == now.has(kind))
            continue;
        QAccessibleStateChangeEvent event(player, changed);
        event.setChild(childIndex(player, kind));
        QAccessible::updateAccessibility(&event);
    }
}

QAccessibleInterface* mediaPlayerInterface(const QByteArray& className, QWidget* widget)
{
    // The class name must match before the cast, and a null result tells the caller that the
    // widget is not a media player.
    if (className == TMediaPlayer::staticMetaObject.className())
        return new AccessibleMediaPlayer(static_cast<TMediaPlayer*>(widget));
    return nullptr;
}
