#include "app/PlayerArguments.h"

#include "platform/FileSystem.h"

#include <vector>

namespace malvesta {

PlayerArguments ParsePlayerArguments(const std::vector<std::string>& args) {
    PlayerArguments result;
    std::vector<std::string> packages;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            packages.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            result.kind = PlayerArguments::Kind::Help;
            return result;
        } else if (arg == "--trace-commands") {
            result.traceCommands = true;
        } else if (arg == "--code-page" || arg.starts_with("--code-page=")) {
            if (arg == "--code-page" && i + 1 >= args.size()) {
                result.error = "--code-page needs a name";
                return result;
            }
            result.codePage = arg == "--code-page" ? args[++i] : arg.substr(12);
        } else {
            result.error = "unknown option " + arg;
            return result;
        }
    }
    if (packages.size() != 1 || packages[0].empty()) {
        result.error = packages.empty() ? "no quiz package given" : "give exactly one quiz package";
        return result;
    }
    result.kind = PlayerArguments::Kind::Run;
    result.package = packages[0];
    return result;
}

std::string PlayerUsage(std::string_view program) {
    const std::string p(program);
    return "Usage: " + p + " [OPTIONS] PATH/QUIZ.exe\n" + "       " + p +
           " [OPTIONS] PATH/QUIZ\n"
           "Plays a published quiz: the movie PATH/QUIZ/QUIZ.swf with the settings\n"
           "PATH/QUIZ/standalone.xml, found from the quiz's executable path as its own\n"
           "player would (the executable file itself need not exist) or from its content\n"
           "folder.\n\n"
           "  --code-page NAME  the 8-bit code page of the quiz's texts (an iconv name or a\n"
           "                    Windows code page number); by default the Windows code\n"
           "                    page of the user's locale, 1252 for C and en_US\n"
           "  --trace-commands  print every command the movie sends, with its arguments,\n"
           "                    to standard error as it arrives\n"
           "  -h, --help        show this help and exit\n";
}

namespace {

// "/a/./b//c/../d" -> "/a/b/d": the path the system would report for the same file, spelt
// without dot segments or doubled separators (a trailing separator is kept).
std::string NormalizePosixPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& part : parts)
        out += "/" + part;
    if (out.empty() || (path.back() == '/' && !parts.empty()))
        out += "/";
    return out;
}

} // namespace

std::string PackageExecutablePath(const std::string& argument, const std::string& currentFolder,
                                  const IFileSystem& files) {
    std::string path = argument;
    if (path.empty() || path[0] != '/')
        path = currentFolder + "/" + path;
    std::string absolute = NormalizePosixPath(path);
    if (files.DirectoryExists(absolute)) {
        while (absolute.size() > 1 && absolute.back() == '/')
            absolute.pop_back();
        return absolute + ".exe";
    }
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    return absolute;
}

std::string MissingPackageParts(const PackagePaths& paths, const IFileSystem& files) {
    if (!files.DirectoryExists(paths.contentFolder))
        return "the quiz folder " + paths.contentFolder + " does not exist\n";
    std::string missing;
    if (!files.FileExists(paths.settingsFile))
        missing += "the settings file " + paths.settingsFile + " does not exist\n";
    if (!files.FileExists(paths.movieFile))
        missing += "the movie " + paths.movieFile + " does not exist\n";
    return missing;
}

} // namespace malvesta
