#pragma once
// TForm1, the main window: its layout (unit1.ui), the wiring of its controls
// and its event handlers.
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, by their layout names.
    Ui::TForm1& ui() { return *m_ui; }

    QTimer Timer1, Timer2, Timer3, Timer4;

    // Event handlers.
    void FileListBox1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();
    void STOP1Click();
    void START1Click();
    void N3Click();
    void N2Click();
    // The about window's information was viewed: "Автор" gives way to the
    // exit button and the label.
    void InformationViewed();

private:
    void bindEvents();
    void linkControls();

    std::unique_ptr<Ui::TForm1> m_ui;
};

extern TForm1* Form1;
