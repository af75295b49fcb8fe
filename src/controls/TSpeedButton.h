#pragma once
// A push button that never takes the keyboard focus: raised face, hot while the
// mouse is over it, drawn down while pressed, disabled look; OnClick fires when
// the left button, pressed over it, is released over it.
#include <QWidget>

#include <functional>

class TSpeedButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    bool isDown() const { return m_down; }
    // What a click does: OnClick, unless the button is disabled.
    void click();

    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent*) override;
    QSize sizeHint() const override;

private:
    QString m_caption;
    bool m_pressed = false;   // left button went down over the button
    bool m_down = false;      // drawn down: pressed and the pointer over it
    bool m_hot = false;
};
