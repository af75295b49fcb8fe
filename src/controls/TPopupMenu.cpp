#include "controls/TPopupMenu.h"

#include "controls/ColorKey.h"
#include "platform/BuiltinImage.h"
#include "platform/Guard.h"
#include "platform/KeyPlaces.h"

#include <QActionEvent>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QWindow>

#include <set>

namespace {

// The character after a single "&", or a null character.
QChar ownAccessKey(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return {};
}

bool isLatinLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The key a shortcut compares: the key's own code, but for a letter of
// another script the Latin letter of the key in that place. The toolkit offers
// a Latin key with Ctrl only when another layout of the keymap has one.
Qt::Key shortcutKey(const QKeyEvent* key)
{
    const int code = key->key();
    if (code > 0x7f && code <= 0xffff && QChar(char16_t(code)).isLetter()) {
        if (const char letter = latinLetterOfKey(key->nativeScanCode()))
            return Qt::Key(letter);
    }
    return Qt::Key(code);
}

// The desktop's style, with the menu's entries at the classic menu's height
// (the separator keeps its own).
class EntryHeightStyle : public QProxyStyle {
public:
    static constexpr int EntryHeight = 19;

    EntryHeightStyle() : QProxyStyle(QApplication::style()->name()) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override
    {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        if (type == CT_MenuItem) {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (item && item->menuItemType != QStyleOptionMenuItem::Separator)
                size.setHeight(EntryHeight);
        }
        return size;
    }
};

const char* const CaptionProperty = "_sonvel_caption";
const char* const ShownTextProperty = "_sonvel_shown_text";

} // namespace

QStringList assignAccessKeys(const QStringList& captions)
{
    std::set<QChar> used;
    for (const QString& caption : captions) {
        if (const QChar key = ownAccessKey(caption); !key.isNull())
            used.insert(key);
    }
    QStringList result;
    for (const QString& caption : captions) {
        QString shown = caption;
        if (ownAccessKey(caption).isNull()) {
            for (qsizetype i = 0; i < caption.size(); ++i) {
                if (caption[i] == QLatin1Char('&')) {
                    ++i;   // "&&" is a literal "&"
                    continue;
                }
                const QChar upper = caption[i].toUpper();
                if (isLatinLetterOrDigit(upper) && !used.count(upper)) {
                    used.insert(upper);
                    shown.insert(i, QLatin1Char('&'));
                    break;
                }
            }
        }
        result << shown;
    }
    return result;
}

QImage menuGlyph(const QImage& picture)
{
    constexpr int Box = 16;
    if (picture.isNull())
        return {};
    // The bottom-left pixel is the picture's background colour.
    const QImage source = withColorKey(picture, picture.pixel(0, picture.height() - 1))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.width() > Box || source.height() > Box)
        return source.scaled(Box, Box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage glyph(Box, Box, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.drawImage((Box - source.width()) / 2, (Box - source.height()) / 2, source);
    return glyph;
}

TPopupMenu::TPopupMenu(QWidget* parent) : QMenu(parent)
{
    auto* style = new EntryHeightStyle;
    style->setParent(this);
    setStyle(style);
    connect(this, &QMenu::aboutToShow, this, [this] { guard::run([this] { rethinkHotkeys(); }); });
}

TPopupMenu::~TPopupMenu()
{
    if (m_window)
        qApp->removeEventFilter(this);
}

void TPopupMenu::setPopupFor(QWidget* window)
{
    if (m_window)
        qApp->removeEventFilter(this);
    m_window = window;
    // Child controls get their events before any filter of the window itself,
    // so the window's events are watched application-wide.
    if (m_window)
        qApp->installEventFilter(this);
}

void TPopupMenu::Popup(const QPoint& globalPos)
{
    popup(globalPos);
}

void TPopupMenu::actionEvent(QActionEvent* e)
{
    QMenu::actionEvent(e);
    if (e->type() != QEvent::ActionAdded)
        return;
    QAction* a = e->action();
    if (a->property("Separator").toBool())
        a->setSeparator(true);
    if (a->property("Default").toBool())
        setDefaultAction(a);
    const QString bitmap = a->property("Bitmap").toString();
    if (!bitmap.isEmpty()) {
        // A missing picture leaves the entry without one.
        const QImage glyph = menuGlyph(readBuiltinImage(bitmap, "bmp"));
        if (!glyph.isNull())
            a->setIcon(QIcon(QPixmap::fromImage(glyph)));
    }
}

void TPopupMenu::rethinkHotkeys()
{
    QStringList captions;
    const QList<QAction*> entries = actions();
    for (QAction* a : entries) {
        // The caption is what the program set, not the text shown last time.
        if (a->text() != a->property(ShownTextProperty).toString())
            a->setProperty(CaptionProperty, a->text());
        captions << a->property(CaptionProperty).toString();
    }
    const QStringList shown = assignAccessKeys(captions);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        entries[i]->setProperty(ShownTextProperty, shown[i]);
        entries[i]->setText(shown[i]);
    }
}

