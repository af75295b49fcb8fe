// The fuzz targets' corpora as ordinary tests: every committed input goes
// through the same function and checks as under libFuzzer, and a broken
// check is a test failure naming the input.
#include "fuzz/Targets.h"
#include "platform/filesystem/MountTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <ostream>
#include <string>

namespace fuzz {
void PrintTo(const Target& target, std::ostream* os)
{
    *os << target.name;
}
} // namespace fuzz

namespace {

class FuzzCorpus : public ::testing::TestWithParam<fuzz::Target> {
protected:
    void SetUp() override
    {
        fuzz::setFailureHandler([this](const std::string& message) {
            ADD_FAILURE() << m_input.toStdString() << ": " << message;
        });
    }
    void TearDown() override { fuzz::setFailureHandler(nullptr); }

    QString m_input;
};

TEST_P(FuzzCorpus, EveryInputKeepsTheTargetsInvariants)
{
    const fuzz::Target target = GetParam();
    const QDir corpus(QStringLiteral(SONVEL_FUZZ_CORPUS_DIR "/") + QString::fromLatin1(target.name));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no corpus in " << corpus.path().toStdString();
    for (const QString& name : files) {
        m_input = corpus.filePath(name);
        QFile f(m_input);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << m_input.toStdString();
        const QByteArray data = f.readAll();
        target.run(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(fuzz::kTargets),
                         [](const ::testing::TestParamInfo<fuzz::Target>& info) {
                             return std::string(info.param.name);
                         });

// What the fuzzers found, pinned down with the exact answers.
TEST(FuzzFindings, AMountTableWhoseFirstLineIsBrokenStillReadsItsGoodLines)
{
    // libmount used to take the format from the first line and then read
    // every line as fstab: "a" became a mount point and "/" none.
    const std::vector<fs::MountEntry> entries = fs::parseMountInfo(
        "not a mount line\n"
        "28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
        "29 28 8:3 / relative rw - ext4 /dev/sda3 rw\n"
        "30 28 8:4 below /mnt/bind rw - ext4 /dev/sda4 rw\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mountPoint, "/");
    EXPECT_EQ(entries[0].fsType, "ext4");
    EXPECT_EQ(entries[0].source, "/dev/sda2");
    EXPECT_EQ(entries[0].major, 8u);
    EXPECT_EQ(entries[0].minor, 2u);
}

} // namespace
