#include "flash/ruffle/EngineFiles.h"

#include <system_error>

namespace malvesta::ruffle {
namespace fs = std::filesystem;

fs::path DefaultEngineFolder(const fs::path& programFolder) {
    const fs::path beside = programFolder / "engine";
    const fs::path installed = programFolder.parent_path() / "share" / "malvesta" / "engine";
    if (HasEngineFiles(beside))
        return beside;
    // Neither: an installed program (in a bin folder) missed the installed engine, a program in
    // a build tree the one beside it.
    if (HasEngineFiles(installed) || programFolder.filename() == "bin")
        return installed;
    return beside;
}

bool HasEngineFiles(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || !fs::is_regular_file(folder / "player.js", ec) ||
        !fs::is_regular_file(folder / "ruffle" / "ruffle.js", ec))
        return false;
    for (const auto& entry : fs::directory_iterator(folder / "ruffle", ec))
        if (entry.path().extension() == ".wasm" && entry.is_regular_file(ec))
            return true;
    return false;
}

std::string EngineProblem(const fs::path& folder) {
    if (HasEngineFiles(folder))
        return {};
    return "the Ruffle engine's files are missing from " + folder.string();
}

} // namespace malvesta::ruffle
