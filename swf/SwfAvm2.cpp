// FSCommands in AVM2 code (ABC). The constant pool names the strings and the properties; the
// method bodies are decoded instruction by instruction, and a short stack model over straight
// runs of code finds the values passed to each call of a function named "fscommand".

#include "swf/SwfBytes.h"
#include "swf/SwfCommands.h"
#include "swf/SwfReader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace malvesta::swf {

namespace {

constexpr std::string_view kFsCommand = "fscommand";

struct TMultiname {
    std::uint32_t name = 0; // string index, 0 when the name comes at run time
    int runtimeParts = 0;   // values the instruction pops for a run-time namespace or name
};

// The ABC format reserves index 0 of these pools and does not store it, so strings and multinames
// start with a filler entry and stored entries keep their own index from 1 up. The strings are
// views, so the bytes they point to have to outlive the table.
struct TAbc {
    std::vector<std::string_view> strings{std::string_view()};
    std::vector<TMultiname> multinames{TMultiname{}};
    std::vector<std::uint32_t> methodNames; // string index of each method's name
    std::set<std::uint32_t> wrappers;       // methods named "fscommand" by a trait or their info

    // The index comes straight from an instruction or a trait, so both lookups are checked against
    // the table sizes. A name known only at run time has string index 0, whose filler entry does
    // not match.
    bool IsFsCommand(std::uint32_t multiname) const {
        return multiname < multinames.size() && multinames[multiname].name < strings.size() &&
               strings[multinames[multiname].name] == kFsCommand;
    }
    int RuntimeParts(std::uint32_t multiname) const {
        return multiname < multinames.size() ? multinames[multiname].runtimeParts : 0;
    }
};

// The pools follow one another without offsets, so each has to be read in file order even where
// its values are dropped. A stored count n stands for n - 1 entries, which is why the loops start
// at 1: a count of 5 reads four entries, and 0 or 1 reads none.
void ReadConstantPool(TSwfBytes& in, TAbc& abc) {
    for (std::uint32_t n = in.VarU32(), i = 1; i < n; ++i) // int
        in.VarU32();
    for (std::uint32_t n = in.VarU32(), i = 1; i < n; ++i) // uint
        in.VarU32();
    for (std::uint32_t n = in.VarU32(), i = 1; i < n; ++i) // double
        in.Skip(8);
    for (std::uint32_t n = in.VarU32(), i = 1; i < n; ++i)
        abc.strings.push_back(in.Bytes(in.VarU32()));
    for (std::uint32_t n = in.VarU32(), i = 1; i < n; ++i) { // namespace
        in.U8();
        in.VarU32();
    }
    // The count inside a set is a plain one, unlike the count of the pool itself, so the inner
    // loop starts at 0.
    for (std::uint32_t n = in.VarU32(), i = 1; i < n; ++i) // namespace set
        for (std::uint32_t count = in.VarU32(), j = 0; j < count; ++j)
            in.VarU32();
    for (std::uint32_t n = in.VarU32(), i = 1; i < n; ++i) {
        TMultiname m;
        switch (in.U8()) {
        case 0x07: // QName
        case 0x0D:
            in.VarU32();
            m.name = in.VarU32();
            break;
        case 0x0F: // RTQName
        case 0x10:
            m.name = in.VarU32();
            m.runtimeParts = 1;
            break;
        // This kind has no operands in the pool: both the namespace and the name come off the
        // stack, hence two run-time parts.
        case 0x11: // RTQNameL
        case 0x12:
            m.runtimeParts = 2;
            break;
        // The name comes before the namespace set here, whereas a QName stores its namespace
        // first.
        case 0x09: // Multiname
        case 0x0E:
            m.name = in.VarU32();
            in.VarU32();
            break;
        case 0x1B: // MultinameL
        case 0x1C:
            in.VarU32();
            m.runtimeParts = 1;
            break;
        case 0x1D: // a generic type's name
            in.VarU32();
            for (std::uint32_t count = in.VarU32(), j = 0; j < count; ++j)
                in.VarU32();
            break;
        default:
            // The length of an entry depends on its kind, so after an unknown one the next entry
            // cannot be found and the whole table is given up.
            throw ESwfShort();
        }
        // Done for every accepted kind, even one that keeps no name, because instructions refer to
        // multinames by position.
        abc.multinames.push_back(m);
    }
}

// Keeps the name of each method and steps over the rest. The position i is the method index that
// traits and bodies use, so it can go into wrappers directly.
void ReadMethods(TSwfBytes& in, TAbc& abc) {
    const std::uint32_t count = in.VarU32();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t params = in.VarU32();
        in.VarU32(); // return type
        for (std::uint32_t j = 0; j < params; ++j)
            in.VarU32();
        const std::uint32_t name = in.VarU32();
        const std::uint8_t flags = in.U8();
        if (flags & 0x08) // optional parameters
            for (std::uint32_t n = in.VarU32(), j = 0; j < n; ++j) {
                in.VarU32();
                in.U8();
            }
        // Unlike the optional values, parameter names have no count of their own: there is one for
        // each parameter.
        if (flags & 0x80) // parameter names
            for (std::uint32_t j = 0; j < params; ++j)
                in.VarU32();
        abc.methodNames.push_back(name);
        if (name < abc.strings.size() && abc.strings[name] == kFsCommand)
            abc.wrappers.insert(i);
    }
}

