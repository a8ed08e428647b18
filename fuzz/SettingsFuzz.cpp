// Fuzz target of the settings reader. Every input is used twice:
// - as a file: besides crashes and sanitizer reports, only load errors with the defined messages
//   escape (a named element's name taken from the file), the same document in UTF-16 reads the
//   same, integers convert back from their own decimal and hexadecimal forms, and decoding
//   references never lengthens a value;
// - as a recipe: its bytes choose a settings file that is written from known values (a tree of
//   elements with names in varied case, decoys, comments, CDATA, processing instructions, blanks,
//   named and numeric references, integers in every syntax, ANSI, UTF-8 or UTF-16 in either byte
//   order, at times spoilt at a known place), and what the reader returns must be exactly the
//   values written, or the exact message that the spoilt place calls for.

#include "platform/CodePage.h"
#include "settings/Settings.h"
#include "tests/support/Latin1CodePage.h"
#include "tests/support/Utf16Bytes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace malvesta;

constexpr std::array<const char*, 6> kSettingNames = {
    "caption", "width", "height", "color", "fullscreen", "LocalWithNetworking"};

const char kUnsupportedEncoding[] = "Unsupported string encoding";
const char kNoRoot[] = "No root element found in xml";
const char kMissingCloseTag[] = "Missing close tag in element ";
const char kIncorrectCloseTag[] = "Incorrect close tag in element ";
const char kMissingDataAfterLt[] = "Missing data after \"<\" in element ";
const char kMissingGtInCloseTag[] = "Missing \">\" in close tag of element ";
const char kMissingElementName[] = "Missing element name";

std::string Printable(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

[[noreturn]] void Broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "settings fuzz: %s: %s\n", what, Printable(detail).c_str());
    std::abort();
}

std::string Describe(const TSettings& s) {
    // Appended piece by piece: GCC 12 warns falsely about "literal" + string at -O3.
    std::string out = s.caption ? "caption=" + *s.caption : "no caption";
    for (const std::string& part :
         {std::to_string(s.width), std::to_string(s.height), std::to_string(s.color),
          std::to_string(s.fullscreen), std::to_string(s.localWithNetworking), s.stoppedAt})
        out.append(" ").append(part);
    return out;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

bool IsUtf16(std::string_view bytes) {
    using namespace std::string_view_literals;
    for (std::string_view p : {"\xFF\xFE"sv, "\xFE\xFF"sv, "<\0?\0"sv, "\0<\0?"sv})
        if (StartsWith(bytes, p))
            return true;
    return false;
}

// The message must be one of the defined texts; a message that names an element names one that
// the file holds (checked for 8-bit files), without ">" and not starting with a blank.
void CheckMessage(std::string_view bytes, const std::string& message) {
    for (const char* whole : {kUnsupportedEncoding, kNoRoot, kMissingElementName})
        if (message == whole)
            return;
    for (const char* prefix :
         {kMissingCloseTag, kIncorrectCloseTag, kMissingDataAfterLt, kMissingGtInCloseTag}) {
        if (!StartsWith(message, prefix))
            continue;
        // (A NUL in the name ends the message's text, so only its start is checked for blanks.)
        const std::string name = message.substr(std::strlen(prefix));
        if ((!name.empty() && static_cast<unsigned char>(name.front()) <= ' ') ||
            name.find('>') != std::string::npos)
            Broken("element name in a message", message);
        if (!IsUtf16(bytes) && bytes.find(name) == std::string_view::npos)
            Broken("message names an element the file does not hold", message);
        return;
    }
    Broken("unknown message", message);
}

std::string Outcome(std::string_view bytes, const ICodePage& codePage) {
    try {
        const TSettings s = ReadSettings(bytes, codePage);
        // The setting where reading stopped and all after it keep their defaults.
        int stop = 0;
        while (stop < 6 && s.stoppedAt != kSettingNames[stop])
            ++stop;
        if (stop == 6 && !s.stoppedAt.empty())
            Broken("unknown stop", s.stoppedAt);
        const bool defaults[] = {!s.caption,   s.width == 0,  s.height == 0,
                                 s.color == 0, !s.fullscreen, !s.localWithNetworking};
        for (int i = stop; i < 6; ++i)
            if (!defaults[i])
                Broken("a setting after the stop was read", s.stoppedAt);
        return Describe(s);
    } catch (const EXmlError& e) {
        CheckMessage(bytes, e.what());
        return std::string("error ") + e.what();
    }
}

// Whether the bytes are read as 8-bit text from their first byte on, so that their UTF-16 form
// narrows back to them.
bool PlainEightBit(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.empty() || bytes[0] == '\0' || bytes.size() < 4)
        return false;
    // The UTF-8 mark, UTF-16 starts and the refused starts that begin with a non-NUL byte.
    for (std::string_view p :
         {"\xEF\xBB\xBF"sv, "\xFF\xFE"sv, "\xFE\xFF"sv, "<\0?\0"sv, "<\0\0\0"sv, "Lo\xA7\x94"sv})
        if (StartsWith(bytes, p))
            return false;
    return true;
}

