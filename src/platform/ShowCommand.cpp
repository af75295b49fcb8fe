/*
 * Gives a fixed answer, so callers always start out Normal.
 */
#include "platform/ShowCommand.h"

ShowCommand launcherShowCommand()
{
    return ShowCommand::Normal;
}