// Consumes one list of traits; instances, classes, scripts and method bodies all use this layout.
// The low four bits of the kind select the fields and the high bits are flags: 0x41 is a method
// trait followed by metadata.
void ReadTraits(TSwfBytes& in, TAbc& abc) {
    for (std::uint32_t n = in.VarU32(), i = 0; i < n; ++i) {
        const std::uint32_t name = in.VarU32();
        const std::uint8_t kind = in.U8();
        switch (kind & 0x0F) {
        case 0: // slot
        case 6: // const
            in.VarU32();
            in.VarU32();
            // The byte with the kind of the value is stored only when the value index is not 0;
            // reading it regardless would shift everything after it.
            if (in.VarU32() != 0)
                in.U8();
            break;
        case 1: // method, getter, setter
        case 2:
        case 3:
        case 5: { // function
            in.VarU32();
            const std::uint32_t method = in.VarU32();
            // The name of the trait decides here, whatever name the method's own info carries.
            // Finding the same method both ways does no harm, as wrappers is a set.
            if (abc.IsFsCommand(name))
                abc.wrappers.insert(method);
            break;
        }
        case 4: // class
            in.VarU32();
            in.VarU32();
            break;
        default:
            throw ESwfShort();
        }
        if (kind & 0x40) // metadata
            for (std::uint32_t count = in.VarU32(), j = 0; j < count; ++j)
                in.VarU32();
    }
}

// Hardly anything read here is kept apart from the wrappers that ReadTraits finds, but all of it
// has to be consumed in this order to leave the reader at the count of method bodies, which
// ScanAbc reads next.
void ReadClassesAndScripts(TSwfBytes& in, TAbc& abc) {
    for (std::uint32_t n = in.VarU32(), i = 0; i < n; ++i) { // metadata
        in.VarU32();
        for (std::uint32_t count = in.VarU32(), j = 0; j < count; ++j) {
            in.VarU32();
            in.VarU32();
        }
    }
    // This one count serves the list of instances and the list of classes after it, which stores
    // none itself.
    const std::uint32_t classes = in.VarU32();
    for (std::uint32_t i = 0; i < classes; ++i) { // instances
        in.VarU32();
        in.VarU32();
        if (in.U8() & 0x08) // protected namespace
            in.VarU32();
        for (std::uint32_t count = in.VarU32(), j = 0; j < count; ++j)
            in.VarU32();
        in.VarU32(); // instance initialiser
        ReadTraits(in, abc);
    }
    for (std::uint32_t i = 0; i < classes; ++i) {
        in.VarU32(); // class initialiser
        ReadTraits(in, abc);
    }
    for (std::uint32_t n = in.VarU32(), i = 0; i < n; ++i) {
        in.VarU32();
        ReadTraits(in, abc);
    }
}

