// Files on Windows. Paths arrive as 8-bit ANSI strings and go to the wide API after
// conversion with CP_ACP.

#include "platform/FileSystem.h"

#include "platform/win32/Handle_win.h"

#include <windows.h>

#include <string>

namespace malvesta {

namespace {

using TUniqueLocal = win::TUniqueAny<HLOCAL, ::LocalFree>;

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

// The system's text for an error code, without its trailing blanks, line breaks and periods.
std::string SystemReason(DWORD error) {
    TUniqueLocal buffer;
    char* text = nullptr;
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    buffer.reset(text);
    std::string reason = n > 0 && text != nullptr ? std::string(text, n) : std::string();
    while (!reason.empty() &&
           (static_cast<unsigned char>(reason.back()) <= ' ' || reason.back() == '.'))
        reason.pop_back();
    if (reason.empty())
        reason = "System error " + std::to_string(error);
    return reason;
}

[[noreturn]] void ThrowOpenError(const std::string& path, DWORD error) {
    throw EFOpenError("Cannot open file \"" + Narrow(FullPath(Widen(path))) + "\". " +
                      SystemReason(error));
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
class TempFile {
public:
    explicit TempFile(std::wstring path) : FPath(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!FPath.empty())
            ::DeleteFileW(FPath.c_str());
    }
    const std::wstring& path() const { return FPath; }
    void Keep() { FPath.clear(); }

private:
    std::wstring FPath;
};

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

class WinFileSystem final : public IFileSystem {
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
        // Others may read too, but none may hold it open for writing.
        win::TUniqueFile file(::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                            nullptr));
        if (!file)
            ThrowOpenError(path, ::GetLastError());
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file.get(), &size))
            ThrowOpenError(path, ::GetLastError());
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
        }
        return data;
    }

    bool WriteFileAtomic(const std::string& path, std::string_view data) override {
        if (path.empty())
            return false;
        const std::wstring target = FullPath(Widen(path));
        const std::size_t slash = target.find_last_of(L"\\/");
        if (target.empty() || slash == std::wstring::npos || slash + 1 == target.size())
            return false;
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        const std::wstring folder = target.substr(0, slash + 1);

        wchar_t tempName[MAX_PATH + 16] = {};
        if (folder.size() > MAX_PATH - 14 ||
            ::GetTempFileNameW(folder.c_str(), L"mvt", 0, tempName) == 0)
            return false;
        TempFile temp(tempName); // GetTempFileNameW created it, empty
        {
            win::TUniqueFile file(::CreateFileW(tempName, GENERIC_WRITE, 0, nullptr,
                                                TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file || !WriteAll(file.get(), data) || !::FlushFileBuffers(file.get()))
                return false;
            const HANDLE h = file.release();
            if (!::CloseHandle(h))
                return false;
        }
        if (!MoveIntoPlace(temp.path(), target))
            return false;
        temp.Keep();
        return true;
    }
};

} // namespace

std::unique_ptr<IFileSystem> MakeSystemFileSystem() {
    return std::make_unique<WinFileSystem>();
}

} // namespace malvesta
