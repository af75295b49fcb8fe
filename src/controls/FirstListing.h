#pragma once
// The first listing of a browsing control (the file and directory lists, the
// drive and filter selectors): its rows are read when its window is created,
// at its first showing or earlier when a link asks for them. A setting changed
// before that is only kept; after it, the control lists anew.
#include <QObject>

#include <functional>

class QWidget;

class FirstListing : public QObject {
public:
    // `list` reads the control's rows; the showings of `control` are watched.
    FirstListing(QWidget* control, std::function<void()> list);

    // Whether the window exists: its first listing has begun.
    bool created() const { return m_created; }
    // Creates the window: the first listing, once. Errors propagate; the
    // window counts as created all the same.
    void create();
    // Lists anew, once the window exists.
    void relist();
    // The control has listed by other means (a directory opened, an update),
    // which creates the window as well.
    void markCreated() { m_created = true; }

protected:
    // A showing creates the window; an error of that listing goes to the
    // error report.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* m_control;
    std::function<void()> m_list;
    bool m_created = false;
};
