#pragma once
// The fuzz targets: each takes one input, runs a piece of the program that
// parses outside data on it and checks what must hold of the result. The
// libFuzzer programs and the corpus replay test call the same functions.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fuzz {

// Called for every broken invariant. The default prints the message and
// aborts, which is what libFuzzer needs to keep the input; the replay test
// records a test failure instead; an empty handler restores the default.
void setFailureHandler(std::function<void(const std::string&)> handler);

// Creates the offscreen application object the font metrics and widgets
// need, unless one exists already.
void ensureApplication();

// Input: a wildcard pattern, a NUL byte, a file name.
int fuzzMask(const std::uint8_t* data, std::size_t size);
// Input: two bytes of width limit, then a path in UTF-8.
int fuzzMinimizeName(const std::uint8_t* data, std::size_t size);
// Input: the text of a file-type selector's Filter.
int fuzzFilter(const std::uint8_t* data, std::size_t size);
// Input: a mount table in the format of /proc/self/mountinfo.
int fuzzMountInfo(const std::uint8_t* data, std::size_t size);
// Input: a JPEG file.
int fuzzJpeg(const std::uint8_t* data, std::size_t size);
// Input: an AVI clip.
int fuzzAviClip(const std::uint8_t* data, std::size_t size);
// Input: a script of what a media host sends (any message, any values,
// floods, datagrams that are none, a hang-up) and of the commands the
// player gives meanwhile, run through the real media client.
int fuzzMediaReplies(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name;   // also the name of its corpus folder
    int (*run)(const std::uint8_t*, std::size_t);
};

inline constexpr Target kTargets[] = {
    {"mask", fuzzMask},     {"minimize_name", fuzzMinimizeName}, {"filter", fuzzFilter},
    {"mountinfo", fuzzMountInfo}, {"jpeg", fuzzJpeg},            {"avi_clip", fuzzAviClip},
    {"media_replies", fuzzMediaReplies},
};

} // namespace fuzz
