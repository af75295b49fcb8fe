#pragma once
// TAboutBox1, the about window: product, version, author, picture, calendar.
#include <QWidget>

#include <memory>

namespace Ui {
class TAboutBox1;
}

class TAboutBox1 : public QWidget {
    Q_OBJECT
public:
    explicit TAboutBox1(QWidget* parent = nullptr);
    ~TAboutBox1() override;

    Ui::TAboutBox1& ui() { return *m_ui; }

    void SpeedButton1Click();

private:
    std::unique_ptr<Ui::TAboutBox1> m_ui;
};

extern TAboutBox1* AboutBox1;
