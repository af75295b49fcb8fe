#pragma once
// The peer of selection-to-playing: a bare playbin in this process, set to
// PLAYING on a file, with the same sink as our media host gets.
#include <string>

namespace bench {

class SinkPipe;

void initPlaybinPeer();
// Milliseconds from creating the playbin to the first byte out of the pipe;
// negative when the pipeline fails or nothing comes within five seconds.
// With `reuse`, one playbin made at the first call serves every call (set to
// NULL in between, as a player that keeps its pipeline does); the time then
// runs from setting its file. With `picture` the pipe gets the pictures and
// the sound goes to "fakesink sync=true"; else the other way round.
double playbinFirstBuffer(const std::string& file, SinkPipe& pipe, const std::string& soundFont,
                          bool reuse = false, bool picture = false);

} // namespace bench
