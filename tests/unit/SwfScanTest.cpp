// The FSCommand scanners over small hand-built AVM1 action blocks and ABC files.

#include "swf/SwfReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace malvesta::swf {
namespace {

// Low byte first, so 46 becomes 2E 00. Both AVM1 record lengths and the ABC version fields use
// this.
std::string U16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
// The terminator is added as a counted character because appending the literal "\0" would add
// nothing.
std::string Z(const std::string& text) {
    return text + std::string(1, '\0');
}
// Action codes from 0x80 up carry a 16-bit body length. Lower codes are a bare byte, which is why
// kGetVariable and kAdd do not go through here.
std::string Record(unsigned code, const std::string& body) {
    return std::string(1, static_cast<char>(code)) + U16(static_cast<unsigned>(body.size())) + body;
}
// In an FSCommand the text after the colon of the URL is the command, and the target string holds
// its arguments.
std::string GetUrl(const std::string& url, const std::string& target) {
    return Record(0x83, Z(url) + Z(target));
}
// The zero byte before each text is the push type for a string. The last text ends up on top of
// the stack, so an address must come before its target.
std::string PushStrings(const std::vector<std::string>& texts) {
    std::string body;
    for (const std::string& t : texts)
        body += '\0' + Z(t);
    return Record(0x96, body);
}
// Entries are numbered from 0. A push refers to them with type 8 and a one-byte index, or type 9
// and a two-byte index.
std::string Pool(const std::vector<std::string>& texts) {
    std::string body = U16(static_cast<unsigned>(texts.size()));
    for (const std::string& t : texts)
        body += Z(t);
    return Record(0x88, body);
}
const std::string kGetUrl2 = Record(0x9A, std::string(1, '\0'));
const std::string kGetVariable = "\x1c";
const std::string kAdd = "\x21";

// "command|args" per command found ("?" for what is computed), and the number of problems.
struct Found {
    std::vector<std::string> commands;
    std::size_t problems = 0;
};

// Empty arguments and unknown arguments look different: "quit|" against "quit|?".
std::string Show(const TMovieCommand& c) {
    return (c.commandComputed ? "?" : c.command) + "|" + c.args.value_or("?");
}

// Problems are reduced to a count, so their wording can change without touching the tables.
Found ScanAvm1(const std::string& actions) {
    std::vector<TMovieCommand> commands;
    std::vector<std::string> problems;
    ScanActions(actions, 0, "DoAction", commands, problems);
    Found found;
    for (const TMovieCommand& c : commands)
        found.commands.push_back(Show(c));
    found.problems = problems.size();
    return found;
}

struct Avm1Case {
    const char* name;
    std::string actions;
    std::vector<std::string> commands;
    std::size_t problems = 0;
};

TEST(SwfScanTest, Avm1Commands) {
    // An unknown part makes the whole string unknown: "x=" plus a variable shows as "?". When the
    // command itself is computed, the arguments show as "?" too, even though "a" was pushed as a
    // constant. The oversized record claims 64 bytes where 14 follow, which costs one problem but
    // keeps the command found before it.
    const Avm1Case cases[] = {
        {"getURL with both strings", GetUrl("FSCommand:save", "abc"), {"save|abc"}},
        {"pushes then getURL2",
         PushStrings({"FSCommand:action", "0:a.swf"}) + kGetUrl2,
         {"action|0:a.swf"}},
        {"two pushes then getURL2",
         PushStrings({"FSCommand:action"}) + PushStrings({"3"}) + kGetUrl2,
         {"action|3"}},
        {"constant pool entries pushed",
         Pool({"x", "FSCommand:save", "done"}) + Record(0x96, "\x08\x01\x08\x02") + kGetUrl2,
         {"save|done"}},
        {"a 16-bit pool index",
         Pool({"FSCommand:quit", "true"}) +
             Record(0x96, std::string("\x09\x00\x00\x09\x01\x00", 6)) + kGetUrl2,
         {"quit|true"}},
        {"arguments built at run time",
         PushStrings({"FSCommand:save", "x=", "v"}) + kGetVariable + kAdd + kGetUrl2,
         {"save|?"}},
        {"a command built at run time",
         PushStrings({"FSCommand:", "cmd"}) + kGetVariable + kAdd + PushStrings({"a"}) + kGetUrl2,
         {"?|?"}},
        {"any letter case", GetUrl("fscommand:fullscreen", "true"), {"fullscreen|true"}},
        {"a web address is no command", GetUrl("http://x.test/", "_blank"), {}},
        {"a pool entry never pushed", Pool({"FSCommand:exec", "calc"}), {"exec|?"}},
        {"the same command twice is listed once",
         GetUrl("FSCommand:save", "a") + GetUrl("FSCommand:save", "a"),
         {"save|a"}},
        {"a non-string push is no address",
         Record(0x96, std::string("\x07\x01\x00\x00\x00", 5)) + PushStrings({"x"}) + kGetUrl2,
         {}},
        {"scanning stops at the end action",
         std::string(1, '\0') + GetUrl("FSCommand:quit", ""),
         {}},
        {"a record longer than the block keeps what came before",
         GetUrl("FSCommand:save", "a") + std::string("\x83\x40\x00", 3) + "FSCommand:quit",
         {"save|a"},
         1},
        {"an unterminated string", Record(0x83, "FSCommand:save"), {}, 1},
    };
    for (const Avm1Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Found found = ScanAvm1(c.actions);
        EXPECT_EQ(found.commands, c.commands);
        EXPECT_EQ(found.problems, c.problems);
    }
}

// A minimal ABC file: the strings, one package namespace "flash.system", the multinames
// "fscommand" (1) and "trace" (2), one method whose body is `code`, and one script.
std::string Abc(const std::string& code, bool methodNamedFsCommand = false) {
    // Pool index 0 is reserved in ABC, so "flash.system" is 1 and "save" is 4. The multinames
    // below and the PushString constants rely on this order; add new strings at the end.
    const std::vector<std::string> strings = {"flash.system", "fscommand", "trace", "save", "x",
                                              "quit",         "action",    "3",     "a",    "b"};
    std::string abc = U16(16) + U16(46);
    abc += std::string(3, '\0'); // no ints, uints, doubles
    // The stored count is one more than the number of entries, here 11 for 10 strings. The
    // namespace and multiname counts below follow the same rule.
    abc += static_cast<char>(strings.size() + 1);
    for (const std::string& s : strings)
        abc += static_cast<char>(s.size()) + s;
    abc += "\x02\x16\x01";                 // namespaces: package "flash.system"
    abc += std::string("\x00", 1);         // no namespace sets
    abc += "\x03\x07\x01\x02\x07\x01\x03"; // multinames: QName(ns 1, "fscommand"), ("trace")
    // One method: no parameters, any return type, named "fscommand" when asked, no flags.
    abc += std::string("\x01\x00\x00", 3) + (methodNamedFsCommand ? "\x02" : std::string(1, '\0')) +
           std::string(1, '\0');
    abc += std::string("\x00\x00", 2);                 // no metadata, no classes
    abc += std::string("\x01\x00\x00", 3);             // one script: method 0, no traits
    // Two locals are declared, registers 0 and 1, so kGetLocal1 reads a valid register.
    abc += std::string("\x01\x00\x04\x02\x00\x01", 6); // one body: method 0, stack, locals, scopes
    // The length is written as one byte, but the format uses its top bit to continue into another,
    // so the code must stay under 128 bytes. The string lengths above have the same limit.
    abc += static_cast<char>(code.size()) + code;
    abc += std::string("\x00\x00", 2); // no exceptions, no traits
    return abc;
}

// Instructions.
const std::string kFindFs = "\x5d\x01";
std::string PushString(int index) {
    return std::string("\x2c", 1) + static_cast<char>(index);
}
// Each number is a position in the string list of Abc, counted from 1.
const std::string kSave = PushString(4), kX = PushString(5), kQuit = PushString(6),
                  kAction = PushString(7), kThree = PushString(8), kA = PushString(9),
                  kB = PushString(10);
// The receiver goes on the stack first, then the arguments in order. Multiname 1 is "fscommand"
// and 2 is "trace".
std::string CallPropVoid(int multiname, int args) {
    return std::string("\x4f", 1) + static_cast<char>(multiname) + static_cast<char>(args);
}
const std::string kGetLocal1 = "\xd1";
const std::string kReturn = "\x47";
// Offsets are 24 bits, low byte first, counted from the end of the branch instruction. A string
// push takes 2 bytes and a jump 4, so 6 skips kA and kJump2 to land on kB, and 2 skips kB.
const std::string kIfTrue6(std::string("\x11\x06\x00\x00", 4)), kJump2("\x10\x02\x00\x00", 4);

struct AbcCase {
    const char* name;
    std::string abc;
    std::vector<std::string> commands;
    std::size_t problems = 0;
};

TEST(SwfScanTest, Avm2Commands) {
    // Where branches meet, a value stays known only if both sides agree: "a" and "b" merge to "?",
    // while "a" and "a" stay "a". The wrapper reads variables like the earlier rows but reports
    // nothing, because its method is itself named fscommand. The cut file keeps 60 bytes and so
    // lacks its last string, as the header and string table fill 62.
    const AbcCase cases[] = {
        {"two constant strings",
         Abc(kFindFs + kSave + kX + CallPropVoid(1, 2) + kReturn),
         {"save|x"}},
        {"the command alone has empty arguments",
         Abc(kFindFs + kQuit + CallPropVoid(1, 1) + kReturn),
         {"quit|"}},
        {"a command from a variable", Abc(kFindFs + kGetLocal1 + kX + CallPropVoid(1, 2)), {"?|?"}},
        {"arguments from a variable",
         Abc(kFindFs + kSave + kGetLocal1 + CallPropVoid(1, 2)),
         {"save|?"}},
        {"through getlex and call",
         Abc("\x60\x01\x20" + kAction + kThree + std::string("\x41\x02", 2) + "\x29" + kReturn),
         {"action|3"}},
        {"another function is no command", Abc(kFindFs + kSave + kX + CallPropVoid(2, 2)), {}},
        // if (v) a else b: the two branches meet with different strings.
        {"branches with different arguments",
         Abc(kFindFs + kSave + kGetLocal1 + kIfTrue6 + kA + kJump2 + kB + CallPropVoid(1, 2)),
         {"save|?"}},
        {"branches with the same arguments",
         Abc(kFindFs + kSave + kGetLocal1 + kIfTrue6 + kA + kJump2 + kA + CallPropVoid(1, 2)),
         {"save|a"}},
        {"a wrapper named fscommand passes its parameters on",
         Abc(kFindFs + kGetLocal1 + kGetLocal1 + CallPropVoid(1, 2), true),
         {}},
        {"an unknown instruction", Abc(kFindFs + kSave + kX + "\xff" + CallPropVoid(1, 2)), {}, 1},
        {"a body that runs past the end", Abc(kFindFs + kSave).substr(0, 60), {}, 1},
    };
    for (const AbcCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh lists for each case keep commands and problems from carrying over into the next
        // one's counts.
        std::vector<TMovieCommand> commands;
        std::vector<std::string> problems;
        ScanAbc(c.abc, 0, commands, problems);
        std::vector<std::string> shown;
        for (const TMovieCommand& command : commands)
            shown.push_back(Show(command));
        EXPECT_EQ(shown, c.commands);
        EXPECT_EQ(problems.size(), c.problems);
    }
}

} // namespace
} // namespace malvesta::swf
