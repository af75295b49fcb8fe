/*
 * Loads a JPEG in two stages: setPicture() reads the bytes and the header, and the pixels follow
 * later. showEvent() starts the decoding on another thread, and paintEvent() collects the result
 * through ensureDecoded(), waiting if it is unfinished. The decoded bitmap is kept apart from the
 * pixmap drawn, so a change of size needs only a new scaling.
 */
#include "controls/TImage.h"

#include "platform/Exceptions.h"
#include "platform/Guard.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>

#include <system_error>

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::setPicture(const QString& path)
{
    // Everything that can fail while reading fills locals first, so a throw leaves the members,
    // and with them the old picture, as they were.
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
    // A decoding still running for the previous picture is waited for and
    // dropped.
    m_decoding = {};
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
    // Only the scaled pixmap is dropped; the next paint makes another from m_bitmap without
    // decoding.
    m_shown = QPixmap();
    update();
}

void TImage::startDecoding(std::launch where)
{
    if (m_decoding.valid() || !m_bitmap.isNull() || m_data.isEmpty() || m_failed)
        return;
    ++m_decodes;
    const QSize target = m_stretch ? size() : QSize();
    // The task holds its own data and target size and touches no member, so it can run beside the
    // GUI thread.
    auto decode = [data = m_data, target] {
        Decoded decoded{decodeJpeg(data), {}};
        if (!target.isEmpty() && target != decoded.bitmap.size())
            decoded.stretched = decoded.bitmap.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return decoded;
    };
    try {
        m_decoding = std::async(where, decode);
    } catch (const std::system_error&) {
        // No thread to be had: the first paint decodes.
        m_decoding = std::async(std::launch::deferred, decode);
    }
}

bool TImage::ensureDecoded()
{
    if (!m_bitmap.isNull())
        return true;
    if (m_data.isEmpty() || m_failed)
        return false;
    // Does nothing when showEvent() has already started a decoding; otherwise get() below runs the
    // deferred one on this thread.
    startDecoding(std::launch::deferred);
    // Set before taking the result so that a failure stays recorded when the
    // decoder has thrown, and repaints while the error box is open draw nothing.
    m_failed = true;
    Decoded decoded = m_decoding.get();
    m_bitmap = std::move(decoded.bitmap);
    if (!decoded.stretched.isNull())
        m_shown = QPixmap::fromImage(std::move(decoded.stretched));
    m_failed = false;
    return true;
}

void TImage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    guard::run([this] { startDecoding(std::launch::async); });
}

void TImage::paintEvent(QPaintEvent* event)
{
    guard::run([&] {
        if (!ensureDecoded())
            return;
        const QSize target = m_stretch ? size() : m_bitmap.size();
        // The control may have been resized, or Stretch switched, since the decoding began; the
        // pixmap then has the wrong size and is made anew.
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
