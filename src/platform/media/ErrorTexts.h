#pragma once
// The English text of a media error code, or "Unknown error code" for a code
// without text.
#include "platform/media/MediaClient.h"

#include <QString>

namespace mci {

QString errorText(ErrorCode code);

} // namespace mci
