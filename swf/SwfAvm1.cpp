// FSCommands in AVM1 code. fscommand(cmd, args) compiles to getURL("FSCommand:" + cmd, args):
// either one ActionGetURL with both strings, or the two values pushed (as strings or constant
// pool entries) followed by ActionGetURL2. A short stack model over straight runs of Push
// records pairs them; any other action ends the run, and a command string whose call the model
// cannot see is reported without its arguments.

#include "swf/SwfBytes.h"
#include "swf/SwfCommands.h"
#include "swf/SwfReader.h"

#include <optional>
#include <vector>

namespace malvesta::swf {

namespace {

constexpr std::uint8_t kEnd = 0x00;
constexpr std::uint8_t kGetUrl = 0x83;
constexpr std::uint8_t kConstantPool = 0x88;
constexpr std::uint8_t kPush = 0x96;
constexpr std::uint8_t kGetUrl2 = 0x9A;

// A value on the modelled stack: a constant string, or something only known at run time.
struct TValue {
    std::optional<std::string> text;
    int occurrence = -1; // the FSCommand string occurrence it came from, if any
};

struct TOccurrence {
    std::string text;
    bool used = false;
};

} // namespace

void ScanActions(std::string_view actions, std::size_t base, const std::string& where,
                 std::vector<TMovieCommand>& commands, std::vector<std::string>& problems) {
    TSwfBytes in(actions, base);
    std::vector<std::string> pool;
    std::vector<bool> poolPushed;
    std::vector<TValue> stack;
    std::vector<TOccurrence> occurrences;
    // A pool's FSCommand strings count when no push takes them (a push's own occurrence does).
    const auto flushPool = [&]() {
        for (std::size_t i = 0; i < pool.size(); ++i)
            if (!poolPushed[i] && IsFsCommandUrl(pool[i]))
                occurrences.push_back({pool[i], false});
    };
    const auto pop = [&stack]() {
        if (stack.empty())
            return TValue{};
        TValue v = std::move(stack.back());
        stack.pop_back();
        return v;
    };
    const auto pushText = [&](std::string text) {
        TValue v;
        if (IsFsCommandUrl(text)) {
            v.occurrence = static_cast<int>(occurrences.size());
            occurrences.push_back({text, false});
        }
        v.text = std::move(text);
        stack.push_back(std::move(v));
    };
    try {
        while (!in.AtEnd()) {
            const std::size_t at = in.Where();
            const std::uint8_t code = in.U8();
            if (code == kEnd)
                break;
            std::string_view body;
            if (code >= 0x80)
                body = in.Bytes(in.U16());
            TSwfBytes record(body, at + 3);
            switch (code) {
            case kConstantPool: {
                const std::uint16_t count = record.U16();
                std::vector<std::string> entries;
                for (std::uint16_t i = 0; i < count; ++i)
                    entries.emplace_back(record.CString());
                flushPool();
                pool = std::move(entries);
                poolPushed.assign(pool.size(), false);
                stack.clear();
                break;
            }
            case kPush:
                while (!record.AtEnd()) {
                    const std::uint8_t type = record.U8();
                    static constexpr int kSizes[] = {-1, 4, 0, 0, 1, 1, 8, 4, 1, 2};
                    if (type == 0) {
                        pushText(std::string(record.CString()));
                    } else if (type == 8 || type == 9) {
                        const std::uint16_t index = type == 8 ? record.U8() : record.U16();
                        if (index < pool.size()) {
                            poolPushed[index] = true;
                            pushText(pool[index]);
                        } else {
                            stack.push_back({});
                        }
                    } else if (type < 10) {
                        record.Skip(static_cast<unsigned>(kSizes[type]));
                        stack.push_back({});
                    } else {
                        throw ESwfShort();
                    }
                }
                break;
            case kGetUrl: {
                const std::string url(record.CString());
                const std::string target(record.CString());
                if (IsFsCommandUrl(url))
                    AddCommand(commands, MakeCommand(url, target, where));
                stack.clear();
                break;
            }
            case kGetUrl2: {
                TValue target = pop();
                TValue url = pop();
                if (url.occurrence >= 0) {
                    occurrences[static_cast<std::size_t>(url.occurrence)].used = true;
                    AddCommand(commands, MakeCommand(*url.text, target.text, where));
                }
                stack.clear();
                break;
            }
            default:
                // Anything else may take or leave values: the model starts afresh.
                stack.clear();
            }
        }
    } catch (const ESwfShort&) {
        problems.push_back(where + " at byte " + std::to_string(in.Where()) +
                           ": an action record runs past the end of its code");
    }
    flushPool();
    for (const TOccurrence& o : occurrences)
        if (!o.used)
            AddCommand(commands, MakeCommand(o.text, std::nullopt, where));
}

} // namespace malvesta::swf
