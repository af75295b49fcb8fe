#include "platform/filesystem/FileListing.h"

#include "platform/filesystem/DirectorySearch.h"

#include <QStringList>

#include <algorithm>

namespace fs {

std::vector<QByteArray> maskPieces(const QString& mask)
{
    std::vector<QByteArray> pieces;
    for (const QString& piece : mask.split(QLatin1Char(';')))
        pieces.push_back(piece.toUtf8());
    return pieces;
}

std::vector<FileRow> readFileRows(const QByteArray& directory, const QString& mask,
                                  int attributes, bool listAll)
{
    struct Keyed {
        QString key;
        FileRow row;
    };
    std::vector<Keyed> found;
    const bool wantReadOnly = !listAll && (attributes & faReadOnly);
    searchDirectory(directory, maskPieces(mask), attributes, wantReadOnly, [&](const SearchEntry& e) {
        if (e.attributes & faVolumeID)
            return;
        if (!listAll && !(e.attributes & attributes))
            return;
        QByteArray bytes;
        if (e.attributes & faDirectory) {
            bytes.reserve(qsizetype(e.length) + 2);
            bytes.append('[').append(e.name, qsizetype(e.length)).append(']');
        } else {
            bytes = QByteArray(e.name, qsizetype(e.length));
        }
        QString text = QString::fromUtf8(bytes);
        QString key = text.toCaseFolded();
        found.push_back({std::move(key), {std::move(bytes), std::move(text)}});
    });
    // Sorted once; the bytes break ties so the order does not depend on the
    // order of the directory.
    std::sort(found.begin(), found.end(), [](const Keyed& a, const Keyed& b) {
        const int c = a.key.compare(b.key);
        return c != 0 ? c < 0 : a.row.bytes < b.row.bytes;
    });
    std::vector<FileRow> rows;
    rows.reserve(found.size());
    for (Keyed& k : found)
        rows.push_back(std::move(k.row));
    return rows;
}

} // namespace fs
