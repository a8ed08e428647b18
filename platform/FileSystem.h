#pragma once
// Files as the player sees them. Paths are 8-bit strings in the ANSI code page.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace malvesta {

// A file that could not be opened or read. what() is the user-visible message
// "Cannot open file "<expanded path>". <system's reason>".
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    virtual bool DirectoryExists(const std::string& path) const = 0;
    virtual bool FileExists(const std::string& path) const = 0;
    // Creates one folder; false when it could not be created.
    virtual bool CreateFolder(const std::string& path) = 0;
    // Reads the whole file, opened for reading with writing by others denied.
    // Throws EFOpenError.
    virtual std::string ReadFile(const std::string& path) const = 0;
    // Replaces the file's contents with exactly these bytes, or leaves the old file as it was:
    // the bytes go to a temporary file in the same folder, which is flushed and then moved
    // over the target in one step. Returns false on any failure (nothing is raised) and
    // leaves no temporary file behind.
    virtual bool WriteFileAtomic(const std::string& path, std::string_view data) = 0;
};

std::unique_ptr<IFileSystem> MakeSystemFileSystem();

} // namespace malvesta
