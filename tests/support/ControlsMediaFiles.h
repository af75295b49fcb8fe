#pragma once
// Media files the tests make themselves: a tone of any length, for cases that
// must still find the file playing however slowly the machine gets to them.
#include <QByteArray>
#include <QtGlobal>

#include <cmath>

namespace testing_support {

// A 16-bit mono PCM WAV file of a 440 Hz tone lasting `seconds`.
inline QByteArray toneWav(int seconds)
{
    constexpr quint32 rate = 11025;
    const quint32 samples = rate * quint32(seconds);
    QByteArray data;
    auto put16 = [&](quint32 v) { data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto put32 = [&](quint32 v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    data += "RIFF";
    put32(36 + samples * 2);
    data += "WAVEfmt ";
    put32(16);
    put16(1);          // PCM
    put16(1);          // mono
    put32(rate);
    put32(rate * 2);   // bytes a second
    put16(2);          // bytes a frame
    put16(16);         // bits a sample
    data += "data";
    put32(samples * 2);
    for (quint32 i = 0; i < samples; ++i)
        put16(quint16(qint16(8000 * std::sin(2 * M_PI * 440 * double(i) / rate))));
    return data;
}

} // namespace testing_support