void CheckInteger(std::string_view text) {
    const std::optional<std::int32_t> value = ParseSettingsInteger(text);
    if (!value)
        return;
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(*value));
    if (ParseSettingsInteger(std::to_string(*value)) != value || ParseSettingsInteger(hex) != value)
        Broken("integer does not convert back", std::string(text));
}

// ---- Settings files written from known values ----

// The input's bytes as a sequence of choices; an exhausted recipe always chooses 0.
class TRecipe {
public:
    explicit TRecipe(std::string_view bytes) : FBytes(bytes) {}

    unsigned Pick(unsigned count) {
        if (count <= 1)
            return 0;
        const unsigned byte = FPos < FBytes.size() ? static_cast<unsigned char>(FBytes[FPos++]) : 0;
        return byte % count;
    }
    bool OneIn(unsigned count) { return Pick(count) == count - 1; }
    std::uint32_t Number() {
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n = n << 8 | Pick(256);
        return n;
    }
    template <class T, std::size_t N> const T& From(const T (&options)[N]) {
        return options[Pick(N)];
    }

private:
    std::string_view FBytes;
    std::size_t FPos = 0;
};

// A piece of an element's text: what the file holds and what it stands for once decoded.
struct TPiece {
    std::u16string written;
    std::string meaning;
};

// How the file's bytes are laid out.
enum TForm { kEightBit, kUtf8Mark, kUtf16LeMark, kUtf16BeMark, kUtf16Le, kUtf16Be };

// XML declarations and whether each makes the document UTF-8 for references.
struct TDeclaration {
    const char* text;
    bool utf8;
};
constexpr TDeclaration kDeclarations[] = {
    {"<?xml version=\"1.0\"?>", false},
    {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true},
    {"<?xml version='1.0' encoding = 'UTF-8' ?>", true},
    {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", false},
    {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", false},
    {"<?xml standalone=\"yes\" encoding=\"UTF-8\"?>", true},
    {"<?xml-stylesheet encoding=\"UTF-8\"?>", false},
    {"<?xml encoding=\"UTF-8 \"?>", false},
};

// Where a spoilt file can go wrong: a position, and the innermost open element there (empty at
// the top level).
struct TSite {
    std::size_t at;
    std::string open;
};

// The value found for a setting, after the blank and trimming rules.
struct TSlot {
    bool found = false;
    std::vector<TPiece> pieces;
    std::string integerCore; // integers: the text that converts, as written
    std::optional<std::int32_t> integer;
};

std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

std::string Utf8(std::uint32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 + (code >> 6));
        out += static_cast<char>(0x80 + (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 + (code >> 12));
        out += static_cast<char>(0x80 + ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 + (code & 0x3F));
    }
    return out;
}

std::string Hex(std::uint32_t value, TRecipe& recipe) {
    static const char kDigits[] = "0123456789abcdef0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[(value & 15) + (recipe.OneIn(2) ? 16 : 0)]);
        value >>= 4;
    } while (value != 0);
    return out;
}