// Operand layouts of the instructions that have operands.
enum class TOperands { None, U30, U30U30, U8, S24, Switch, Debug, Unknown };

// Instructions vary in length, so a wrong layout would make Decode read the rest of the body at
// shifted offsets. An opcode that is not listed is therefore Unknown, which stops the decoding. A
// new opcode has to be put into its group here before ScanBody can see it.
TOperands OperandsOf(std::uint8_t op) {
    switch (op) {
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x1A:
        return TOperands::S24;
    case 0x1B:
        return TOperands::Switch;
    case 0x24:
    case 0x65:
        return TOperands::U8;
    case 0x32:
    case 0x43:
    case 0x44:
    case 0x45:
    case 0x46:
    case 0x4A:
    case 0x4C:
    case 0x4E:
    case 0x4F:
        return TOperands::U30U30;
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x08:
    case 0x25:
    case 0x2C:
    case 0x2D:
    case 0x2E:
    case 0x2F:
    case 0x31:
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x49:
    case 0x53:
    case 0x55:
    case 0x56:
    case 0x58:
    case 0x59:
    case 0x5A:
    case 0x5D:
    case 0x5E:
    case 0x5F:
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x63:
    case 0x66:
    case 0x68:
    case 0x6A:
    case 0x6C:
    case 0x6D:
    case 0x6E:
    case 0x6F:
    case 0x80:
    case 0x86:
    case 0x92:
    case 0x94:
    case 0xB2:
    case 0xC2:
    case 0xC3:
    case 0xF0:
    case 0xF1:
        return TOperands::U30;
    case 0xEF:
        return TOperands::Debug;
    default:
        break;
    }
    // Instructions without operands.
    static constexpr std::uint8_t kPlain[] = {
        0x01, 0x02, 0x03, 0x07, 0x09, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x23, 0x26, 0x27, 0x28,
        0x29, 0x2A, 0x2B, 0x30, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x47,
        0x48, 0x50, 0x51, 0x52, 0x57, 0x64, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78,
        0x82, 0x85, 0x87, 0x90, 0x91, 0x93, 0x95, 0x96, 0x97, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5,
        0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB3, 0xB4, 0xC0,
        0xC1, 0xC4, 0xC5, 0xC6, 0xC7, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7};
    return std::find(std::begin(kPlain), std::end(kPlain), op) != std::end(kPlain)
               ? TOperands::None
               : TOperands::Unknown;
}

// The fields at and target, like the entries of restarts, are offsets from the start of the body's
// code, which lets ScanBody match a branch with the instruction it lands on. A backward branch
// leaves target empty.
struct TInstruction {
    std::size_t at = 0;
    std::uint8_t op = 0;
    std::uint32_t a = 0, b = 0;
    std::optional<std::size_t> target; // of a branch
};

// Decodes a method body's code. Targets of backward branches and of switches go to
// `restarts`: the stack model knows nothing there. Throws on an unknown opcode or an operand
// past the end.
std::vector<TInstruction> Decode(std::string_view code, std::size_t base,
                                 std::set<std::size_t>& restarts) {
    std::vector<TInstruction> out;
    TSwfBytes in(code, base);
    while (!in.AtEnd()) {
        TInstruction ins;
        ins.at = in.Offset();
        ins.op = in.U8();
        switch (OperandsOf(ins.op)) {
        case TOperands::None:
            break;
        case TOperands::U30:
            ins.a = in.VarU32();
            break;
        case TOperands::U30U30:
            ins.a = in.VarU32();
            ins.b = in.VarU32();
            break;
        case TOperands::U8:
            ins.a = in.U8();
            break;
        case TOperands::S24: {
            const std::int64_t offset = in.S24();
            // The offset counts from the end of the branch, so it has to be read before Offset()
            // is taken. A branch at 10 is four bytes long, and an offset of 6 leads to 20.
            const std::int64_t target = static_cast<std::int64_t>(in.Offset()) + offset;
            if (target > static_cast<std::int64_t>(ins.at))
                ins.target = static_cast<std::size_t>(target);
            else if (target >= 0)
                restarts.insert(static_cast<std::size_t>(target));
            break;
        }
        case TOperands::Switch: {
            // Offsets of a switch count from the switch instruction itself, not from its end as
            // those of branches do.
            const std::int64_t at = static_cast<std::int64_t>(ins.at);
            const auto add = [&](std::int64_t offset) {
                if (at + offset >= 0)
                    restarts.insert(static_cast<std::size_t>(at + offset));
            };
            add(in.S24());
            // The stored count is one less than the number of cases, so a count of 2 reads three
            // offsets after the default one. The second condition ends the loop before i can wrap
            // round when the count is 0xFFFFFFFF.
            for (std::uint32_t n = in.VarU32(), i = 0; i <= n && i != 0xFFFFFFFFu; ++i)
                add(in.S24());
            break;
        }
        case TOperands::Debug:
            in.U8();
            in.VarU32();
            in.U8();
            in.VarU32();
            break;
        case TOperands::Unknown:
            throw ESwfShort();
        }
        out.push_back(ins);
    }
    return out;
}

