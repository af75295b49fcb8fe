#pragma once
// The program's windows go into the task bar together: when the main window
// is minimised, the other windows that are on the screen are hidden with it,
// and when it is restored they are shown again as they were left.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class MinimizeTogether : public QObject {
public:
    using Windows = std::function<std::vector<QWidget*>()>;

    // `others`: the program's windows other than `main`, asked each time.
    MinimizeTogether(QWidget* main, Windows others);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* m_main;
    Windows m_others;
    std::vector<QPointer<QWidget>> m_hidden;   // hidden by the minimising, in stacking order
};
