#pragma once
// The error codes of missing codecs: each plugin description the media host
// reports missing gets a code of its own, whose text names it.
#include "platform/media/MediaClient.h"

#include <QString>

#include <optional>

namespace mci {

// The code for a missing codec with this description (the same code for the
// same description); kInvalidFile once no code is left. A few dozen
// descriptions get codes, each cut to a line's length.
ErrorCode codeForMissingCodec(const QString& description);

// The description of a missing-codec code; nothing for a code that is not
// one, or that was never handed out.
std::optional<QString> missingCodec(ErrorCode code);
bool isMissingCodecCode(ErrorCode code);

} // namespace mci
