#include "platform/media/MissingCodecs.h"

#include "protocol/MciErrors.h"

#include <vector>

namespace mci {

namespace {

std::vector<QString>& descriptions()
{
    static std::vector<QString> list;
    return list;
}

// The host names plugins ("MPEG-4 AAC decoder"); a few dozen of them is
// more than a player meets, and a name is a line of an error box. Past these
// the registry would only keep what a broken host made up.
constexpr std::size_t kMaxDescriptions = 64;
constexpr qsizetype kMaxDescriptionLength = 200;

} // namespace

ErrorCode codeForMissingCodec(const QString& reported)
{
    QString description = reported;
    if (description.size() > kMaxDescriptionLength) {
        description.truncate(kMaxDescriptionLength);
        description += QChar(0x2026);
    }
    auto& list = descriptions();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == description)
            return err::kMissingCodecBase + ErrorCode(i);
    if (list.size() >= kMaxDescriptions || err::kMissingCodecBase + list.size() >= err::kMissingCodecLimit)
        return err::kInvalidFile;
    list.push_back(description);
    return err::kMissingCodecBase + ErrorCode(list.size() - 1);
}

bool isMissingCodecCode(ErrorCode code)
{
    return code >= err::kMissingCodecBase && code < err::kMissingCodecLimit;
}

std::optional<QString> missingCodec(ErrorCode code)
{
    if (!isMissingCodecCode(code))
        return std::nullopt;
    const auto& list = descriptions();
    const std::size_t index = code - err::kMissingCodecBase;
    if (index < list.size())
        return list[index];
    return std::nullopt;
}

} // namespace mci