QAction* TPopupMenu::shortcutEntry(const QKeyEvent* key) const
{
    const Qt::KeyboardModifiers state
        = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const QKeyCombination pressed(state, shortcutKey(key));
    for (QAction* a : actions()) {
        const QKeySequence s = a->shortcut();
        if (!a->isSeparator() && s.count() == 1 && s[0] == pressed)
            return a;
    }
    return nullptr;
}

bool TPopupMenu::IsShortCut(const QKeyEvent* key)
{
    QAction* entry = shortcutEntry(key);
    if (!entry)
        return false;
    if (entry->isEnabled())
        entry->trigger();
    return true;
}

bool TPopupMenu::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type type = e->type();
    if (type == QEvent::MouseButtonPress) {
        if (!m_window || watched != static_cast<QObject*>(m_window->windowHandle()))
            return false;
        bool eaten = false;
        guard::run([&] { eaten = filterRightPress(static_cast<QMouseEvent*>(e)); });
        return eaten;
    }
    if (type != QEvent::ContextMenu && type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    if (!m_window || !watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    QWidget* dropDown = nullptr;
    if (receiver->window() != m_window) {
        // A selector's open list is a popup window of its own; the keys go
        // there while the main window stays the active one.
        QWidget* popup = receiver->window();
        if (popup == this || popup->windowType() != Qt::Popup || !popup->parentWidget()
            || popup->parentWidget()->window() != m_window || type == QEvent::ContextMenu)
            return false;
        dropDown = popup;
    }
    bool eaten = false;
    guard::run([&] { eaten = filterWindowEvent(receiver, e, dropDown); });
    return eaten;
}

bool TPopupMenu::filterRightPress(const QMouseEvent* press)
{
    // The toolkit gives the keyboard focus to the control under the pointer
    // for a press of any button, before the control sees it. The window takes
    // a right-click's request itself, here, before that, so that the focus
    // stays where it was; over the edit box the press goes on, the edit box
    // takes the focus and its request comes to filterWindowEvent.
    if (press->button() != Qt::RightButton)
        return false;
    const QPoint global = press->globalPosition().toPoint();
    for (QWidget* w = m_window->childAt(m_window->mapFromGlobal(global)); w && w != m_window; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit*>(w))
            return false;
    }
    Popup(global);
    return true;
}

bool TPopupMenu::filterWindowEvent(QWidget* receiver, QEvent* e, QWidget* dropDown)
{
    const QPoint clientTopLeft = m_window->mapToGlobal(QPoint(0, 0));
    if (e->type() == QEvent::ContextMenu) {
        auto* request = static_cast<QContextMenuEvent*>(e);
        if (request->reason() != QContextMenuEvent::Mouse) {
            Popup(clientTopLeft);
            return true;
        }
        // The edit box takes the focus first.
        for (QWidget* w = receiver; w && w != m_window; w = w->parentWidget()) {
            if (qobject_cast<QLineEdit*>(w)) {
                w->setFocus(Qt::MouseFocusReason);
                break;
            }
        }
        Popup(request->globalPos());
        return true;
    }

    auto* key = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers state
        = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool menuKey = (key->key() == Qt::Key_Menu && state == Qt::NoModifier)
                         || (key->key() == Qt::Key_F10 && state == Qt::ShiftModifier);
    if (dropDown && menuKey)
        return false;
    if (!menuKey && (!m_window->isActiveWindow() || !shortcutEntry(key)))
        return false;
    if (e->type() == QEvent::ShortcutOverride) {
        // Claims the key, so neither the focused control nor a shortcut of
        // the toolkit acts on it; the key press then comes here.
        e->accept();
        return true;
    }
    if (menuKey) {
        Popup(clientTopLeft);
    } else {
        // An open list closes, as it does when anything else is clicked.
        if (dropDown)
            dropDown->close();
        IsShortCut(key);
    }
    return true;
}

void TPopupMenu::keyPressEvent(QKeyEvent* e)
{
    bool handled = false;
    guard::run([&] { handled = chooseByFirstLetter(e); });
    if (!handled)
        QMenu::keyPressEvent(e);
}

bool TPopupMenu::chooseByFirstLetter(const QKeyEvent* key)
{
    if ((key->modifiers() & ~Qt::ShiftModifier) != Qt::NoModifier || key->text().size() != 1)
        return false;
    const QChar letter = key->text().at(0).toUpper();
    if (!letter.isLetterOrNumber())
        return false;
    QList<QAction*> matches;
    for (QAction* a : actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QChar own = ownAccessKey(a->text());
        if (own == letter)
            return false;   // an access key: the menu's own handling chooses it
        if (own.isNull() && a->isEnabled() && a->text().startsWith(letter, Qt::CaseInsensitive))
            matches << a;
    }
    if (matches.isEmpty())
        return false;
    if (matches.size() == 1) {
        setActiveAction(matches.front());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QMenu::keyPressEvent(&enter);
        return true;
    }
    const qsizetype at = matches.indexOf(activeAction());
    setActiveAction(matches[(at + 1) % matches.size()]);
    return true;
}
