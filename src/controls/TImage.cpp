#include "controls/TImage.h"

#include "platform/Exceptions.h"
#include "platform/Guard.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::setPicture(const QString& path)
{
    QByteArray data;
    JpegInfo info;
    if (!path.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
        data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
        info = readJpegHeader(data);
    }
    m_picture = path;
    m_data = std::move(data);
    m_info = info;
    m_bitmap = QImage();
    m_shown = QPixmap();
    m_failed = false;
    m_decodes = 0;
    update();
}

void TImage::setStretch(bool stretch)
{
    if (stretch == m_stretch)
        return;
    m_stretch = stretch;
    m_shown = QPixmap();
    update();
}

bool TImage::ensureDecoded()
{
    if (!m_bitmap.isNull())
        return true;
    if (m_data.isEmpty() || m_failed)
        return false;
    // Set before decoding so that a failure stays recorded when the decoder
    // throws, and repaints while the error box is open draw nothing.
    m_failed = true;
    ++m_decodes;
    m_bitmap = decodeJpeg(m_data);
    m_failed = false;
    return true;
}

void TImage::paintEvent(QPaintEvent* event)
{
    guard::run([&] {
        if (!ensureDecoded())
            return;
        const QSize target = m_stretch ? size() : m_bitmap.size();
        if (m_shown.size() != target) {
            m_shown = QPixmap::fromImage(m_stretch ? m_bitmap.scaled(target, Qt::IgnoreAspectRatio,
                                                                     Qt::SmoothTransformation)
                                                   : m_bitmap);
        }
        QPainter painter(this);
        const QRect area = event->rect() & QRect(QPoint(0, 0), target);
        painter.drawPixmap(area, m_shown, area);
    });
}
