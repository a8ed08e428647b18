#pragma once
// The stage size an SWF movie declares: the frame rectangle that opens the movie's body.

#include "platform/Window.h"

#include <optional>
#include <string_view>

namespace malvesta {

// Bytes of an SWF file's header before its body: signature, version, file length.
constexpr std::size_t kSwfHeaderSize = 8;

// The stage size in whole pixels from the start of an SWF movie's body (the bytes after its
// 8-byte header, decompressed); nothing when the bytes end inside the rectangle or the size is
// not positive.
std::optional<Size> SwfStageSize(std::string_view body);

} // namespace malvesta
