#pragma once
// The rows of a file list: the entries of a directory that match a mask of
// ";"-separated wildcard pieces, directories as "[name]", in alphabetical order
// without regard to letter case.
#include <QByteArray>
#include <QString>

#include <vector>

namespace fs {

struct FileRow {
    QByteArray bytes;   // the row as on disk: "name" or "[name]"
    QString text;       // shown form; lossy where the name is not UTF-8
};

// The mask's pieces, split at every ";" and taken unchanged; a ";" at the end
// leaves an empty last piece.
std::vector<QByteArray> maskPieces(const QString& mask);

// Searches `directory` with the attribute bits `attributes` (FileAttr). With
// `listAll` every entry returned is a row; without it only entries carrying
// one of the asked-for attributes. Volume labels are never rows. Throws
// EInOutError when the directory cannot be read.
std::vector<FileRow> readFileRows(const QByteArray& directory, const QString& mask,
                                  int attributes, bool listAll);

} // namespace fs
