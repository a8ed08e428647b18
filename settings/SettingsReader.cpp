// The settings file reader: one forward pass over the document that checks it for load errors
// and records the first element of each setting's name inside the root. No tree is built and
// nothing recurses, so depth and size only cost the stack of open element names.

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "settings/Settings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace malvesta {

namespace {

constexpr std::size_t kSettingCount = 6;
constexpr std::array<std::string_view, kSettingCount> kSettingNames = {
    "caption", "width", "height", "color", "fullscreen", "LocalWithNetworking"};
enum Setting { kCaption, kWidth, kHeight, kColor, kFullScreen, kLocalWithNetworking };

constexpr std::uint32_t SettingLengths() {
    std::uint32_t mask = 0;
    for (std::string_view name : kSettingNames)
        mask |= 1u << name.size();
    return mask;
}
constexpr std::uint32_t kSettingLengths = SettingLengths();

const char kUnsupportedEncoding[] = "Unsupported string encoding";
const char kNoRoot[] = "No root element found in xml";
const char kMissingCloseTag[] = "Missing close tag in element ";
const char kIncorrectCloseTag[] = "Incorrect close tag in element ";
const char kMissingDataAfterLt[] = "Missing data after \"<\" in element ";
const char kMissingGtInCloseTag[] = "Missing \">\" in close tag of element ";
const char kMissingElementName[] = "Missing element name";

// Bytes that end an element name: blanks and control characters, "/", "<", ">".
struct NameEndTable {
    bool ends[256] = {};
    constexpr NameEndTable() {
        for (int c = 0; c <= ' '; ++c)
            ends[c] = true;
        ends[static_cast<unsigned char>('/')] = true;
        ends[static_cast<unsigned char>('<')] = true;
        ends[static_cast<unsigned char>('>')] = true;
    }
};
constexpr NameEndTable kNameEnd;

// Bytes that matter inside a start tag after its name: the end and the attribute quotes.
struct TagStopTable {
    bool stops[256] = {};
    constexpr TagStopTable() {
        stops[static_cast<unsigned char>('>')] = true;
        stops[static_cast<unsigned char>('"')] = true;
        stops[static_cast<unsigned char>('\'')] = true;
    }
};
constexpr TagStopTable kTagStop;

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

std::string_view NameAt(const char* p, const char* end) {
    const char* q = p;
    while (q < end && !EndsName(*q))
        ++q;
    return {p, static_cast<std::size_t>(q - p)};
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
bool DeclaresUtf8(std::string_view attributes) {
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

// An element found for one setting and its value as it stands after loading.
struct Found {
    bool found = false;
    const char* begin = nullptr;
    const char* end = nullptr;
};

// A setting's element that is still open: its text after its last child decides whether the
// value is trimmed when it closes.
struct Pending {
    std::size_t depth;
    Setting setting;
    bool hasChild;
    bool crAfterLastChild;
};

class Scanner {
public:
    Scanner(std::string_view document, const ICodePage& codePage)
        : FBegin(document.data()), FEnd(document.data() + document.size()), FCodePage(codePage) {}

    // Offset: how the open elements' names are remembered, as offsets into the document; the
    // narrowest type that holds the document's size keeps deep nesting cheap.
    template <class Offset> void Run();

    std::array<Found, kSettingCount> found{};
    bool declaresUtf8 = false;

private:
    bool NameMatches(std::string_view name, Setting setting) const;
    void TestSetting(std::string_view name, const char* contentBegin, bool selfClosing,
                     std::size_t depth);
    void ChildAt(std::size_t depth) {
        if (FPendingCount > 0 && FPending[FPendingCount - 1].depth == depth) {
            FPending[FPendingCount - 1].hasChild = true;
            FPending[FPendingCount - 1].crAfterLastChild = false;
        }
    }
    void Closing(std::size_t depth);

    const char* FBegin;
    const char* FEnd;
    const ICodePage& FCodePage;
    std::size_t FRemaining = kSettingCount;
    std::array<Pending, kSettingCount> FPending{};
    std::size_t FPendingCount = 0;
};

bool Scanner::NameMatches(std::string_view name, Setting setting) const {
    const std::string_view target = kSettingNames[setting];
    if (name.size() != target.size())
        return false;
    // Plain ASCII names that differ other than in letter case never match; everything else is
    // the code page's to decide.
    auto fold = [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c;
    };
    bool asciiEqual = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80)
            return FCodePage.SameText(name, target);
        asciiEqual = asciiEqual && fold(c) == fold(static_cast<unsigned char>(target[i]));
    }
    return asciiEqual && FCodePage.SameText(name, target);
}

void Scanner::TestSetting(std::string_view name, const char* contentBegin, bool selfClosing,
                          std::size_t depth) {
    if (name.size() >= 32 || ((kSettingLengths >> name.size()) & 1) == 0)
        return;
    for (std::size_t s = 0; s < kSettingCount; ++s) {
        const Setting setting = static_cast<Setting>(s);
        if (found[s].found || !NameMatches(name, setting))
            continue;
        Found& f = found[s];
        f.found = true;
        --FRemaining;
        if (selfClosing) {
            f.begin = f.end = contentBegin;
            return;
        }
        // The value is the text before the first child node or the close tag; a run of
        // blanks only is no text.
        const char* lt = Find(contentBegin, FEnd, '<');
        f.begin = contentBegin;
        f.end = lt ? lt : FEnd;
        const char* p = f.begin;
        while (p < f.end && IsBlank(*p))
            ++p;
        if (p == f.end)
            f.end = f.begin;
        FPending[FPendingCount++] = Pending{depth, setting, false, false};
        return;
    }
}

void Scanner::Closing(std::size_t depth) {
    if (FPendingCount == 0 || FPending[FPendingCount - 1].depth != depth)
        return;
    const Pending& p = FPending[--FPendingCount];
    if (p.hasChild && p.crAfterLastChild) {
        Found& f = found[p.setting];
        while (f.end > f.begin && (f.end[-1] == '\n' || f.end[-1] == '\r' || f.end[-1] == ' '))
            --f.end;
    }
}

template <class Offset> void Scanner::Run() {
    const char* const end = FEnd;
    const char* p = FBegin;
    std::vector<Offset> open; // where the names of the open elements start, innermost last
    bool rootSeen = false;
    bool inRoot = false;

    for (;;) {
        // Character data up to the next markup.
        const char* lt = Find(p, end, '<');
        const char* textEnd = lt ? lt : end;
        if (FPendingCount > 0 && textEnd != p && FPending[FPendingCount - 1].depth == open.size() &&
            Find(p, textEnd, '\r'))
            FPending[FPendingCount - 1].crAfterLastChild = true;
        if (!lt)
            break;

        p = lt + 1;
        if (p == end) {
            if (!open.empty())
                Fail(kMissingDataAfterLt, NameAt(FBegin + open.back(), end));
            Fail(kMissingElementName);
        }

        switch (*p) {
        case '/': {
            ++p;
            const char* gt = Find(p, end, '>');
            if (open.empty()) {
                // A close tag with no element open: named after itself.
                const std::string_view own = gt ? Trim(p, gt) : NameAt(Trim(p, end).data(), end);
                Fail(gt ? kIncorrectCloseTag : kMissingGtInCloseTag, own);
            }
            const char* openName = FBegin + open.back();
            if (!gt)
                Fail(kMissingGtInCloseTag, NameAt(openName, end));
            const std::string_view name = Trim(p, gt);
            // The open name ends where the start tag's name ended, so one byte past it is
            // always inside the document.
            const bool same = std::memcmp(openName, name.data(), name.size()) == 0 &&
                              EndsName(openName[name.size()]);
            if (!same && !FCodePage.SameText(name, NameAt(openName, end)))
                Fail(kIncorrectCloseTag, NameAt(openName, end));
            Closing(open.size());
            open.pop_back();
            if (open.empty())
                inRoot = false;
            p = gt + 1;
            break;
        }
        case '!': {
            ChildAt(open.size());
            const std::size_t left = static_cast<std::size_t>(end - p);
            if (left >= 3 && p[1] == '-' && p[2] == '-')
                p = SkipPast(p + 3, end, "--");
            else if (left >= 8 && std::memcmp(p, "![CDATA[", 8) == 0)
                p = SkipPast(p + 8, end, "]]");
            else
                p = SkipDeclaration(p + 1, end);
            break;
        }
        case '?': {
            ChildAt(open.size());
            const char* body = p + 1;
            const char* after = SkipPast(body, end, "?");
            if (open.empty()) {
                const char* target = body;
                while (target < after && !IsBlank(*target) && *target != '?')
                    ++target;
                const bool closed = after - body >= 2 && after[-1] == '>' && after[-2] == '?';
                if (std::string_view(body, static_cast<std::size_t>(target - body)) == "xml" &&
                    closed &&
                    DeclaresUtf8(std::string_view(
                        target,
                        static_cast<std::size_t>(std::max(after - 2 - target, std::ptrdiff_t{0})))))
                    declaresUtf8 = true;
            }
            p = after;
            break;
        }
        default: {
            const char* nameBegin = p;
            while (p < end && !EndsName(*p))
                ++p;
            if (p == nameBegin)
                Fail(kMissingElementName);
            const std::string_view name(nameBegin, static_cast<std::size_t>(p - nameBegin));
            // The rest of the tag; quoted attribute values may hold ">".
            const char* q = p;
            for (;;) {
                while (q < end && !kTagStop.stops[static_cast<unsigned char>(*q)])
                    ++q;
                if (q == end)
                    Fail(kMissingElementName);
                if (*q == '>')
                    break;
                const char* close = Find(q + 1, end, *q);
                if (!close)
                    Fail(kMissingElementName);
                q = close + 1;
            }
            const bool selfClosing = q > p && q[-1] == '/';
            ChildAt(open.size());
            if (open.empty()) {
                if (!rootSeen) {
                    rootSeen = true;
                    inRoot = !selfClosing;
                }
            } else if (inRoot && FRemaining > 0) {
                TestSetting(name, q + 1, selfClosing, open.size() + 1);
            }
            if (!selfClosing)
                open.push_back(static_cast<Offset>(nameBegin - FBegin));
            p = q + 1;
            break;
        }
        }
    }

    if (!open.empty())
        Fail(kMissingCloseTag, NameAt(FBegin + open.back(), end));
    if (!rootSeen)
        Fail(kNoRoot);
}

} // namespace

