// Files on POSIX systems. Paths are taken as bytes.

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace malvesta {

namespace {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) noexcept : FFd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.FFd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return FFd; }
    explicit operator bool() const noexcept { return FFd >= 0; }
    void reset(int fd = -1) noexcept {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }
    // Closes now and reports whether closing worked (a delayed write error shows here).
    bool close() noexcept {
        const int fd = std::exchange(FFd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int FFd;
};

// The full path without resolving links: relative paths are taken from the current folder,
// "." and ".." are folded.
std::string ExpandFileName(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error)
        return path;
    return full.lexically_normal().string();
}

[[noreturn]] void ThrowOpenError(const std::string& path, int error) {
    throw EFOpenError("Cannot open file \"" + ExpandFileName(path) + "\". " + std::strerror(error));
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Removes the temporary file unless it was moved into place.
class TempFile {
public:
    explicit TempFile(std::string path) : FPath(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!FPath.empty())
            ::unlink(FPath.c_str());
    }
    const std::string& path() const { return FPath; }
    void Keep() { FPath.clear(); }

private:
    std::string FPath;
};

class PosixFileSystem final : public IFileSystem {
public:
    bool DirectoryExists(const std::string& path) const override {
        struct stat st {};
        return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    bool FileExists(const std::string& path) const override {
        struct stat st {};
        return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    }

    bool CreateFolder(const std::string& path) override {
        return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
    }

    std::string ReadFile(const std::string& path) const override {
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd)
            ThrowOpenError(path, errno);
        std::string data;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ThrowOpenError(path, errno);
            }
            if (n == 0)
                break;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        return data;
    }

    bool WriteFileAtomic(const std::string& path, std::string_view data) override {
        if (path.empty() || path.back() == '/')
            return false;
        struct stat target {};
        const bool exists = ::stat(path.c_str(), &target) == 0;
        if (exists && !S_ISREG(target.st_mode))
            return false; // a directory or device is never replaced
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);

        UniqueFd fd;
        std::string tempPath;
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
            tempPath = path + ".tmp" + std::to_string(random() % 1000000000);
            fd.reset(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (!fd && errno != EEXIST)
                return false;
        }
        if (!fd)
            return false;
        TempFile temp(tempPath);
        // The new contents keep the old file's permissions.
        if (exists && ::fchmod(fd.get(), target.st_mode & 07777) != 0)
            return false;
        if (!WriteAll(fd.get(), data) || ::fsync(fd.get()) != 0 || !fd.close())
            return false;
        if (::rename(temp.path().c_str(), path.c_str()) != 0)
            return false;
        temp.Keep();
        // Make the rename itself durable; the file is in place either way.
        UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir)
            ::fsync(dir.get());
        return true;
    }
};

} // namespace

std::unique_ptr<IFileSystem> MakeSystemFileSystem() {
    return std::make_unique<PosixFileSystem>();
}

} // namespace malvesta
