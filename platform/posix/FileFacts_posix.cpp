// Folder entries and file stamps with POSIX calls.

#include "platform/FileFacts.h"

#include "platform/FileSystem.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace malvesta {

namespace {

struct TDirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

std::optional<TFileStamp> StampOf(const std::string& path) {
    struct stat facts {};
    if (path.empty() || ::stat(path.c_str(), &facts) != 0)
        return std::nullopt;
    TFileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(facts.st_size);
    stamp.modified = static_cast<std::int64_t>(facts.st_mtime);
    stamp.directory = S_ISDIR(facts.st_mode);
    return stamp;
}

std::vector<std::string> ListFolder(const std::string& folder) {
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        throw EFOpenError("Cannot open file \"" + folder + "\". " + std::strerror(errno));
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

} // namespace malvesta
