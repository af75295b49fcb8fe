#include "platform/filesystem/FileListing.h"

#include "platform/filesystem/DirectorySearch.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <numeric>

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
    std::vector<FileRow> found;
    // The sort keys, each row's text case-folded, one after another in one
    // buffer: no string of its own per key (an ASCII name's is folded here,
    // others go through a folded copy of their text).
    std::vector<char16_t> keys;
    struct Key {
        std::size_t at, size;
    };
    std::vector<Key> keyOf;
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
        const std::size_t at = keys.size();
        if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) == 0; })) {
            // ASCII folds letter by letter.
            for (char c : bytes)
                keys.push_back(char16_t(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
        } else {
            const QString folded = text.toCaseFolded();
            keys.insert(keys.end(), folded.utf16(), folded.utf16() + folded.size());
        }
        keyOf.push_back({at, keys.size() - at});
        found.push_back({std::move(bytes), std::move(text)});
    });
    // Sorted once; the bytes break ties so the order does not depend on the
    // order of the directory.
    const auto key = [&](std::size_t i) {
        return QStringView(keys.data() + keyOf[i].at, qsizetype(keyOf[i].size));
    };
    std::vector<std::size_t> order(found.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = key(a).compare(key(b));
        return c != 0 ? c < 0 : found[a].bytes < found[b].bytes;
    });
    std::vector<FileRow> rows;
    rows.reserve(found.size());
    for (std::size_t i : order)
        rows.push_back(std::move(found[i]));
    return rows;
}

} // namespace fs
