#pragma once
// A horizontal gauge with a single-line black border: a bar in ForeColor on
// BackColor showing how far Progress lies between MinValue and MaxValue, and
// optionally the percent done as text in the inverse of the colours beneath.
// Drawn off-screen and copied in one step; redrawn only when the percent done
// changes.
#include <QColor>
#include <QImage>
#include <QWidget>

class TGauge : public QWidget {
    Q_OBJECT
    // The layouts name their colours ("clYellow"); see colorByName.
    Q_PROPERTY(QString BackColor READ backColorName WRITE setBackColorName)
    Q_PROPERTY(QString ForeColor READ foreColorName WRITE setForeColorName)
    Q_PROPERTY(bool ShowText READ ShowText WRITE setShowText)
    Q_PROPERTY(int Progress READ Progress WRITE setProgress)
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return m_progress; }
    void setProgress(int value);
    int MinValue() const { return m_min; }
    void setMinValue(int value);
    int MaxValue() const { return m_max; }
    void setMaxValue(int value);
    int PercentDone() const;

    bool ShowText() const { return m_showText; }
    void setShowText(bool on);
    QColor BackColor() const { return m_back; }
    void setBackColor(const QColor& c);
    QColor ForeColor() const { return m_fore; }
    void setForeColor(const QColor& c);

    // The picture the gauge shows, as painted on screen.
    QImage render() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString backColorName() const { return m_backName; }
    void setBackColorName(const QString& name);
    QString foreColorName() const { return m_foreName; }
    void setForeColorName(const QString& name);

    int m_min = 0;
    int m_max = 100;
    int m_progress = 0;
    bool m_showText = true;
    QColor m_back;
    QColor m_fore;
    QString m_backName = QStringLiteral("clWhite");
    QString m_foreName = QStringLiteral("clBlack");
};