// What the simpler instructions do to the stack; pops < 0 for those the model leaves out.
struct TEffect {
    int pops = -1, pushes = 0;
};

// Covers opcodes with a fixed effect. Those whose effect depends on an operand, or whose result
// the model tracks, have their own cases in ScanBody and do not get this far.
TEffect EffectOf(std::uint8_t op) {
    switch (op) {
    case 0x02:
    case 0x08:
    case 0x09:
    case 0x1D:
    case 0xC2:
    case 0xC3:
    case 0x92:
    case 0x94:
    case 0xEF:
    case 0xF0:
    case 0xF1: // no change
        return {0, 0};
    case 0x20:
    case 0x21:
    case 0x24:
    case 0x25:
    case 0x26:
    case 0x27:
    case 0x28:
    case 0x2D:
    case 0x2E:
    case 0x2F:
    case 0x31:
    case 0x40:
    case 0x5F:
    case 0x64:
    case 0x65:
        return {0, 1}; // pushes
    case 0x29:
    case 0x30:
    case 0x1C:
    case 0x63:
    case 0xD4:
    case 0xD5:
    case 0xD6:
    case 0xD7:
        return {1, 0}; // pop, pushscope, pushwith, setlocal
    case 0x58:
    case 0x6C:
    case 0x73:
    case 0x74:
    case 0x75:
    case 0x76:
    case 0x78:
    case 0x86:
    case 0x90:
    case 0x91:
    case 0x93:
    case 0x95:
    case 0x96:
    case 0x97:
    case 0xB2:
    case 0xC0:
    case 0xC1:
    case 0xC4:
        return {1, 1}; // one operand, one result
    case 0x6D:
        return {2, 0}; // setslot
    case 0x87:
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3:
    case 0xA4:
    case 0xA5:
    case 0xA6:
    case 0xA7:
    case 0xA8:
    case 0xA9:
    case 0xAA:
    case 0xAB:
    case 0xAC:
    case 0xAD:
    case 0xAE:
    case 0xAF:
    case 0xB0:
    case 0xB1:
    case 0xB3:
    case 0xB4:
    case 0xC5:
    case 0xC6:
    case 0xC7:
        return {2, 1}; // two operands, one result
    default:
        // The default of -1 pops makes ScanBody empty its stack, so an opcode missing from this
        // table costs known values but cannot shift them into the wrong argument.
        return {};
    }
}

// A value on the modelled stack.
struct TValue {
    // Only Text carries a string. Function marks a value loaded under the name "fscommand", which
    // a later call instruction may invoke. As a command, anything but Text counts as computed.
    enum TKind { Unknown, Text, Local, Function } kind = Unknown;
    std::string_view text;
};

