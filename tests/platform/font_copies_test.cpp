// Which copy of a font family the program asks for when foundries install it
// in several file formats: a TrueType or OpenType one rather than Type 1.
#include "platform/FontCopies.h"
#include "support/TestSupport.h"

#include <QFont>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

const QString Type1 = QStringLiteral("Type 1");
const QString Cff = QStringLiteral("CFF");
const QString TrueType = QStringLiteral("TrueType");

} // namespace

TEST(FontCopies, TheFoundryWithOnlyTrueTypeOrOpenTypeCopiesIsChosenOverType1)
{
    const struct {
        const char* what;
        std::vector<FontCopy> copies;
        const char* foundry;
    } cases[] = {
        {"no copies", {}, ""},
        {"one foundry, OpenType", {{"urw", Cff}}, ""},
        {"OpenType and TrueType, no Type 1", {{"a", Cff}, {"b", TrueType}}, ""},
        {"Type 1 only", {{"urw", Type1}, {"adobe", Type1}}, ""},
        {"Type 1 and an OpenType foundry", {{"urw", Type1}, {"urw", Type1}, {"UKWN", Cff}}, "UKWN"},
        {"Type 1 and a TrueType foundry", {{"b&h", TrueType}, {"urw", Type1}}, "b&h"},
        {"CID Type 1 counts as Type 1", {{"adobe", QStringLiteral("CID Type 1")}, {"x", Cff}}, "x"},
        {"a foundry with both formats is no way out", {{"urw", Type1}, {"URW", Cff}}, ""},
        {"a copy without a foundry cannot be named", {{"urw", Type1}, {"", Cff}}, ""},
        {"the first of two such foundries", {{"urw", Type1}, {"b", TrueType}, {"a", Cff}}, "b"},
        {"bitmap copies are no choice", {{"misc", QStringLiteral("PCF")}, {"urw", Type1}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sfntFoundry(c.copies), QString::fromUtf8(c.foundry));
    }
}

TEST(FontCopies, InstalledFamiliesAreDrawnFromACopyThatIsNoType1File)
{
    // The about window's face is installed by the font package the program
    // depends on as Type 1 (foundry "urw") and as OpenType.
    const std::vector<FontCopy> copies = installedCopies(QStringLiteral("Z003"));
    ASSERT_FALSE(sfntFoundry(copies).isEmpty()) << "Z003 is not installed both as Type 1 and as OpenType";

    for (const QString& family : {QStringLiteral("Z003"), QStringLiteral("DejaVu Sans")}) {
        SCOPED_TRACE(family.toStdString());
        const QString asked = familyPreferringSfnt(family);
        EXPECT_EQ(testing_support::withoutFoundry(asked), family);
        EXPECT_EQ(familyPreferringSfnt(family), asked);

        QFont font(asked);
        font.setPixelSize(19);
        font.setItalic(true);
        const QFontInfo drawn(font);
        EXPECT_EQ(testing_support::withoutFoundry(drawn.family()), family);
        // The copies the face may come from: those of the foundry the font
        // database names, or, when it names none (one foundry only), all of
        // them. There is at least one, and none is a Type 1 file.
        const QString foundry = testing_support::foundryOf(drawn.family());
        int candidates = 0;
        for (const FontCopy& copy : installedCopies(family)) {
            if (foundry.isEmpty() || copy.foundry.compare(foundry, Qt::CaseInsensitive) == 0) {
                ++candidates;
                EXPECT_NE(copy.format, Type1) << "drawn from " << foundry.toStdString();
            }
        }
        EXPECT_GE(candidates, 1) << "no installed copy from " << foundry.toStdString();
        if (family == QLatin1String("Z003")) {
            EXPECT_FALSE(foundry.isEmpty()) << "the font database chose among the copies itself";
        }
    }
}

TEST(FontCopies, AFamilyThatIsNotInstalledIsAskedForAsItIs)
{
    const QString family = QStringLiteral("No Such Family 7f3a");
    EXPECT_TRUE(installedCopies(family).empty());
    EXPECT_EQ(familyPreferringSfnt(family), family);
}
