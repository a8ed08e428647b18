// The settings file reader: one forward pass over the document that checks it for load errors
// and records the first element of each setting's name inside the root. No tree is built and
// nothing recurses, so depth and size only cost the stack of open element names.

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "settings/Settings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace malvesta {

namespace {

// How a setting's value is read and where it goes.
enum class TValueKind {
    kText,       // decoded text
    kInteger,    // the integer syntax, from the verbatim value
    kYes,        // true when the decoded text is exactly "yes"
    kYesAnyCase, // true when the decoded text, lower-cased by the code page, is "yes"
};

struct TSettingField {
    std::string_view name;
    TValueKind kind;
    std::optional<std::string> TSettings::*text = nullptr;
    std::int32_t TSettings::*integer = nullptr;
    bool TSettings::*flag = nullptr;
};

// The settings in the order they are read.
constexpr TSettingField kSettingFields[] = {
    {"caption", TValueKind::kText, &TSettings::caption},
    {"width", TValueKind::kInteger, nullptr, &TSettings::width},
    {"height", TValueKind::kInteger, nullptr, &TSettings::height},
    {"color", TValueKind::kInteger, nullptr, &TSettings::color},
    {"fullscreen", TValueKind::kYes, nullptr, nullptr, &TSettings::fullscreen},
    {"LocalWithNetworking", TValueKind::kYesAnyCase, nullptr, nullptr,
     &TSettings::localWithNetworking},
};
constexpr std::size_t kSettingCount = std::size(kSettingFields);

// The settings by the length of their names, in reading order (-1 ends a list): other names
// need no comparing.
constexpr std::size_t LongestName() {
    std::size_t longest = 0;
    for (const TSettingField& field : kSettingFields)
        longest = std::max(longest, field.name.size());
    return longest;
}
constexpr std::size_t kLongestName = LongestName();
constexpr auto SettingsByLength() {
    std::array<std::array<std::int8_t, kSettingCount + 1>, kLongestName + 1> table{};
    for (auto& list : table)
        list.fill(-1);
    for (std::size_t s = 0; s < kSettingCount; ++s) {
        auto& list = table[kSettingFields[s].name.size()];
        std::size_t n = 0;
        while (list[n] >= 0)
            ++n;
        list[n] = static_cast<std::int8_t>(s);
    }
    return table;
}
constexpr auto kSettingsByLength = SettingsByLength();

// The names as written and in lower case.
constexpr auto SettingNames(bool lower) {
    std::array<std::array<char, kLongestName>, kSettingCount> names{};
    for (std::size_t s = 0; s < kSettingCount; ++s)
        for (std::size_t i = 0; i < kSettingFields[s].name.size(); ++i)
            names[s][i] = static_cast<char>(kSettingFields[s].name[i] | (lower ? 0x20 : 0));
    return names;
}
constexpr auto kSettingNames = SettingNames(false);
constexpr auto kSettingNamesLower = SettingNames(true);
constexpr bool NamesAreLettersOfFourOrMore() {
    for (const TSettingField& field : kSettingFields) {
        if (field.name.size() < 4)
            return false;
        for (char c : field.name)
            if ((c | 0x20) < 'a' || (c | 0x20) > 'z')
                return false;
    }
    return true;
}
static_assert(NamesAreLettersOfFourOrMore(), "the name comparison relies on it");

const char kUnsupportedEncoding[] = "Unsupported string encoding";
const char kNoRoot[] = "No root element found in xml";
const char kMissingCloseTag[] = "Missing close tag in element ";
const char kIncorrectCloseTag[] = "Incorrect close tag in element ";
const char kMissingDataAfterLt[] = "Missing data after \"<\" in element ";
const char kMissingGtInCloseTag[] = "Missing \">\" in close tag of element ";
const char kMissingElementName[] = "Missing element name";

// Bytes that end an element name: blanks and control characters, "/", "<", ">".
struct TNameEndTable {
    bool ends[256] = {};
    constexpr TNameEndTable() {
        for (int c = 0; c <= ' '; ++c)
            ends[c] = true;
        ends[static_cast<unsigned char>('/')] = true;
        ends[static_cast<unsigned char>('<')] = true;
        ends[static_cast<unsigned char>('>')] = true;
    }
};
constexpr TNameEndTable kNameEnd;

// Bytes that matter inside a start tag after its name: the end and the attribute quotes.
struct TTagStopTable {
    bool stops[256] = {};
    constexpr TTagStopTable() {
        stops[static_cast<unsigned char>('>')] = true;
        stops[static_cast<unsigned char>('"')] = true;
        stops[static_cast<unsigned char>('\'')] = true;
    }
};
constexpr TTagStopTable kTagStop;

bool EndsName(char c) {
    return kNameEnd.ends[static_cast<unsigned char>(c)];
}
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

[[noreturn]] void Fail(const char* message) {
    throw EXmlError(message);
}
[[noreturn]] void Fail(const char* message, std::string_view element) {
    std::string text(message);
    text.append(element);
    throw EXmlError(text);
}

const char* Find(const char* from, const char* end, char c) {
    if (from >= end)
        return nullptr;
    return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
}

// Eight bytes at a time, for the short runs that most text and names are: a word's bytes that
// are zero, or below a bound (at most 0x80), get bit 7 set. Bits above the lowest one set may
// be wrong, so only the lowest counts.
constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr bool kWordsAtATime = std::endian::native == std::endian::little;

std::uint64_t Word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
std::uint64_t BytesBelow(std::uint64_t w, unsigned char bound) {
    return (w - kEachByte * bound) & ~w & kHighBits;
}
std::uint64_t BytesEqual(std::uint64_t w, char c) {
    return BytesBelow(w ^ (kEachByte * static_cast<unsigned char>(c)), 1);
}
const char* FirstMarked(const char* p, std::uint64_t marks) {
    return p + std::countr_zero(marks) / 8;
}

// The bytes that end a name: blanks and control characters, "/", "<" and ">" (the last two
// are the bytes that become ">" when bit 1 is set).
std::uint64_t NameEndMarks(std::uint64_t w) {
    return BytesBelow(w, ' ' + 1) | BytesEqual(w, '/') | BytesEqual(w | kEachByte * 2, '>');
}

// The first "<" from `from` on, or nothing.
const char* FindLt(const char* from, const char* end) {
    if (kWordsAtATime) {
        for (int i = 0; i < 2 && end - from >= 8; ++i, from += 8)
            if (const std::uint64_t marks = BytesEqual(Word(from), '<'))
                return FirstMarked(from, marks);
    }
    return Find(from, end, '<');
}

// The position after the first ">" (from `from` on) that has `closing` right before it, both
// at or after `from`; the end of the document when there is none.
const char* SkipPast(const char* from, const char* end, std::string_view closing) {
    const char* p = from;
    while (const char* gt = Find(p, end, '>')) {
        const std::size_t before = static_cast<std::size_t>(gt - from);
        if (before >= closing.size() &&
            std::memcmp(gt - closing.size(), closing.data(), closing.size()) == 0)
            return gt + 1;
        p = gt + 1;
    }
    return end;
}

// Skips a "<!...>" declaration (such as a document type) from after its "<!": quoted parts,
// and comments and declarations of an internal subset in brackets, may hold ">".
const char* SkipDeclaration(const char* p, const char* end) {
    int brackets = 0;
    while (p < end) {
        const char c = *p;
        if (c == '"' || c == '\'') {
            const char* close = Find(p + 1, end, c);
            if (!close)
                return end;
            p = close + 1;
            continue;
        }
        if (c == '<' && end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
            p = SkipPast(p + 4, end, "--");
            continue;
        }
        if (c == '[')
            ++brackets;
        else if (c == ']' && brackets > 0)
            --brackets;
        else if (c == '>' && brackets == 0)
            return p + 1;
        ++p;
    }
    return end;
}

// Where the name that starts at p ends: eight bytes a step while eight remain, then four.
const char* NameEnd(const char* p, const char* end) {
    if (kWordsAtATime) {
        for (; end - p >= 8; p += 8)
            if (const std::uint64_t marks = NameEndMarks(Word(p)))
                return FirstMarked(p, marks);
    }
    for (; end - p >= 4; p += 4) {
        if (EndsName(p[0]))
            return p;
        if (EndsName(p[1]))
            return p + 1;
        if (EndsName(p[2]))
            return p + 2;
        if (EndsName(p[3]))
            return p + 3;
    }
    while (p < end && !EndsName(*p))
        ++p;
    return p;
}

std::string_view NameAt(const char* p, const char* end) {
    return {p, static_cast<std::size_t>(NameEnd(p, end) - p)};
}

std::string_view Trim(const char* b, const char* e) {
    while (b < e && IsBlank(*b))
        ++b;
    while (e > b && IsBlank(e[-1]))
        --e;
    return {b, static_cast<std::size_t>(e - b)};
}

// Whether the pseudo-attributes of an XML declaration (the text between "<?xml" and "?>") hold
// encoding="UTF-8", written exactly so.
bool DeclarationSaysUtf8(std::string_view attributes) {
    if (attributes.find("UTF-8") == std::string_view::npos)
        return false; // the usual case, told at once
    std::size_t i = 0;
    const std::size_t n = attributes.size();
    auto skipBlanks = [&] {
        while (i < n && IsBlank(attributes[i]))
            ++i;
    };
    for (;;) {
        skipBlanks();
        const std::size_t nameStart = i;
        while (i < n && !IsBlank(attributes[i]) && attributes[i] != '=')
            ++i;
        const std::string_view name = attributes.substr(nameStart, i - nameStart);
        if (name.empty())
            return false;
        skipBlanks();
        if (i == n || attributes[i] != '=')
            return false;
        ++i;
        skipBlanks();
        if (i == n || (attributes[i] != '"' && attributes[i] != '\''))
            return false;
        const char quote = attributes[i++];
        const std::size_t close = attributes.find(quote, i);
        if (close == std::string_view::npos)
            return false;
        if (name == "encoding")
            return attributes.substr(i, close - i) == "UTF-8";
        i = close + 1;
    }
}

// The byte patterns of UCS-4 (all four byte orders) and EBCDIC starts.
constexpr unsigned char kRefusedStarts[][4] = {
    {0x00, 0x00, 0xFE, 0xFF}, {0xFF, 0xFE, 0x00, 0x00}, {0x00, 0x00, 0xFF, 0xFE},
    {0xFE, 0xFF, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x3C}, {0x3C, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x3C, 0x00}, {0x00, 0x3C, 0x00, 0x00}, {0x4C, 0x6F, 0xA7, 0x94},
};

bool StartsWith(std::string_view bytes, std::initializer_list<unsigned char> prefix) {
    if (bytes.size() < prefix.size())
        return false;
    std::size_t i = 0;
    for (unsigned char b : prefix)
        if (static_cast<unsigned char>(bytes[i++]) != b)
            return false;
    return true;
}

// UTF-16 to one byte per code unit: the first unit above U+00FF becomes "?", later ones keep
// their low byte. A trailing odd byte is dropped.
std::string Narrow(std::string_view units, bool bigEndian) {
    std::string out(units.size() / 2, '\0');
    bool replaced = false;
    const auto* in = reinterpret_cast<const unsigned char*>(units.data());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned hi = bigEndian ? in[2 * i] : in[2 * i + 1];
        const unsigned lo = bigEndian ? in[2 * i + 1] : in[2 * i];
        if (hi != 0 && !replaced) {
            out[i] = '?';
            replaced = true;
        } else {
            out[i] = static_cast<char>(lo);
        }
    }
    return out;
}