// An integer in one of the syntaxes that convert to it.
std::string IntegerText(std::int32_t value, TRecipe& recipe) {
    std::string out(recipe.Pick(3) == 2 ? recipe.Pick(3) : 0, ' ');
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    if (recipe.OneIn(2)) {
        static const char* const kMarkers[] = {"$", "x", "X", "0x", "0X"};
        const bool negate = recipe.OneIn(3);
        out += negate ? "-" : recipe.OneIn(4) ? "+" : "";
        out += recipe.From(kMarkers);
        out.append(recipe.Pick(3) == 2 ? 1 + recipe.Pick(3) : 0, '0');
        out += Hex(negate ? 0u - bits : bits, recipe);
    } else {
        const std::uint64_t magnitude =
            value < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                      : static_cast<std::uint64_t>(value);
        out += value < 0 ? "-" : recipe.OneIn(4) ? "+" : value == 0 && recipe.OneIn(4) ? "-" : "";
        out.append(recipe.Pick(3) == 2 ? 1 + recipe.Pick(12) : 0, '0');
        out += std::to_string(magnitude);
    }
    return out;
}

class TGeneratedFile {
public:
    explicit TGeneratedFile(std::string_view recipe) : FRecipe(recipe) { Generate(); }

    const std::string& Bytes() const { return FBytes; }
    const std::string& Expected() const { return FExpected; }

private:
    void Generate();
    void Element(int depth, bool searched, bool isRoot);
    std::string Name(bool isRoot);
    void Attributes();
    void ChildItem(int depth, bool searched);
    void BetweenText(bool& crAfter);
    std::vector<TPiece> TextValue();
    std::vector<TPiece> WordValue();
    std::vector<TPiece> IntegerValue(std::string& core, std::optional<std::int32_t>& value);
    void Reference(std::uint32_t code, std::vector<TPiece>& pieces);
    void Literal(char16_t unit, std::vector<TPiece>& pieces);
    void TopLevelExtras(bool beforeRoot);
    void Spoil();
    std::string ExpectedSettings() const;

    void Write(std::string_view text) { FDoc += Widen(text); }
    void Write(const std::vector<TPiece>& pieces) {
        for (const TPiece& p : pieces)
            FDoc += p.written;
    }

    TRecipe FRecipe;
    TForm FForm = kEightBit;
    bool FUtf8 = false;
    bool FWideSeen = false; // the first code unit above U+00FF narrows to "?", later ones do not
    std::u16string FDoc;
    std::vector<TSite> FSites;
    std::array<TSlot, 6> FSlots;
    int FElements = 0;
    std::string FBytes;
    std::string FExpected;
};

void TGeneratedFile::Generate() {
    static const TForm kForms[] = {kEightBit,    kEightBit,    kEightBit, kUtf8Mark,
                                   kUtf16LeMark, kUtf16BeMark, kUtf16Le,  kUtf16Be};
    FForm = FRecipe.From(kForms);
    const bool wide = FForm >= kUtf16LeMark;

    // Files refused for their first bytes, however they go on.
    if (!wide && FRecipe.OneIn(24)) {
        static const char kRefused[][5] = {"\0\0\xFE\xFF", "\xFF\xFE\0\0", "\0\0\xFF\xFE",
                                           "\xFE\xFF\0\0", "\0\0\0<",      "<\0\0\0",
                                           "\0\0<\0",      "\0<\0\0",      "Lo\xA7\x94"};
        const std::size_t length = FRecipe.Pick(5); // 0: the empty file
        FBytes.assign(FRecipe.From(kRefused), length);
        if (length == 4)
            FBytes += "<r><caption>Q</caption></r>";
        FExpected = std::string("error ") + kUnsupportedEncoding;
        return;
    }

    // Top-level declarations, decided first: they say how references decode.
    const int leading = static_cast<int>(FRecipe.Pick(std::size(kDeclarations) + 2)) - 2;
    const int trailing =
        FRecipe.OneIn(6) ? static_cast<int>(FRecipe.Pick(std::size(kDeclarations))) : -1;
    const bool needsStart = FForm == kUtf16Le || FForm == kUtf16Be;
    const int prolog = leading < 0 && needsStart ? 0 : leading;
    FUtf8 = FForm == kUtf8Mark || (prolog >= 0 && kDeclarations[prolog].utf8) ||
            (trailing >= 0 && kDeclarations[trailing].utf8);

    if (prolog >= 0) {
        Write(kDeclarations[prolog].text);
        if (FRecipe.OneIn(2))
            Write("\r\n");
    } else if (FRecipe.OneIn(4)) {
        Write("text before the root ");
    }
    TopLevelExtras(true);
    const bool noRoot = FRecipe.OneIn(20);
    if (!noRoot) {
        Element(0, false, true);
        FSites.push_back({FDoc.size(), ""});
    }
    TopLevelExtras(false);
    if (trailing >= 0)
        Write(kDeclarations[trailing].text);
    if (!noRoot && FRecipe.OneIn(4)) {
        Element(1, false, false); // a second top-level element: checked, never searched
        FSites.push_back({FDoc.size(), ""});
    }

    if (noRoot && FDoc.empty())
        Write(" "); // an empty file is refused for its encoding
    if (noRoot)
        FExpected = std::string("error ") + kNoRoot;
    else if (FRecipe.OneIn(5))
        Spoil();
    else
        FExpected = ExpectedSettings();

    switch (FForm) {
    case kEightBit:
        FBytes.clear();
        for (char16_t u : FDoc)
            FBytes += static_cast<char>(u);
        break;
    case kUtf8Mark:
        FBytes = "\xEF\xBB\xBF";
        for (char16_t u : FDoc)
            FBytes += static_cast<char>(u);
        break;
    case kUtf16LeMark:
    case kUtf16BeMark:
        FBytes = Utf16(FDoc, FForm == kUtf16BeMark, true);
        break;
    case kUtf16Le:
    case kUtf16Be:
        FBytes = Utf16(FDoc, FForm == kUtf16Be, false);
        break;
    }
}