// Walks the instructions once in file order and models only what lies on the stack. Where that is
// uncertain the stack is emptied, and popping from an empty stack gives Unknown, so a lost value
// counts as not constant. Decoding comes first because restarts has to hold the backward targets
// before the walk reaches them; if it throws, the body adds no commands.
void ScanBody(const TAbc& abc, std::uint32_t method, std::string_view code, std::size_t base,
              std::vector<TMovieCommand>& commands) {
    std::set<std::size_t> restarts;
    const std::vector<TInstruction> instructions = Decode(code, base, restarts);
    const bool wrapper = abc.wrappers.count(method) > 0;
    std::vector<TValue> stack;
    const auto pop = [&stack]() {
        if (stack.empty())
            return TValue{};
        TValue v = stack.back();
        stack.pop_back();
        return v;
    };
    const auto popN = [&](std::uint32_t n) {
        // All n values are popped to keep the depth right, but only the first 64 are stored, since
        // n comes from the code and may be huge. The last argument is on top, so the filling runs
        // backwards: with n of 3 the first pop goes to values[2].
        std::vector<TValue> values(std::min<std::uint32_t>(n, 64));
        for (std::uint32_t i = n; i-- > 0;) {
            TValue v = pop();
            if (i < values.size())
                values[i] = v;
        }
        return values;
    };
    const auto text = [&](std::uint32_t index) {
        // An index past the table gives an empty string, so the walk goes on.
        return index < abc.strings.size() ? abc.strings[index] : std::string_view();
    };
    // A call of fscommand with its arguments: the first is the command, the second its args.
    const auto call = [&](const std::vector<TValue>& args) {
        if (args.empty())
            return;
        if (args[0].kind != TValue::Text) {
            if (!wrapper) { // a wrapper passes on its own parameters: its callers are counted
                TMovieCommand c;
                c.commandComputed = true;
                c.where = "DoABC";
                AddCommand(commands, c);
            }
            return;
        }
        TMovieCommand c;
        c.command = std::string(args[0].text);
        // With a single argument the args are known to be empty. A second argument that is not a
        // constant leaves c.args untouched, which keeps the two cases apart.
        if (args.size() < 2)
            c.args = std::string();
        else if (args[1].kind == TValue::Text)
            c.args = std::string(args[1].text);
        c.where = "DoABC";
        AddCommand(commands, c);
    };
    // Stacks that forward branches carry to their targets, and whether the previous instruction
    // goes on to the next one.
    std::map<std::size_t, std::vector<TValue>> arriving;
    bool fallsThrough = true;
    // Keeps only what both paths agree on: "a", "b" merged with "a", "c" leaves "a" and an
    // Unknown. Stacks of different depth cannot be lined up, so nothing is kept.
    const auto merge = [](std::vector<TValue>& into, const std::vector<TValue>& other) {
        if (into.size() != other.size()) {
            into.clear();
            return;
        }
        for (std::size_t i = 0; i < into.size(); ++i)
            if (into[i].kind != other[i].kind || into[i].text != other[i].text)
                into[i] = TValue{};
    };
    for (const TInstruction& ins : instructions) {
        // The instruction before this one does not lead here, so the values it left say nothing
        // about the stack at this point.
        if (!fallsThrough)
            stack.clear();
        // This comes before the arriving stacks, because a backward branch or a switch may bring
        // values to this place that no stored stack accounts for.
        if (restarts.count(ins.at)) {
            stack.clear();
        } else if (const auto found = arriving.find(ins.at); found != arriving.end()) {
            // In a choice between "play" and "stop", the jump after the first carries "play" to
            // the meeting point while the second falls through with "stop". The merge leaves an
            // Unknown, so a call using it is reported as computed. When nothing falls through, the
            // carried stack holds alone.
            if (fallsThrough)
                merge(stack, found->second);
            else
                stack = found->second;
            arriving.erase(found);
        }
        fallsThrough = true;
        if (ins.op >= 0x0C && ins.op <= 0x1A) { // branches
            // The plain jump 0x10 takes no value, 0x11 and 0x12 test one, and the others compare
            // two. They are popped before the stack is stored, because the code at the target no
            // longer finds them there.
            const int operands = ins.op == 0x10 ? 0 : (ins.op == 0x11 || ins.op == 0x12) ? 1 : 2;
            for (int i = 0; i < operands; ++i)
                pop();
            if (ins.target) {
                // An entry that is already there is left alone by try_emplace, so a second branch
                // to the same target is merged with the first instead of replacing it.
                const auto [slot, fresh] = arriving.try_emplace(*ins.target, stack);
                if (!fresh)
                    merge(slot->second, stack);
            }
            // A conditional branch may also go on to the next instruction, so its stack stays
            // valid there; only the jump does not.
            fallsThrough = ins.op != 0x10;
            continue;
        }
        switch (ins.op) {
        case 0x03:
        case 0x1B:
        case 0x47:
        case 0x48: // throw, lookupswitch, returns
            fallsThrough = false;
            break;
        case 0x09: // label
            break;
        case 0x2C: // pushstring
            stack.push_back({TValue::Text, text(ins.a)});
            break;
        case 0xD0:
        case 0xD1:
        case 0xD2:
        case 0xD3:
        case 0x62: // getlocal
            stack.push_back({TValue::Local, {}});
            break;
        case 0x5D:
        case 0x5E: // findpropstrict, findproperty: the object that has the property
            popN(static_cast<std::uint32_t>(abc.RuntimeParts(ins.a)));
            stack.push_back({});
            break;
        case 0x60: // getlex
            // Loads the function itself as a value. The kind is what lets the call instruction
            // 0x41 recognise it later, when the name is no longer at hand.
            stack.push_back({abc.IsFsCommand(ins.a) ? TValue::Function : TValue::Unknown, {}});
            break;
        case 0x66: { // getproperty
            // Run-time parts of the name lie above the object, so they have to go first for the
            // next pop to take the object.
            popN(static_cast<std::uint32_t>(abc.RuntimeParts(ins.a)));
            pop();
            stack.push_back({abc.IsFsCommand(ins.a) ? TValue::Function : TValue::Unknown, {}});
            break;
        }
        case 0x70:
        case 0x85:
        case 0x82: // convert_s, coerce_s, coerce_a: a string stays one
            // A constant string on top is left in place, so it can still be read as an argument
            // after the conversion. Anything else becomes Unknown.
            if (stack.empty() || stack.back().kind != TValue::Text) {
                pop();
                stack.push_back({});
            }
            break;
        case 0x80: // coerce to a type: a string stays one when the type is String
            // The operand is a multiname index; one past the table falls back to string 0, which
            // does not count as String.
            if (text(ins.a < abc.multinames.size() ? abc.multinames[ins.a].name : 0) != "String" ||
                stack.empty() || stack.back().kind != TValue::Text) {
                pop();
                stack.push_back({});
            }
            break;
        case 0x2A: // dup
            stack.push_back(stack.empty() ? TValue{} : stack.back());
            break;
        case 0x2B: { // swap
            TValue top = pop();
            TValue next = pop();
            stack.push_back(top);
            stack.push_back(next);
            break;
        }
        case 0x46:
        case 0x4C:
        case 0x4F: { // callproperty, callproplex, callpropvoid
            // From the top lie the arguments, the run-time name parts and the receiver, and the
            // pops have to follow that order. For fscommand("quit", "") ins.b is 2, so args[0] is
            // "quit" and args[1] is the empty string.
            std::vector<TValue> args = popN(ins.b);
            popN(static_cast<std::uint32_t>(abc.RuntimeParts(ins.a)));
            pop();
            if (abc.IsFsCommand(ins.a))
                call(args);
            // callpropvoid discards its result; pushing one for it would shift every value below
            // the next arguments.
            if (ins.op != 0x4F)
                stack.push_back({});
            break;
        }
        case 0x41: { // call: function, receiver, arguments
            // With ins.a of 2, four values go: two arguments, the receiver and then the function,
            // whose kind decides whether this is a call to report.
            std::vector<TValue> args = popN(ins.a);
            pop();
            if (pop().kind == TValue::Function)
                call(args);
            stack.push_back({});
            break;
        }
        case 0x61:
        case 0x68: // setproperty, initproperty
            // The two fixed values are the object and the value to store; run-time name parts lie
            // between them.
            popN(2u + static_cast<std::uint32_t>(abc.RuntimeParts(ins.a)));
            break;
        case 0x42: // construct
            popN(ins.a + 1);
            stack.push_back({});
            break;
        case 0x43:
        case 0x44:
        case 0x45:
        case 0x4A:
        case 0x4E: // other calls and constructs
            // Takes the arguments and the object below them. For 0x43 and 0x44 ins.a is an index
            // of another kind, so it must not be looked up among the multinames.
            popN(ins.b + 1u +
                 static_cast<std::uint32_t>(ins.op == 0x45 || ins.op == 0x4A || ins.op == 0x4E
                                                ? abc.RuntimeParts(ins.a)
                                                : 0));
            if (ins.op != 0x4E)
                stack.push_back({});
            break;
        case 0x56: // newarray
            popN(ins.a);
            stack.push_back({});
            break;
        case 0x55: // newobject
            // Each property takes two values, its name and its value.
            popN(ins.a * 2);
            stack.push_back({});
            break;
        default: {
            const TEffect effect = EffectOf(ins.op);
            if (effect.pops < 0) {
                // Anything else may take or leave values: the model starts afresh.
                stack.clear();
            } else {
                popN(static_cast<std::uint32_t>(effect.pops));
                // The added elements are default TValues, so each result is Unknown.
                stack.resize(stack.size() + static_cast<std::size_t>(effect.pushes));
            }
        }
        }
    }
}

} // namespace