// The element found for a setting and its value as it stands after loading.
struct TFound {
    bool found = false;
    const char* begin = nullptr;
    const char* end = nullptr;

    std::string_view Value() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

// A setting's element that is still open: its text after its last child decides whether the
// value is trimmed when it closes.
struct TPending {
    std::size_t depth;
    std::size_t setting;
    bool hasChild;
    bool crAfterLastChild;
};

// The open elements' name offsets, innermost last: the first levels in place, with their names'
// lengths (0: not kept) for the usual close tag; deeper ones on the heap, so that a usual
// document allocates nothing for them.
template <class TOffset> class TOpenStack {
public:
    bool empty() const { return FSize == 0; }
    std::size_t size() const { return FSize; }
    TOffset back() const { return FSize <= kInline ? FInline[FSize - 1] : FDeeper.back(); }
    std::size_t BackLength() const { return FSize <= kInline ? FLengths[FSize - 1] : 0; }
    void push_back(TOffset offset, std::size_t length) {
        if (FSize < kInline) {
            FInline[FSize] = offset;
            FLengths[FSize] = length <= UINT8_MAX ? static_cast<std::uint8_t>(length) : 0;
        } else {
            FDeeper.push_back(offset);
        }
        ++FSize;
    }
    void pop_back() {
        if (FSize > kInline)
            FDeeper.pop_back();
        --FSize;
    }

private:
    static constexpr std::size_t kInline = 32;
    std::array<TOffset, kInline> FInline;
    std::array<std::uint8_t, kInline> FLengths;
    std::vector<TOffset> FDeeper;
    std::size_t FSize = 0;
};

// One forward pass over a document, one method per construct. TOffset: how the open elements'
// names are remembered, as offsets into the document; the narrowest type that holds the
// document's size keeps deep nesting cheap.
template <class TOffset> class TScanner {
public:
    TScanner(std::string_view document, const ICodePage& codePage)
        : FBegin(document.data()), FEnd(document.data() + document.size()), FCodePage(codePage) {}

    // Goes through the whole document; throws EXmlError at the first load error.
    void Run();

    const std::array<TFound, kSettingCount>& Found() const { return FFound; }
    // Whether a top-level XML declaration says encoding="UTF-8".
    bool DeclaresUtf8() const { return FDeclaresUtf8; }

private:
    // Each construct's method starts after the bytes that tell it apart and returns where the
    // document goes on after it.
    const char* Text(const char* p);
    const char* Markup(const char* p);                // after "<"
    const char* StartTag(const char* p);              // at the element's name
    const char* EndTag(const char* p);                // after "</"
    const char* Comment(const char* p);               // after "<!--"
    const char* CData(const char* p);                 // after "<![CDATA["
    const char* Declaration(const char* p);           // after any other "<!"
    const char* ProcessingInstruction(const char* p); // after "<?"
    void Finish() const;
    const char* UsualEndTag(const char* p) const;
    const char* Close(const char* gt);

    std::string_view InnermostName() const { return NameAt(FBegin + FOpen.back(), FEnd); }
    bool NameMatches(std::string_view name, std::size_t setting) const;
    void TestSetting(std::string_view name, const char* contentBegin, bool selfClosing,
                     std::size_t depth);
    void NoteChild();
    void CloseSetting();

    const char* FBegin;
    const char* FEnd;
    const ICodePage& FCodePage;
    TOpenStack<TOffset> FOpen; // where the names of the open elements start
    bool FRootSeen = false;
    bool FInRoot = false;
    bool FDeclaresUtf8 = false;
    std::array<TFound, kSettingCount> FFound;
    std::size_t FRemaining = kSettingCount;
    std::array<TPending, kSettingCount> FPending; // the first FPendingCount are in use
    std::size_t FPendingCount = 0;
    int FValueOf = -1; // the setting whose element has just opened, until its value is found
};

template <class TOffset> void TScanner<TOffset>::Run() {
    for (const char* p = FBegin; (p = Text(p)) != nullptr;)
        p = Markup(p + 1);
    Finish();
}

// Character data up to the next markup; the position of its "<", or nothing at the end.
template <class TOffset> const char* TScanner<TOffset>::Text(const char* p) {
    const char* lt = FindLt(p, FEnd);
    const char* textEnd = lt ? lt : FEnd;
    if (FValueOf >= 0) {
        // A setting's element has just opened: this text is its value, unless blanks only
        // (then it is no text).
        const char* q = p;
        while (q < textEnd && IsBlank(*q))
            ++q;
        if (q != textEnd)
            FFound[FValueOf].end = textEnd;
        FValueOf = -1;
    }
    // A CR counts only after a child: before the first one, the next child forgets it anyway.
    if (FPendingCount > 0 && textEnd != p && FPending[FPendingCount - 1].depth == FOpen.size() &&
        FPending[FPendingCount - 1].hasChild && Find(p, textEnd, '\r'))
        FPending[FPendingCount - 1].crAfterLastChild = true;
    return lt;
}

template <class TOffset> const char* TScanner<TOffset>::Markup(const char* p) {
    if (p == FEnd) {
        if (!FOpen.empty())
            Fail(kMissingDataAfterLt, InnermostName());
        Fail(kMissingElementName);
    }
    switch (*p) {
    case '/':
        return EndTag(p + 1);
    case '!': {
        const std::size_t left = static_cast<std::size_t>(FEnd - p);
        if (left >= 3 && p[1] == '-' && p[2] == '-')
            return Comment(p + 3);
        if (left >= 8 && std::memcmp(p, "![CDATA[", 8) == 0)
            return CData(p + 8);
        return Declaration(p + 1);
    }
    case '?':
        return ProcessingInstruction(p + 1);
    default:
        return StartTag(p);
    }
}

template <class TOffset> const char* TScanner<TOffset>::StartTag(const char* p) {
    const char* nameBegin = p;
    p = NameEnd(p, FEnd);
    if (p == nameBegin)
        Fail(kMissingElementName);
    const std::string_view name(nameBegin, static_cast<std::size_t>(p - nameBegin));
    // The rest of the tag; quoted attribute values may hold ">".
    const char* q = p;
    for (;;) {
        while (q < FEnd && !kTagStop.stops[static_cast<unsigned char>(*q)])
            ++q;
        if (q == FEnd)
            Fail(kMissingElementName);
        if (*q == '>')
            break;
        const char* close = Find(q + 1, FEnd, *q);
        if (!close)
            Fail(kMissingElementName);
        q = close + 1;
    }
    const bool selfClosing = q > p && q[-1] == '/';
    NoteChild();
    if (FOpen.empty()) {
        if (!FRootSeen) {
            FRootSeen = true;
            FInRoot = !selfClosing;
        }
    } else if (FInRoot && FRemaining > 0) {
        TestSetting(name, q + 1, selfClosing, FOpen.size() + 1);
    }
    if (!selfClosing)
        FOpen.push_back(static_cast<TOffset>(nameBegin - FBegin), name.size());
    return q + 1;
}

template <class TOffset> const char* TScanner<TOffset>::EndTag(const char* p) {
    if (const char* gt = UsualEndTag(p))
        return Close(gt);
    const char* gt = Find(p, FEnd, '>');
    if (FOpen.empty()) {
        // A close tag with no element open: named after itself.
        const std::string_view own = gt ? Trim(p, gt) : NameAt(Trim(p, FEnd).data(), FEnd);
        Fail(gt ? kIncorrectCloseTag : kMissingGtInCloseTag, own);
    }
    const char* openName = FBegin + FOpen.back();
    if (!gt)
        Fail(kMissingGtInCloseTag, InnermostName());
    const std::string_view name = Trim(p, gt);
    // The open name ends where the start tag's name ended, so one byte past it is always
    // inside the document.
    const bool same =
        std::memcmp(openName, name.data(), name.size()) == 0 && EndsName(openName[name.size()]);
    if (!same && !FCodePage.SameText(name, InnermostName()))
        Fail(kIncorrectCloseTag, InnermostName());
    return Close(gt);
}

// The usual close tag: the open element's name as its start tag wrote it, right before the
// ">". The position of that ">", or nothing for any other close tag (or when the open name's
// length was not kept).
template <class TOffset> const char* TScanner<TOffset>::UsualEndTag(const char* p) const {
    const std::size_t length = FOpen.empty() ? 0 : FOpen.BackLength();
    if (length == 0 || FEnd - p <= static_cast<std::ptrdiff_t>(length) || p[length] != '>')
        return nullptr;
    // The open name lies before p: what can be read from p on can be read from it too.
    const char* openName = FBegin + FOpen.back();
    if (!kWordsAtATime || (length < 8 && FEnd - p < 8))
        return std::memcmp(p, openName, length) == 0 ? p + length : nullptr;
    if (length < 8) {
        const std::uint64_t first = (std::uint64_t{1} << (8 * length)) - 1;
        return ((Word(p) ^ Word(openName)) & first) == 0 ? p + length : nullptr;
    }
    // Whole words, the last one overlapping the one before it.
    for (std::size_t at = 0; at + 8 <= length; at += 8)
        if (Word(p + at) != Word(openName + at))
            return nullptr;
    return Word(p + length - 8) == Word(openName + length - 8) ? p + length : nullptr;
}

template <class TOffset> const char* TScanner<TOffset>::Close(const char* gt) {
    CloseSetting();
    FOpen.pop_back();
    if (FOpen.empty())
        FInRoot = false;
    return gt + 1;
}

template <class TOffset> const char* TScanner<TOffset>::Comment(const char* p) {
    NoteChild();
    return SkipPast(p, FEnd, "--");
}

template <class TOffset> const char* TScanner<TOffset>::CData(const char* p) {
    NoteChild();
    return SkipPast(p, FEnd, "]]");
}

template <class TOffset> const char* TScanner<TOffset>::Declaration(const char* p) {
    NoteChild();
    return SkipDeclaration(p, FEnd);
}

// A processing instruction; at the top level, one named "xml" may declare the encoding.
template <class TOffset> const char* TScanner<TOffset>::ProcessingInstruction(const char* p) {
    NoteChild();
    const char* body = p;
    const char* after = SkipPast(body, FEnd, "?");
    if (FOpen.empty()) {
        const char* target = body;
        while (target < after && !IsBlank(*target) && *target != '?')
            ++target;
        const bool closed = after - body >= 2 && after[-1] == '>' && after[-2] == '?';
        if (std::string_view(body, static_cast<std::size_t>(target - body)) == "xml" && closed &&
            DeclarationSaysUtf8(std::string_view(
                target, static_cast<std::size_t>(std::max(after - 2 - target, std::ptrdiff_t{0})))))
            FDeclaresUtf8 = true;
    }
    return after;
}

template <class TOffset> void TScanner<TOffset>::Finish() const {
    if (!FOpen.empty())
        Fail(kMissingCloseTag, InnermostName());
    if (!FRootSeen)
        Fail(kNoRoot);
}

template <class TOffset>
bool TScanner<TOffset>::NameMatches(std::string_view name, std::size_t setting) const {
    // A name written exactly as the setting's matches in every locale, and plain ASCII names
    // that differ other than in letter case never match; everything else is the code page's
    // to decide. The settings' names are letters only, so a byte matches a letter in either
    // case when it equals the lower-case letter once bit 0x20 is set. Compared a word at a
    // time; the last word overlaps the one before it when the length is not a multiple of the
    // word's.
    const char* written = kSettingNames[setting].data();
    const char* lower = kSettingNamesLower[setting].data();
    const std::size_t n = name.size();
    std::uint64_t inexact = 0, differ = 0, high = 0;
    auto compare = [&](auto word, std::size_t at) {
        decltype(word) a, w, l;
        std::memcpy(&a, name.data() + at, sizeof a);
        std::memcpy(&w, written + at, sizeof w);
        std::memcpy(&l, lower + at, sizeof l);
        inexact |= a ^ w;
        differ |= (a | static_cast<decltype(word)>(0x2020202020202020u)) ^ l;
        high |= a & static_cast<decltype(word)>(0x8080808080808080u);
    };
    if (n >= 8) {
        for (std::size_t at = 0; at + 8 <= n; at += 8)
            compare(std::uint64_t{}, at);
        compare(std::uint64_t{}, n - 8);
    } else {
        compare(std::uint32_t{}, 0);
        compare(std::uint32_t{}, n - 4);
    }
    if (inexact == 0)
        return true;
    return (differ == 0 || high != 0) && FCodePage.SameText(name, kSettingFields[setting].name);
}

// Records an element inside the root at `depth` as the first of a setting's name still missing.
template <class TOffset>
void TScanner<TOffset>::TestSetting(std::string_view name, const char* contentBegin,
                                    bool selfClosing, std::size_t depth) {
    if (name.size() >= kSettingsByLength.size())
        return;
    for (const std::int8_t s : kSettingsByLength[name.size()]) {
        if (s < 0)
            return;
        if (FFound[s].found || !NameMatches(name, static_cast<std::size_t>(s)))
            continue;
        TFound& f = FFound[s];
        f.found = true;
        --FRemaining;
        f.begin = f.end = contentBegin;
        if (selfClosing)
            return;
        // The value is the text before the first child node or the close tag, which the
        // next call of Text finds.
        FValueOf = s;
        FPending[FPendingCount++] = TPending{depth, static_cast<std::size_t>(s), false, false};
        return;
    }
}

// A child node of the innermost open element: when that is a setting's element, only the
// text after this child can still count for trimming.
template <class TOffset> void TScanner<TOffset>::NoteChild() {
    if (FPendingCount > 0 && FPending[FPendingCount - 1].depth == FOpen.size()) {
        FPending[FPendingCount - 1].hasChild = true;
        FPending[FPendingCount - 1].crAfterLastChild = false;
    }
}

// The innermost open element closes: a setting's element with children and a CR after the
// last of them loses its value's trailing LF, CR and spaces.
template <class TOffset> void TScanner<TOffset>::CloseSetting() {
    if (FPendingCount == 0 || FPending[FPendingCount - 1].depth != FOpen.size())
        return;
    const TPending& p = FPending[--FPendingCount];
    if (p.hasChild && p.crAfterLastChild) {
        TFound& f = FFound[p.setting];
        while (f.end > f.begin && (f.end[-1] == '\n' || f.end[-1] == '\r' || f.end[-1] == ' '))
            --f.end;
    }
}

// Whether the text is ASCII lower-case letters only, which every locale lower-cases to
// themselves.
bool IsLowerAsciiWord(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Stores a setting's value; false when it does not convert.
bool StoreValue(const TSettingField& field, std::string_view raw, bool utf8,
                const ICodePage& codePage, TSettings& settings) {
    switch (field.kind) {
    case TValueKind::kText:
        settings.*field.text = DecodeSettingsText(raw, utf8);
        return true;
    case TValueKind::kInteger: {
        const std::optional<std::int32_t> value = ParseSettingsInteger(raw);
        if (value)
            settings.*field.integer = *value;
        return value.has_value();
    }
    case TValueKind::kYes:
    case TValueKind::kYesAnyCase: {
        // Most values hold no reference to decode.
        std::string decoded;
        std::string_view text = raw;
        if (raw.find('&') != std::string_view::npos)
            text = decoded = DecodeSettingsText(raw, utf8);
        using namespace std::string_view_literals;
        settings.*field.flag = field.kind == TValueKind::kYes || IsLowerAsciiWord(text)
                                   ? text == "yes"sv
                                   : codePage.Lower(text) == "yes"sv;
        return true;
    }
    }
    return false;
}

template <class TOffset>
TSettings ReadDocument(std::string_view document, bool utf8, const ICodePage& codePage) {
    TScanner<TOffset> scanner(document, codePage);
    scanner.Run();
    utf8 = utf8 || scanner.DeclaresUtf8();

    // The values, in order; the first setting missing or not convertible ends the reading.
    TSettings settings;
    for (std::size_t s = 0; s < kSettingCount; ++s) {
        const TFound& f = scanner.Found()[s];
        bool ok = false;
        try {
            ok = f.found && StoreValue(kSettingFields[s], f.Value(), utf8, codePage, settings);
        } catch (...) {
            // The reading's guard: whatever goes wrong with a value ends the reading quietly.
            ok = false;
        }
        if (!ok) {
            settings.stoppedAt = kSettingFields[s].name;
            break;
        }
    }
    return settings;
}

} // namespace

TSettings ReadSettings(std::string_view fileBytes, const ICodePage& codePage) {
    if (fileBytes.empty())
        throw EXmlError(kUnsupportedEncoding);
    // (A compare of a constant four bytes needs no call.)
    for (const auto& start : kRefusedStarts)
        if (fileBytes.size() >= 4 ? std::memcmp(fileBytes.data(), start, 4) == 0
                                  : std::memcmp(fileBytes.data(), start, fileBytes.size()) == 0)
            throw EXmlError(kUnsupportedEncoding);

    bool utf8 = false;
    std::string narrowed;
    std::string_view document = fileBytes;
    if (StartsWith(fileBytes, {0xEF, 0xBB, 0xBF})) {
        utf8 = true;
        document.remove_prefix(3);
    } else if (StartsWith(fileBytes, {0xFF, 0xFE})) {
        narrowed = Narrow(fileBytes.substr(2), false);
        document = narrowed;
    } else if (StartsWith(fileBytes, {0xFE, 0xFF})) {
        narrowed = Narrow(fileBytes.substr(2), true);
        document = narrowed;
    } else if (StartsWith(fileBytes, {'<', 0x00, '?', 0x00})) {
        narrowed = Narrow(fileBytes, false);
        document = narrowed;
    } else if (StartsWith(fileBytes, {0x00, '<', 0x00, '?'})) {
        narrowed = Narrow(fileBytes, true);
        document = narrowed;
    }

    if (document.size() <= UINT32_MAX)
        return ReadDocument<std::uint32_t>(document, utf8, codePage);
    return ReadDocument<std::size_t>(document, utf8, codePage);
}

TSettings LoadSettings(const std::string& path, const IFileSystem& files,
                       const ICodePage& codePage) {
    return ReadSettings(files.ReadFile(path), codePage);
}

std::string StoppedReadingText(std::string_view stoppedAt) {
    return "reading stopped at \"" + std::string(stoppedAt) +
           "\" (missing or not convertible), later settings keep their defaults";
}

std::string LoadFailureText(std::string_view message) {
    return "the settings file fails to load: " + std::string(message);
}

} // namespace malvesta
