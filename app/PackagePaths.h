#pragma once
// Where a published quiz keeps its files, derived from the executable's own full path.

#include <string>
#include <string_view>

namespace malvesta {

class IFileSystem;

enum class PathStyle {
    Windows, // the folder part ends at the last backslash or colon
    Posix,   // the folder part ends at the last '/'
};

struct PackagePaths {
    std::string executablePath;
    std::string executableFolder; // with its trailing separator
    std::string fileName;
    std::string packageName; // the file name less its last four characters
    std::string contentFolder;
    std::string settingsFile;
    std::string movieFile;
};

char Separator(PathStyle style);
PackagePaths DerivePackagePaths(std::string_view executablePath, PathStyle style);
// A movie played on its own, outside any package: it stands in the executable's place, its
// folder is the content folder, its name less the extension the package name, and there is no
// settings file (settingsFile is empty), so every setting keeps its value when not read.
PackagePaths LoneMoviePaths(std::string_view movieFile, PathStyle style);
// The content folder is a directory and both the settings file (when there is one) and the
// movie file exist.
bool IsPackageComplete(const PackagePaths& paths, const IFileSystem& files);

} // namespace malvesta