void TGeneratedFile::TopLevelExtras(bool beforeRoot) {
    const unsigned count = FRecipe.Pick(3);
    for (unsigned i = 0; i < count; ++i) {
        switch (FRecipe.Pick(6)) {
        case 0:
            Write("<!-- a comment, <caption>not this</caption> -->");
            break;
        case 1:
            if (FForm >= kUtf16LeMark) {
                Write("<!-- ");
                FDoc += u'\u4E41';
                FWideSeen = true;
                Write(" -->");
            } else {
                Write("<!---->");
            }
            break;
        case 2:
            Write(beforeRoot ? "<!DOCTYPE quiz [\r\n <!ENTITY e \"x>y\">\r\n <!-- ]> -->\r\n]>"
                             : "<?pi <caption>no</caption>?>");
            break;
        case 3:
            Write("\r\n");
            break;
        case 4:
            Write(beforeRoot ? "<?target data?>" : "trailing text");
            break;
        default:
            Write("<![CDATA[<caption>no</caption>]]>");
            break;
        }
    }
}

std::string TGeneratedFile::Name(bool isRoot) {
    static const char* const kRoots[] = {"quiz", "r", "Settings", "caption", "WIDTH", "color"};
    static const char* const kDecoys[] = {"item",     "title",           "captions",  "cap",
                                          "widths",   "heigh",           "colour",    "a",
                                          "Caption_", "capti\xF3n",      "c:caption", "fullscreens",
                                          "settings", "LocalWithNetwork"};
    std::string name;
    if (isRoot)
        name = FRecipe.From(kRoots);
    else if (FRecipe.OneIn(3))
        name = FRecipe.From(kDecoys);
    else
        name = kSettingNames[FRecipe.Pick(6)];
    // Letter case varies.
    if (FRecipe.OneIn(2))
        for (char& c : name)
            if (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && FRecipe.OneIn(2))
                c = static_cast<char>(c ^ 0x20);
    return name;
}

void TGeneratedFile::Attributes() {
    static const char* const kAttributes[] = {" id=\"1\"", " title='a>b\"c'", "\r\n\tx = \"/>\"",
                                              " a='' b=\"<caption>\""};
    const unsigned count = FRecipe.Pick(3) == 2 ? 1 + FRecipe.Pick(2) : 0;
    for (unsigned i = 0; i < count; ++i)
        Write(FRecipe.From(kAttributes));
}

void TGeneratedFile::Literal(char16_t unit, std::vector<TPiece>& pieces) {
    std::string meaning;
    if (unit <= 0xFF)
        meaning = static_cast<char>(unit);
    else
        meaning = FWideSeen ? static_cast<char>(unit & 0xFF) : '?';
    if (unit > 0xFF)
        FWideSeen = true;
    pieces.push_back({std::u16string(1, unit), meaning});
}

