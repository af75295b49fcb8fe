/*
 * Picks a family name that steers font matching away from Type 1 copies when the same family is
 * also installed as TrueType or CFF. familyPreferringSfnt() lists the installed copies through
 * fontconfig, lets sfntFoundry() choose a foundry, and remembers the answer for the life of the
 * process.
 */
#include "platform/FontCopies.h"

#include <QHash>
#include <QMutex>

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace {

bool isSfnt(const QString& format)
{
    return format == QLatin1String("TrueType") || format == QLatin1String("CFF");
}

bool isType1(const QString& format)
{
    return format == QLatin1String("Type 1") || format == QLatin1String("CID Type 1");
}

// The string belongs to the pattern, so it is copied before the caller frees the font set. A
// missing value gives an empty string.
QString stringOf(FcPattern* font, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, object, 0, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

} // namespace

// Returns empty when no copy is Type 1, as there is nothing to avoid.
QString sfntFoundry(const std::vector<FontCopy>& copies)
{
    if (std::none_of(copies.begin(), copies.end(), [](const FontCopy& c) { return isType1(c.format); }))
        return {};
    for (const FontCopy& candidate : copies) {
        if (candidate.foundry.isEmpty() || !isSfnt(candidate.format))
            continue;
        // A foundry qualifies only if none of its copies has another format. With A as Type 1 and
        // CFF and B as TrueType, A fails and B is returned.
        const bool onlySfnt = std::all_of(copies.begin(), copies.end(), [&](const FontCopy& c) {
            return c.foundry.compare(candidate.foundry, Qt::CaseInsensitive) != 0 || isSfnt(c.format);
        });
        if (onlySfnt)
            return candidate.foundry;
    }
    return {};
}

std::vector<FontCopy> installedCopies(const QString& family)
{
    std::vector<FontCopy> copies;
    const QByteArray name = family.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FOUNDRY, FC_FONTFORMAT, nullptr);
    if (pattern && objects
        && FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()))) {
        if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < fonts->nfont; ++i)
                copies.push_back({stringOf(fonts->fonts[i], FC_FOUNDRY), stringOf(fonts->fonts[i], FC_FONTFORMAT)});
            FcFontSetDestroy(fonts);
        }
    }
    // Reached on every path, since either allocation may have failed alone.
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return copies;
}

QString familyPreferringSfnt(const QString& family)
{
    static QMutex mutex;
    static QHash<QString, QString> chosen;
    // Held during the fontconfig query too, so threads asking for one family at once cause a
    // single listing.
    const QMutexLocker lock(&mutex);
    const auto known = chosen.constFind(family);
    if (known != chosen.constEnd())
        return *known;
    const QString foundry = sfntFoundry(installedCopies(family));
    // Qt reads "Family [Foundry]" as a family restricted to that foundry.
    const QString name = foundry.isEmpty() ? family : family + QLatin1String(" [") + foundry + QLatin1Char(']');
    chosen.insert(family, name);
    return name;
}
