#pragma once
// What malvesta-tool asks of the file system beyond IFileSystem: the entries of a folder and a
// file's size and modification time. Paths are 8-bit strings in the ANSI code page.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace malvesta {

struct TFileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0; // seconds since 1970-01-01 00:00 UTC
    bool directory = false;
};

// Size, modification time and kind of a file or folder; nullopt when it does not exist or
// cannot be asked.
std::optional<TFileStamp> StampOf(const std::string& path);

// The names of a folder's entries (without "." and ".."), in no particular order. Throws
// EFOpenError ("Cannot open file "<path>". <reason>") when the folder cannot be read.
std::vector<std::string> ListFolder(const std::string& folder);

} // namespace malvesta
