#pragma once
// Where a program finds the engine's files: the page's scripts and Ruffle's web build.

#include <filesystem>
#include <string>

namespace malvesta::ruffle {

// The engine's folder for a program in programFolder: the one beside it ("engine"), or the
// installed one (../share/malvesta/engine), whichever holds the engine's files; when neither
// does, the installed one for a program in a bin folder, else the one beside it.
std::filesystem::path DefaultEngineFolder(const std::filesystem::path& programFolder);
// Whether the folder holds everything the player page needs.
bool HasEngineFiles(const std::filesystem::path& folder);
// What keeps the engine from starting from the folder: "" when it holds the engine's files,
// otherwise "the Ruffle engine's files are missing from FOLDER".
std::string EngineProblem(const std::filesystem::path& folder);

} // namespace malvesta::ruffle
