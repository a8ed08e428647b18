#pragma once
// What the scanners of AVM1 and AVM2 code share: recognising an FSCommand and listing each
// distinct one once.

#include "swf/SwfReader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace malvesta::swf {

inline constexpr std::string_view kFsCommandPrefix = "FSCommand:";

// Whether a getURL address sends an FSCommand: it begins "FSCommand:" in any letter case.
inline bool IsFsCommandUrl(std::string_view url) {
    if (url.size() < kFsCommandPrefix.size())
        return false;
    for (std::size_t i = 0; i < kFsCommandPrefix.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        char p = kFsCommandPrefix[i];
        if (p >= 'A' && p <= 'Z')
            p = static_cast<char>(p - 'A' + 'a');
        if (c != p)
            return false;
    }
    return true;
}

// The command of an FSCommand address; "FSCommand:" alone is the start of one built at run time.
inline TMovieCommand MakeCommand(std::string_view url, std::optional<std::string> args,
                                 const std::string& where) {
    TMovieCommand command;
    command.command = std::string(url.substr(kFsCommandPrefix.size()));
    command.commandComputed = command.command.empty();
    command.args = std::move(args);
    command.where = where;
    return command;
}

inline void AddCommand(std::vector<TMovieCommand>& commands, TMovieCommand command) {
    for (const TMovieCommand& c : commands)
        if (c.command == command.command && c.commandComputed == command.commandComputed &&
            c.args == command.args)
            return;
    commands.push_back(std::move(command));
}

} // namespace malvesta::swf
