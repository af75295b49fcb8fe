#pragma once
// A small reader of RIFF AVI clips with one video stream of uncompressed DIB
// frames (8 bits with a palette, 24 or 32 bits), as used by the animation
// control. It never trusts a size field: every chunk must lie inside the data,
// and the frame size is bounded, so any input either parses or fails with a
// reason.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class AviClip {
public:
    // Bounds well above any animation clip; larger values are taken as broken.
    static constexpr int MaxSide = 1024;
    static constexpr int MaxFrames = 10000;
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    // Parses a whole clip; on failure returns nothing and, if asked, why.
    static std::optional<AviClip> parse(const QByteArray& data, QString* error = nullptr);
    // Reads a file (or a ":/" resource) and parses it.
    static std::optional<AviClip> load(const QString& path, QString* error = nullptr);

    QSize frameSize() const { return m_size; }
    int frameCount() const { return int(m_frames.size()); }
    // Frames are counted from 0 here; every frame is a top-down RGB32 image.
    const QImage& frame(int index) const { return m_frames.at(size_t(index)); }
    // Time of one frame in microseconds (from the stream's rate, else the
    // main header).
    qint64 microsecondsPerFrame() const { return m_usPerFrame; }

private:
    AviClip() = default;
    friend class AviParser;

    QSize m_size;
    std::vector<QImage> m_frames;
    qint64 m_usPerFrame = 0;
};
