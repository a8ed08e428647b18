#pragma once
// Reads Flash movies (SWF) as far as a publisher needs to check them before shipping: the
// header, the compression (FWS plain, CWS zlib, ZWS LZMA), the frame and file facts, and the
// FSCommands the movie's scripts can send. Lengths found in a movie are never trusted: every
// read is checked against the bytes there are.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace malvesta::swf {

enum class TMovieFault { None, NotAMovie, CutOff, BadStream };

struct TMovieCheck {
    TMovieFault fault = TMovieFault::None;
    std::uint64_t have = 0; // bytes of the movie there are (after decompression)
    std::uint64_t want = 0; // bytes its header says it has
    std::string message;    // the precise cause, e.g. "cut off at byte N", "unknown signature"
};

// Checks a movie file's bytes: signature FWS / CWS (zlib) / ZWS (LZMA), the header's file
// length against the real (uncompressed) size, and for compressed movies whether the stream
// ends early or is damaged. A movie longer than its header says is no fault (the player reads
// the header's length); `have` then exceeds `want`.
TMovieCheck CheckMovie(std::string_view fileBytes);

// The movie's bytes as the player reads them: the 8-byte header followed by the decompressed
// rest, at most the header's file length. Empty unless the check found no fault.
struct TMovieBytes {
    TMovieCheck check;
    std::string bytes;
};
TMovieBytes DecompressMovie(std::string_view fileBytes);

} // namespace malvesta::swf
