/*
 * Turns an error code into an English sentence for the user. Missing-codec codes are tried first,
 * because their sentence is built around a looked-up description; the fixed codes then go through
 * a switch. A code that neither step knows gets the unknown text, so the result is never empty.
 */
#include "platform/media/ErrorTexts.h"

#include "protocol/MciErrors.h"
#include "platform/media/MissingCodecs.h"

namespace mci {

QString errorText(ErrorCode code)
{
    if (isMissingCodecCode(code)) {
        // The lookup may come back empty even for a code of this kind; a description "X" gives
        // "The codec for this file is missing: X."
        if (const auto description = missingCodec(code))
            return QStringLiteral("The codec for this file is missing: %1.").arg(*description);
        return QStringLiteral("Unknown error code");
    }
    switch (code) {
    case err::kNone:
        return QStringLiteral("The specified command was carried out.");
    case err::kInvalidDeviceId:
        return QStringLiteral("Invalid MCI device ID. Use the ID returned when opening the MCI device.");
    // MciClient also uses this code for a reply with an error code it does not accept or with
    // impossible values, such as a position past a known length.
    case err::kInternal:
        return QStringLiteral("The media host sent an answer that cannot be understood.");
    case err::kFileNotFound:
        return QStringLiteral("The specified file was not found. Make sure the path and filename are correct.");
    case err::kInvalidFile:
        return QStringLiteral("The specified file cannot be played on the specified MCI device. The file may be "
                              "corrupt, not in the correct format, or no file handler available for this format.");
    case err::kFileRead:
        return QStringLiteral("A problem occurred in reading the specified file. Make sure the file is still "
                              "present, or check your disk or network connection.");
    // By the time the client returns this it has killed the host, so the devices that were open
    // answer kDeviceLost from then on.
    case err::kHostTimeout:
        return QStringLiteral("The media host did not respond in time.");
    case err::kHostDied:
        return QStringLiteral("The media host stopped unexpectedly.");
    case err::kHostStart:
        return QStringLiteral("The media host cannot be started. Make sure sonvel-mediahost is installed.");
    // Closing a lost device succeeds without asking the host, which is why the text can advise it.
    case err::kDeviceLost:
        return QStringLiteral("The device was lost when the media host stopped. Close it and open the file again.");
    case err::kNoSoundFont:
        return QStringLiteral("There is no soundfont for MIDI playback installed (looked in /usr/share/sounds/sf2).");
    case err::kPrerollTimeout:
        return QStringLiteral("The specified file could not be prepared for playback in time. The file may be "
                              "corrupt or not in a format the media layer can read.");
    case err::kCorruptFile:
        return QStringLiteral("The specified file is damaged or incomplete and cannot be played.");
    case err::kAccessDenied:
        return QStringLiteral("Access to the specified file was denied. Make sure you are allowed to read it.");
    case err::kIsDirectory:
        return QStringLiteral("The specified name is a folder, not a file. Make sure the path and filename are correct.");
    case err::kNoFileName:
        return QStringLiteral("No file name was given. Specify the file to open.");
    case err::kRedirect:
        return QStringLiteral("The specified file only refers to media at another location, which is not opened.");
    case err::kPlaybackFailed:
        return QStringLiteral("The media device could not play the file. The sound or video output may be "
                              "unavailable, or the file may be corrupt.");
    // err::kMissingCodec has no case here: MciClient::open() exchanges it for a codec's own code
    // or kInvalidFile.
    default:
        return QStringLiteral("Unknown error code");
    }
}

} // namespace mci
