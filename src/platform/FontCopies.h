#pragma once
// Of the copies of one font family that different foundries install, the one
// to ask the toolkit for. Its font database takes whichever copy fontconfig
// listed first, which may be a Type 1 file; FreeType parses a Type 1 font's
// whole (encrypted) program when it opens it: 1.2 to 1.9 ms for the about
// window's face, against 0.1 to 0.3 ms for the same face stored as OpenType.
#include <QString>

#include <vector>

struct FontCopy {
    QString foundry;
    QString format; // fontconfig's name of the file format: "TrueType", "CFF", "Type 1", ...
};

// The foundry whose every copy of the family is TrueType or OpenType, the first
// such in `copies`, when the family also has a Type 1 copy; otherwise empty.
QString sfntFoundry(const std::vector<FontCopy>& copies);

// The copies of `family` that fontconfig lists.
std::vector<FontCopy> installedCopies(const QString& family);

// "Family [Foundry]", the toolkit's way of naming one foundry's copy, when
// sfntFoundry() of the installed copies chooses one; otherwise `family`.
// Each family is looked up once.
QString familyPreferringSfnt(const QString& family);
