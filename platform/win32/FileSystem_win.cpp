// Files on Windows. Paths arrive as 8-bit ANSI strings and go to the wide API after
// conversion with CP_ACP.

#include "platform/FileSystem.h"

#include "platform/win32/Handle_win.h"
#include "platform/win32/SystemError_win.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

namespace malvesta {

namespace {

using win::TUniqueFind;

std::wstring Widen(const std::string& text) {
    if (text.empty())
        return {};
    const int n = static_cast<int>(text.size());
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), n, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), n, out.data(), size);
    return out;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty())
        return {};
    const int n = static_cast<int>(text.size());
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), n, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring FullPath(const std::wstring& path) {
    if (path.empty())
        return path;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return path;
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
}

std::string SystemReason(DWORD error) {
    return win::SystemErrorText(error);
}

[[noreturn]] void ThrowOpenError(const std::string& path, const std::string& reason) {
    throw EFOpenError("Cannot open file \"" + Narrow(FullPath(Widen(path))) + "\". " + reason);
}

[[noreturn]] void ThrowOpenError(const std::string& path, DWORD error) {
    ThrowOpenError(path, SystemReason(error));
}

DWORD Attributes(const std::string& path) {
    if (path.empty())
        return INVALID_FILE_ATTRIBUTES;
    return ::GetFileAttributesW(Widen(path).c_str());
}

bool WriteAll(HANDLE file, std::string_view data) {
    while (!data.empty()) {
        const DWORD chunk = data.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(data.size());
        DWORD written = 0;
        if (!::WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0)
            return false;
        data.remove_prefix(written);
    }
    return true;
}

// Deletes the temporary file unless it was moved into place.
class TTempFile {
public:
    explicit TTempFile(std::wstring path) : FPath(std::move(path)) {}
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    ~TTempFile() {
        if (!FPath.empty())
            ::DeleteFileW(FPath.c_str());
    }
    const std::wstring& path() const { return FPath; }
    void Keep() { FPath.clear(); }

private:
    std::wstring FPath;
};

constexpr const wchar_t* kExtendedPrefix = L"\\\\?\\";

// A full path that the wide API takes whatever its length: past MAX_PATH it gets the "\\?\"
// form (a UNC path "\\?\UNC\server\share\..."), which the system does not normalise further.
std::wstring LongPath(const std::wstring& full) {
    if (full.size() < MAX_PATH || full.starts_with(kExtendedPrefix))
        return full;
    if (full.starts_with(L"\\\\"))
        return std::wstring(kExtendedPrefix) + L"UNC\\" + full.substr(2);
    return kExtendedPrefix + full;
}

// The file a symbolic link (or another name-surrogate reparse point) finally names, as the
// system resolves it; false when the link leads nowhere.
bool FollowLink(const std::wstring& link, std::wstring& target) {
    win::TUniqueFile handle(::CreateFileW(
        LongPath(link).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle)
        return false;
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(handle.get(), final.data(),
                                                    static_cast<DWORD>(final.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return false;
        if (n < final.size()) {
            final.resize(n);
            break;
        }
        final.resize(n);
    }
    // "\\?\C:\..." or "\\?\UNC\server\share\...": back to the plain form, which LongPath
    // extends again when it has to.
    if (final.starts_with(L"\\\\?\\UNC\\"))
        final = L"\\\\" + final.substr(8);
    else if (final.starts_with(kExtendedPrefix))
        final = final.substr(4);
    target = final;
    return true;
}

std::string NarrowAscii(const wchar_t* name) {
    std::string out;
    for (; *name; ++name) {
        if (*name >= 0x80)
            return {};
        out += static_cast<char>(*name);
    }
    return out;
}

// Deletes what earlier saves into this folder left behind: files of the temporary names'
// exact pattern, older than kSaveTempMaxAge. Nothing else is touched, nor a link or folder
// of that name.
void RemoveLeftovers(const std::wstring& folder) {
    const std::wstring pattern =
        LongPath(folder + std::wstring(kSaveTempPrefix.begin(), kSaveTempPrefix.end()) + L"*");
    WIN32_FIND_DATAW found{};
    TUniqueFind find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                        FindExSearchNameMatch, nullptr, 0));
    if (!find)
        return;
    FILETIME nowTime{};
    ::GetSystemTimeAsFileTime(&nowTime);
    const auto ticks = [](const FILETIME& t) {
        return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
    };
    // FILETIME counts 100 ns ticks.
    const std::uint64_t maxAge =
        std::uint64_t{10'000'000} *
        static_cast<std::uint64_t>(std::chrono::seconds(kSaveTempMaxAge).count());
    const std::uint64_t now = ticks(nowTime);
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                0 ||
            !IsSaveTempName(NarrowAscii(found.cFileName)))
            continue;
        const std::uint64_t modified = ticks(found.ftLastWriteTime);
        if (now > modified && now - modified > maxAge)
            ::DeleteFileW(LongPath(folder + found.cFileName).c_str());
    } while (::FindNextFileW(find.get(), &found));
}

std::wstring RandomTempName(std::mt19937_64& random) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::wstring name(kSaveTempPrefix.begin(), kSaveTempPrefix.end());
    std::uint64_t bits = random();
    for (std::size_t i = 0; i < kSaveTempRandomLength; ++i) {
        name += kDigits[bits % 36];
        bits /= 36;
    }
    name.append(kSaveTempSuffix.begin(), kSaveTempSuffix.end());
    return name;
}