// A numeric character reference to the code, in one of the syntaxes that decode to it.
void TGeneratedFile::Reference(std::uint32_t code, std::vector<TPiece>& pieces) {
    std::string text = "&#";
    if (FRecipe.OneIn(3)) {
        text.append(1 + FRecipe.Pick(2), ' ');
        text += IntegerText(static_cast<std::int32_t>(code), FRecipe);
    } else if (FRecipe.OneIn(2)) {
        text += FRecipe.OneIn(2) ? "x" : "X";
        text += Hex(code, FRecipe);
    } else {
        text += IntegerText(static_cast<std::int32_t>(code), FRecipe);
    }
    text += ';';
    pieces.push_back({Widen(text), FUtf8 ? Utf8(code) : std::string(1, static_cast<char>(code))});
}

std::vector<TPiece> TGeneratedFile::TextValue() {
    static const char kLiterals[] = "Quiz 1 - A>B; \"x\" 'y' \t\r\n\x01\x1F\xE9\xFF";
    static const char* const kNamed[][2] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&quot;", "\""}};
    // Candidates that stand for themselves.
    static const char* const kKept[] = {"&nbsp;", "&AMP;",          "&Apos;",   "&#;",
                                        "&#x;",   "&#xG1;",         "&#12a;",   "&#-1;",
                                        "&#1 ;",  "&#99999999999;", "&#65535;", "&#$;"};
    std::vector<TPiece> pieces;
    const unsigned count = FRecipe.Pick(14);
    for (unsigned i = 0; i < count; ++i) {
        switch (FRecipe.Pick(8)) {
        case 0:
        case 1:
        case 2:
            Literal(static_cast<unsigned char>(kLiterals[FRecipe.Pick(sizeof kLiterals - 1)]),
                    pieces);
            break;
        case 3: {
            const auto& named = FRecipe.From(kNamed);
            pieces.push_back({Widen(named[0]), named[1]});
            break;
        }
        case 4: {
            const std::uint32_t code = FUtf8 ? FRecipe.Number() % 65535 : FRecipe.Pick(255);
            Reference(code, pieces);
            break;
        }
        case 5: {
            const char* kept = FRecipe.From(kKept);
            pieces.push_back({Widen(kept), kept});
            break;
        }
        case 6:
            if (!FUtf8) {
                pieces.push_back({u"&#255;", "&#255;"});
                break;
            }
            Reference(0x20AC, pieces);
            break;
        default:
            if (FForm >= kUtf16LeMark) {
                static const char16_t kWide[] = {0x4E41, 0x0141, 0x2062, 0x0163};
                Literal(FRecipe.From(kWide), pieces);
            } else {
                Literal(u' ', pieces);
            }
            break;
        }
    }
    // A lone "&" with no ";" after it is copied as it stands, and so is the rest.
    if (FRecipe.OneIn(8)) {
        pieces.push_back({u"&", "&"});
        Literal(u'x', pieces);
        Literal(u' ', pieces);
    }
    return pieces;
}

// A word for the yes/no settings, each letter written as it is or as a reference.
std::vector<TPiece> TGeneratedFile::WordValue() {
    static const char* const kWords[] = {"yes",  "no", "Yes", "YES",  "yEs",  "yes ",
                                         " yes", "",   "y",   "yess", "ye s", "yes\t"};
    std::vector<TPiece> pieces;
    for (const char* c = FRecipe.From(kWords); *c; ++c) {
        if (FRecipe.OneIn(4))
            Reference(static_cast<unsigned char>(*c), pieces);
        else
            Literal(static_cast<unsigned char>(*c), pieces);
    }
    return pieces;
}

std::vector<TPiece> TGeneratedFile::IntegerValue(std::string& core,
                                                 std::optional<std::int32_t>& value) {
    // Texts that never convert.
    static const char* const kInvalid[] = {
        "",       " ",           "+",          "-",   "$",          "0x",          "x",
        "1 2",    "12a",         "$123456789", "1.5", "2147483648", "-2147483649", "++1",
        "0x-1",   "\t1",         "&#56;00",    "1e3", "$G",         "- 1",         "0x 1",
        "\r\n80", "99999999999", "+-1",        "0$1", "\xFF"};
    if (FRecipe.OneIn(6)) {
        core = FRecipe.From(kInvalid);
        value.reset();
    } else {
        static const std::int32_t kValues[] = {
            0, 1, 800, 600, 16777215, -16777201, -1, 2147483647, -2147483647 - 1};
        const std::int32_t v =
            FRecipe.OneIn(3) ? static_cast<std::int32_t>(FRecipe.Number()) : FRecipe.From(kValues);
        core = IntegerText(v, FRecipe);
        value = v;
    }
    std::vector<TPiece> pieces;
    for (char c : core)
        Literal(static_cast<unsigned char>(c), pieces);
    // A blank after the digits: the value converts only when trimming takes it away.
    if (FRecipe.OneIn(4)) {
        static const char16_t kBlanks[] = {u' ', u'\r', u'\n', u'\t'};
        const unsigned count = 1 + FRecipe.Pick(2);
        for (unsigned i = 0; i < count; ++i)
            Literal(FRecipe.From(kBlanks), pieces);
    }
    return pieces;
}

