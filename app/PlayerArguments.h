#pragma once
// The Linux player's command line: `malvesta [OPTIONS] PATH/Quiz1.exe` (the executable itself
// need not exist) or `malvesta [OPTIONS] PATH/Quiz1` (the content folder), and --help.

#include "app/PackagePaths.h"

#include <string>
#include <string_view>
#include <vector>

namespace malvesta {

class IFileSystem;

struct PlayerArguments {
    enum class Kind { Run, Help, Error };
    Kind kind = Kind::Error;
    std::string package;        // Run: the path as given
    std::string codePage;       // --code-page NAME; empty: the user's locale decides
    bool traceCommands = false; // --trace-commands: every movie command goes to stderr
    std::string error;          // Error: what was wrong
};

// args without the program name.
PlayerArguments ParsePlayerArguments(const std::vector<std::string>& args);
std::string PlayerUsage(std::string_view program);

// The executable path that the package is found by, absolute (currentFolder is absolute): a
// content folder (an existing directory) stands for the executable beside it, "<folder>.exe".
std::string PackageExecutablePath(const std::string& argument, const std::string& currentFolder,
                                  const IFileSystem& files);

// What keeps the package from playing, one line per missing part; "" when it is complete.
std::string MissingPackageParts(const PackagePaths& paths, const IFileSystem& files);

} // namespace malvesta