bool IsTransient(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Whether another program holds the target open in a way that forbids replacing it.
bool CanReplace(const std::wstring& target, DWORD& error) {
    win::TUniqueFile probe(::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe) {
        error = ::GetLastError();
        return false;
    }
    return true;
}

// Whether the user may write the existing file itself: not read-only, and its security lets
// this user open it for writing (sharing aside: a file held open by another program is
// MoveIntoPlace's business).
bool MayWrite(const std::wstring& target, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;
    win::TUniqueFile probe(::CreateFileW(target.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe || ::GetLastError() != ERROR_ACCESS_DENIED;
}

// Moves the finished temporary file over the target in one step. ReplaceFileW keeps the
// target's attributes and security; a target that does not exist yet gets a plain move.
bool MoveIntoPlace(const std::wstring& temp, const std::wstring& target) {
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0)
            ::Sleep(40);
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        DWORD error = 0;
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            // Ask first whether the target may be replaced now: a failing ReplaceFileW can leave
            // scratch files of its own in the folder (Wine does).
            if (!CanReplace(target, error)) {
                if (!IsTransient(error))
                    return false;
                continue;
            }
            if (::ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
                return true;
            error = ::GetLastError();
            // The target is gone and the new file kept its temporary name: finish with a move.
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
                ::MoveFileExW(temp.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return true;
        } else {
            if (::MoveFileExW(temp.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return true;
            error = ::GetLastError();
        }
        if (!IsTransient(error))
            return false;
    }
    return false;
}

class TWinFileSystem final : public IFileSystem {
public:
    bool DirectoryExists(const std::string& path) const override {
        const DWORD a = Attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    bool FileExists(const std::string& path) const override {
        const DWORD a = Attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    bool CreateFolder(const std::string& path) override {
        return !path.empty() && ::CreateDirectoryW(Widen(path).c_str(), nullptr) != 0;
    }

    std::string ReadFile(const std::string& path) const override {
        // Others may read too, but none may hold it open for writing. Opening a pipe or a
        // device does not wait; reading one could, so only a file on disk is read.
        win::TUniqueFile file(::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                            nullptr));
        if (!file)
            ThrowOpenError(path, ::GetLastError());
        if (::GetFileType(file.get()) != FILE_TYPE_DISK)
            ThrowOpenError(path, kNotRegularFileReason);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(file.get(), &info))
            ThrowOpenError(path, ::GetLastError());
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            ThrowOpenError(path, kNotRegularFileReason);
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file.get(), &size))
            ThrowOpenError(path, ::GetLastError());
        if (size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > kMaxReadFileSize)
            ThrowOpenError(path, kFileTooLargeReason);
        std::string data;
        data.reserve(static_cast<std::size_t>(size.QuadPart));
        char buffer[65536];
        for (;;) {
            DWORD n = 0;
            if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
                ThrowOpenError(path, ::GetLastError());
            if (n == 0)
                break;
            data.append(buffer, n);
            if (data.size() > kMaxReadFileSize) // it grew while being read
                ThrowOpenError(path, kFileTooLargeReason);
        }
        return data;
    }

    bool WriteFileAtomic(const std::string& path, std::string_view data) override {
        if (path.empty())
            return false;
        std::wstring target = FullPath(Widen(path));
        DWORD attributes = ::GetFileAttributesW(LongPath(target).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            // A link is saved through: the file it names is replaced, in its own folder. The
            // system's final path finds it whatever kind of link it is (under Wine a Unix
            // symbolic link looks like a plain file); a link that leads nowhere is refused.
            std::wstring final;
            if (FollowLink(target, final)) {
                target = final;
                attributes = ::GetFileAttributesW(LongPath(target).c_str());
            } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                return false;
            }
        }
        const std::size_t slash = target.find_last_of(L"\\/");
        if (target.empty() || slash == std::wstring::npos || slash + 1 == target.size())
            return false;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        const std::wstring longTarget = LongPath(target);
        // Replacing needs only the folder's rights; writing the file needs the file's own. A
        // read-only file, or one this user may not write, stays as it is.
        if (attributes != INVALID_FILE_ATTRIBUTES && !MayWrite(longTarget, attributes))
            return false;
        const std::wstring folder = target.substr(0, slash + 1);
        RemoveLeftovers(folder);

        std::random_device seed;
        std::mt19937_64 random((std::uint64_t{seed()} << 32) ^ seed());
        win::TUniqueFile file;
        std::wstring tempPath;
        for (int attempt = 0; attempt < 16 && !file; ++attempt) {
            tempPath = LongPath(folder + RandomTempName(random));
            file.reset(::CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file && ::GetLastError() != ERROR_FILE_EXISTS)
                return false;
        }
        if (!file)
            return false;
        TTempFile temp(tempPath);
        if (!WriteAll(file.get(), data) || !::FlushFileBuffers(file.get()))
            return false;
        if (!::CloseHandle(file.release()))
            return false;
        if (!MoveIntoPlace(temp.path(), longTarget))
            return false;
        temp.Keep();
        return true;
    }
};

} // namespace

std::unique_ptr<IFileSystem> MakeSystemFileSystem() {
    return std::make_unique<TWinFileSystem>();
}

} // namespace malvesta