// Text between an element's children, or after the last: blanks, with or without a CR.
void TGeneratedFile::BetweenText(bool& crAfter) {
    static const char* const kTexts[] = {"", "\r\n  ", "\n  ", " ", "\r", "x\ry", "\t", "more"};
    const std::string text = FRecipe.From(kTexts);
    Write(text);
    crAfter = text.find('\r') != std::string::npos;
}

void TGeneratedFile::ChildItem(int depth, bool searched) {
    switch (FRecipe.Pick(6)) {
    case 0:
    case 1:
        if (depth < 4 && FElements < 40) {
            Element(depth + 1, searched, false);
            break;
        }
        [[fallthrough]];
    case 2:
        Write(FRecipe.OneIn(2) ? "<!-- <caption>no</caption> -->" : "<!--\r-->");
        break;
    case 3:
        Write("<![CDATA[<width>1</width>\r]]>");
        break;
    case 4:
        Write(FRecipe.OneIn(2) ? "<?pi x?>" : "<?xml encoding=\"UTF-8\"?>");
        break;
    default:
        Write("<b/>");
        break;
    }
}

// An element with its content; in the root (searched) the first of each setting's name records
// what it holds.
void TGeneratedFile::Element(int depth, bool searched, bool isRoot) {
    ++FElements;
    const std::string name = Name(isRoot);
    int setting = -1;
    for (int s = 0; s < 6 && searched; ++s)
        if (AsciiLower(name) == AsciiLower(kSettingNames[s]) && !FSlots[s].found)
            setting = s;
    if (setting >= 0)
        FSlots[setting].found = true;

    Write("<" + name);
    Attributes();
    if (FRecipe.OneIn(6)) {
        Write(FRecipe.OneIn(2) ? "/>" : " />");
        return; // the empty value
    }
    Write(">");
    FSites.push_back({FDoc.size(), name});

    // The value: the text before the first child, written by the kind of setting the name
    // names (decoys and other elements get text).
    std::string core;
    std::optional<std::int32_t> integer;
    const std::string lower = AsciiLower(name);
    std::vector<TPiece> value;
    if (lower == "width" || lower == "height" || lower == "color")
        value = IntegerValue(core, integer);
    else if (lower == "fullscreen" || lower == "localwithnetworking")
        value = WordValue();
    else
        value = TextValue();
    Write(value);

    const unsigned children = FRecipe.Pick(4);
    bool crAfterLast = false;
    for (unsigned i = 0; i < children; ++i) {
        ChildItem(depth, searched || isRoot);
        FSites.push_back({FDoc.size(), name});
        BetweenText(crAfterLast);
    }

    // The close tag, in any letter case, with blanks around the name.
    std::string close = name;
    for (char& c : close)
        if (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && FRecipe.OneIn(3))
            c = static_cast<char>(c ^ 0x20);
    static const char* const kBlanks[] = {"", "", " ", "\t", "\r\n"};
    Write("</" + std::string(FRecipe.From(kBlanks)) + close + FRecipe.From(kBlanks) + ">");

    if (setting < 0)
        return;
    // A run of blanks only is no text; with children and a CR after the last of them, trailing
    // LF, CR and spaces go.
    bool blank = true;
    for (const TPiece& p : value)
        blank = blank && p.written.size() == 1 && p.written[0] <= u' ';
    if (blank)
        value.clear();
    if (children > 0 && crAfterLast) {
        while (!value.empty() && value.back().written.size() == 1 &&
               (value.back().written[0] == u'\n' || value.back().written[0] == u'\r' ||
                value.back().written[0] == u' '))
            value.pop_back();
    }
    TSlot& slot = FSlots[setting];
    slot.pieces = std::move(value);
    slot.integerCore = core;
    slot.integer = integer;
}

