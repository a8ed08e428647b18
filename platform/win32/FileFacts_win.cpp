// Folder entries and file stamps with the ANSI Win32 calls (paths are in CP_ACP already).

#include "platform/FileFacts.h"

#include "platform/FileSystem.h"
#include "platform/win32/Handle_win.h"
#include "platform/win32/SystemError_win.h"

#include <windows.h>

namespace malvesta {

namespace {

using win::TUniqueFind;

// Whole seconds, fractions dropped: 116444736000000000 ticks give 11644473600 s and so 0, the
// start of 1970. The subtraction is signed, so earlier times come out negative.
std::int64_t UnixSeconds(const FILETIME& time) {
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // FILETIME counts 100 ns from 1601-01-01; 11644473600 s lie between that and 1970.
    return static_cast<std::int64_t>(ticks / 10000000u) - 11644473600LL;
}

} // namespace

std::optional<TFileStamp> StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    TFileStamp stamp;
    // The size arrives as two 32-bit halves; a high half of 1 with a low half of 0 is 4294967296
    // bytes.
    stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.modified = UnixSeconds(data.ftLastWriteTime);
    stamp.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return stamp;
}

// Returns bare names, files and folders alike, in the order the system lists them; a search that
// cannot start throws EFOpenError.
std::vector<std::string> ListFolder(const std::string& folder) {
    std::string pattern = folder;
    // "C:\data" becomes "C:\data\*", while an empty folder stays "*" and so lists the current
    // directory.
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA entry{};
    TUniqueFind find(::FindFirstFileA(pattern.c_str(), &entry));
    if (!find)
        throw EFOpenError("Cannot open file \"" + folder + "\". " +
                          win::SystemErrorText(::GetLastError()));
    std::vector<std::string> names;
    // FindFirstFileA has already filled the first entry, so it is handled before FindNextFileA
    // overwrites it.
    do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileA(find.get(), &entry));
    return names;
}

} // namespace malvesta
