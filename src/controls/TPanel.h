#pragma once
// A panel: a plain area in its parent's colour framed by two 1-pixel bevels,
// an outer and an inner one, each lowered, raised or absent.
#include <QWidget>

class TPanel : public QWidget {
    Q_OBJECT
    // "bvNone", "bvLowered" or "bvRaised".
    Q_PROPERTY(QString BevelOuter READ BevelOuter WRITE setBevelOuter)
    Q_PROPERTY(QString BevelInner READ BevelInner WRITE setBevelInner)
public:
    enum class Bevel { None, Lowered, Raised };

    explicit TPanel(QWidget* parent = nullptr);

    QString BevelOuter() const { return bevelName(m_outer); }
    QString BevelInner() const { return bevelName(m_inner); }
    void setBevelOuter(const QString& name);
    void setBevelInner(const QString& name);

    Bevel outerBevel() const { return m_outer; }
    Bevel innerBevel() const { return m_inner; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static QString bevelName(Bevel bevel);
    static Bevel bevelByName(const QString& name);

    Bevel m_outer = Bevel::Raised;
    Bevel m_inner = Bevel::None;
};