// Tables come before bodies, because ScanBody needs the strings, the multinames and the wrappers
// found in them. If the tables fail, the scan ends with a problem and no commands. If the list of
// bodies breaks off later, the commands found up to there stay.
void ScanAbc(std::string_view abcBytes, std::size_t base, std::vector<TMovieCommand>& commands,
             std::vector<std::string>& problems) {
    TSwfBytes in(abcBytes, base);
    TAbc abc;
    std::size_t bodyAt = 0;
    try {
        in.U16(); // minor version
        in.U16(); // major version
        ReadConstantPool(in, abc);
        ReadMethods(in, abc);
        ReadClassesAndScripts(in, abc);
    } catch (const ESwfShort&) {
        problems.push_back("DoABC at byte " + std::to_string(in.Where()) +
                           ": the ABC's tables cannot be read");
        return;
    }
    // Without a multiname of that name no instruction can be recognised as a call, so the bodies
    // are stepped over without being decoded. Their list is still walked, which reports one that
    // is cut short.
    const bool named =
        std::any_of(abc.multinames.begin(), abc.multinames.end(), [&](const TMultiname& m) {
            return m.name < abc.strings.size() && abc.strings[m.name] == kFsCommand;
        });
    try {
        for (std::uint32_t n = in.VarU32(), i = 0; i < n; ++i) {
            const std::uint32_t method = in.VarU32();
            in.VarU32(); // max stack
            in.VarU32(); // locals
            in.VarU32(); // scope depths
            in.VarU32();
            // This is the position of the code's length, used in the problem text. The code itself
            // starts after that number, whose size varies, so bodyAt is worked out back from the
            // end.
            const std::size_t codeAt = in.Where();
            const std::string_view code = in.Bytes(in.VarU32());
            bodyAt = in.Where() - code.size();
            if (named) {
                // The reader already stands behind this body's code, so a failure inside it costs
                // only its own commands and the walk goes on.
                try {
                    ScanBody(abc, method, code, bodyAt, commands);
                } catch (const ESwfShort&) {
                    problems.push_back("DoABC at byte " + std::to_string(codeAt) +
                                       ": a method body's code cannot be decoded");
                }
            }
            // Each exception handler is five numbers; they are skipped to reach the body's traits.
            for (std::uint32_t count = in.VarU32(), j = 0; j < count; ++j)
                for (int k = 0; k < 5; ++k)
                    in.VarU32();
            // The body's own traits have to be consumed too, or the next body would be read from
            // the wrong place.
            ReadTraits(in, abc);
        }
    } catch (const ESwfShort&) {
        problems.push_back("DoABC at byte " + std::to_string(in.Where()) +
                           ": the method bodies run past the end of the ABC");
    }
}

} // namespace malvesta::swf