Settings ReadSettings(std::string_view fileBytes, const ICodePage& codePage) {
    if (fileBytes.empty())
        throw EXmlError(kUnsupportedEncoding);
    const std::size_t head = std::min<std::size_t>(fileBytes.size(), 4);
    for (const auto& start : kRefusedStarts)
        if (std::memcmp(fileBytes.data(), start, head) == 0)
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

    Scanner scanner(document, codePage);
    if (document.size() <= UINT32_MAX)
        scanner.Run<std::uint32_t>();
    else
        scanner.Run<std::size_t>();
    utf8 = utf8 || scanner.declaresUtf8;

    // The values, in order; the first setting missing or not convertible ends the reading.
    Settings settings;
    for (std::size_t s = 0; s < kSettingCount; ++s) {
        const Found& f = scanner.found[s];
        const std::string_view raw(f.begin, static_cast<std::size_t>(f.end - f.begin));
        bool ok = f.found;
        try {
            if (ok) {
                switch (static_cast<Setting>(s)) {
                case kCaption:
                    settings.caption = DecodeSettingsText(raw, utf8);
                    break;
                case kWidth:
                case kHeight:
                case kColor: {
                    std::int32_t* const targets[] = {&settings.width, &settings.height,
                                                     &settings.color};
                    const std::optional<std::int32_t> value = ParseSettingsInteger(raw);
                    ok = value.has_value();
                    if (ok)
                        *targets[s - kWidth] = *value;
                    break;
                }
                case kFullScreen:
                    settings.fullscreen = DecodeSettingsText(raw, utf8) == "yes";
                    break;
                case kLocalWithNetworking:
                    settings.localWithNetworking =
                        codePage.Lower(DecodeSettingsText(raw, utf8)) == "yes";
                    break;
                }
            }
        } catch (...) {
            // The reading's guard: whatever goes wrong with a value ends the reading quietly.
            ok = false;
        }
        if (!ok) {
            settings.stoppedAt = kSettingNames[s];
            break;
        }
    }
    return settings;
}

Settings LoadSettings(const std::string& path, const IFileSystem& files,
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
