#pragma once
// A picture control showing a JPEG. Setting Picture reads the file and its
// header at once (a picture that cannot be read makes the window that loads
// it fail); the pixels are decoded once and kept for every later paint. A
// hidden control decodes nothing: the decoding starts on a thread of its own
// when the control is shown, together with the stretch to its size, so that it
// is done while the window is mapped, and the first paint takes the result (or
// decodes there, when it comes first). Stretch scales the picture to the
// control's rectangle, without keeping its proportions; otherwise it is drawn
// at its natural size from the top-left corner.
//
// A decoding failure is reported once, at the paint, through the error report,
// and the control then stays empty until Picture is set again: a picture that
// failed is never decoded again on the next paint, which would raise the same
// error for every repaint (an open error box repaints the windows behind it).
#include "platform/Jpeg.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <future>

class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Picture READ Picture WRITE setPicture)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)
public:
    explicit TImage(QWidget* parent = nullptr);

    QString Picture() const { return m_picture; }
    // A resource path (":/...") or a file path; empty clears the picture.
    // Throws EInOutError when the file cannot be read, EJPEG when its header
    // cannot; the control keeps its previous picture then.
    void setPicture(const QString& path);

    bool Stretch() const { return m_stretch; }
    void setStretch(bool stretch);

    const JpegInfo& pictureInfo() const { return m_info; }
    // The decoded picture: null until the first paint, and after a failure.
    const QImage& bitmap() const { return m_bitmap; }
    // How often the control has started the decoder for its current picture.
    int decodeCount() const { return m_decodes; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Decoded {
        QImage bitmap;
        QImage stretched;   // the bitmap at the size the decoding was started for
    };
    void startDecoding(std::launch where);
    bool ensureDecoded();

    QString m_picture;
    QByteArray m_data;
    JpegInfo m_info;
    QImage m_bitmap;
    QPixmap m_shown;       // m_bitmap as drawn at the current size
    std::future<Decoded> m_decoding;
    bool m_stretch = false;
    bool m_failed = false;
    int m_decodes = 0;
};
