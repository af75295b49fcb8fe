#pragma once
// The application object: title, hint settings, the error report, creation of
// the windows and the message loop.
#include "app/THintController.h"
#include "platform/Warmup.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <vector>

class QApplication;

class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    QString Title;
    bool ShowHint = true;
    int HintPause = 500;
    int HintHidePause = 2500;
    QColor HintColor;   // clInfoBk

    QWidget* MainForm() const { return m_mainForm; }

    // Creates a window. The first one created becomes the main window. A
    // failure shows the start-up error box, clears the reference and returns
    // false; the program then ends with exit code 1.
    template <class T>
    bool CreateForm(T*& reference)
    {
        T* (*create)() = [] { return new T; };
        return createForm(reinterpret_cast<void*>(create),
                          [&reference, create]() -> QWidget* { return reference = create(); },
                          [&reference] { reference = nullptr; });
    }

    // Shows the main window as the launcher asks and runs the loop until the
    // main window is closed; destroys the windows, last created first.
    int Run();

    // The error report for an error that escaped a handler.
    void ShowException(std::exception_ptr error);

    // Shows a window: visible, on top, active.
    static void ShowWindow(QWidget* window);

    THintController& Hints() { return m_hints; }

private:
    bool createForm(void* place, const std::function<QWidget*()>& create,
                    const std::function<void()>& clear);
    void showStartupError(std::exception_ptr error, void* place);

    Warmup m_warmup;   // before the toolkit: it runs while the toolkit starts
    QApplication* m_qt;
    THintController m_hints;
    QWidget* m_mainForm = nullptr;
    bool m_running = false;   // the loop of Run() is running
    std::vector<QWidget*> m_forms;   // in creation order
};

extern TApplication* Application;