std::string TGeneratedFile::ExpectedSettings() const {
    TSettings s;
    for (std::size_t i = 0; i < FSlots.size(); ++i) {
        const TSlot& slot = FSlots[i];
        std::string meaning, written;
        for (const TPiece& p : slot.pieces) {
            meaning += p.meaning;
            for (char16_t u : p.written)
                written += static_cast<char>(u);
        }
        bool ok = slot.found;
        if (ok) {
            switch (i) {
            case 0:
                s.caption = meaning;
                break;
            case 1:
            case 2:
            case 3:
                ok = slot.integer && written == slot.integerCore;
                if (ok)
                    (i == 1 ? s.width : i == 2 ? s.height : s.color) = *slot.integer;
                break;
            case 4:
                s.fullscreen = meaning == "yes";
                break;
            default:
                s.localWithNetworking = AsciiLower(meaning) == "yes";
                break;
            }
        }
        if (!ok) {
            s.stoppedAt = kSettingNames[i];
            break;
        }
    }
    return Describe(s);
}

// Spoils the file at one of its sites with a fault whose message is known.
void TGeneratedFile::Spoil() {
    const TSite site =
        FSites[FRecipe.Pick(static_cast<unsigned>(std::min<std::size_t>(FSites.size(), 256)))];
    struct TFault {
        const char* insert;
        bool cut; // the file ends after the insertion
        const char* message;
        bool namesOpen; // the message names the innermost open element
    };
    static const TFault kInElement[] = {
        {"", true, kMissingCloseTag, true},
        {"<", true, kMissingDataAfterLt, true},
        {"<!-- not closed", true, kMissingCloseTag, true},
        {"<![CDATA[ not closed", true, kMissingCloseTag, true},
        {"<?pi not closed", true, kMissingCloseTag, true},
        {"</", true, kMissingGtInCloseTag, true},
        {"<>", false, kMissingElementName, false},
        {"< a>", false, kMissingElementName, false},
        {"<a", true, kMissingElementName, false},
        {"<a b=\">", true, kMissingElementName, false},
        {nullptr, false, kIncorrectCloseTag, true},  // a close tag of another name
        {nullptr, true, kMissingGtInCloseTag, true}, // its own close tag, cut before ">"
    };
    static const TFault kAtTopLevel[] = {
        {"</x >", false, kIncorrectCloseTag, false}, {"</ x", true, kMissingGtInCloseTag, false},
        {"<", true, kMissingElementName, false},     {"<>", false, kMissingElementName, false},
        {"<second>", true, kMissingCloseTag, false},
    };
    const TFault& fault = site.open.empty() ? FRecipe.From(kAtTopLevel) : FRecipe.From(kInElement);
    std::string insert = fault.insert ? fault.insert : "</" + site.open;
    if (!fault.insert && !fault.cut)
        insert += "x>";
    std::u16string tail = fault.cut ? u"" : FDoc.substr(site.at);
    FDoc = FDoc.substr(0, site.at) + Widen(insert) + tail;
    std::string named;
    if (fault.namesOpen)
        named = site.open;
    else if (site.open.empty() && fault.message != kMissingElementName)
        named = fault.message == kMissingCloseTag ? "second" : "x";
    FExpected = std::string("error ") + fault.message + named;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Latin1CodePage codePage;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string direct = Outcome(bytes, codePage);
    if (PlainEightBit(bytes)) {
        for (bool bigEndian : {false, true}) {
            const std::string wide = Outcome(Utf16(Widen(bytes), bigEndian, true), codePage);
            if (wide != direct)
                Broken("UTF-16 form reads differently", direct + " | " + wide);
        }
    }

    if (size <= 64)
        CheckInteger(bytes);
    for (bool utf8 : {false, true}) {
        const std::string text = DecodeSettingsText(bytes, utf8);
        if (text.size() > bytes.size() || (bytes.find('&') == bytes.npos && text != bytes))
            Broken("decoding grew or changed plain text", std::string(bytes));
    }

    const TGeneratedFile file(bytes);
    const std::string read = Outcome(file.Bytes(), codePage);
    if (read != file.Expected())
        Broken("a generated file reads differently",
               "expected " + file.Expected() + " | read " + read + " | file " + file.Bytes());
    return 0;
}
