#pragma once
// TAboutBox1, the about window: product, version, author, picture, calendar.
// Its "Закрити" button hides it and tells that the information was viewed;
// the main window answers with its own change.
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

    // Non-modal: visible, on top, active. Centred on the screen the first time
    // only; later showings keep wherever the window was left.
    void Show();

    // Event handlers.
    void SpeedButton1Click();

signals:
    // "Закрити" was pressed: the window is hidden and the information viewed.
    void informationViewed();

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void centreOnScreen();

    std::unique_ptr<Ui::TAboutBox1> m_ui;
    bool m_centreOnShow = true;
    bool m_passActivation = false;
};

extern TAboutBox1* AboutBox1;
