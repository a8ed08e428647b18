// The code page on POSIX systems, through iconv: the Windows code page of the user's locale
// unless the program is told another.

#include "platform/CodePage.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <iconv.h>
#include <locale.h>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace malvesta {

namespace {

constexpr const char* kWide = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr char kDefaultChar = '?';
constexpr char16_t kWideDefaultChar = 0xFFFD;
// Characters (or bytes) handed to iconv in one call.
constexpr std::size_t kChunk = 1024;
// Texts shorter than this are narrowed through iconv directly (see FromWide).
constexpr std::size_t kShortText = 64;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

class TIconv {
public:
    TIconv(const std::string& to, const std::string& from)
        : FCd(::iconv_open(to.c_str(), from.c_str())) {}
    TIconv(TIconv&& other) noexcept : FCd(std::exchange(other.FCd, Invalid())) {}
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    TIconv& operator=(TIconv&&) = delete;
    ~TIconv() {
        if (FCd != Invalid())
            ::iconv_close(FCd);
    }
    explicit operator bool() const { return FCd != Invalid(); }

    // Converts as much as it can, appending to out; returns the input bytes consumed and the
    // errno that stopped it (0 when all input was converted).
    std::pair<std::size_t, int> Convert(const char* in, std::size_t size, std::string& out) {
        char* inPtr = const_cast<char*>(in);
        std::size_t inLeft = size;
        char buffer[4096];
        for (;;) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = ::iconv(FCd, &inPtr, &inLeft, &outPtr, &outLeft);
            const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (error == E2BIG)
                continue;
            return {size - inLeft, error};
        }
    }

    // Forgets any shift state without writing the bytes that would end it.
    void Reset() { ::iconv(FCd, nullptr, nullptr, nullptr, nullptr); }

    // Returns to the initial shift state, for stateful encodings.
    void Flush(std::string& out) {
        char buffer[64];
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        ::iconv(FCd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    }

private:
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t FCd;
};

// A locale with full Unicode case mappings and transliteration tables, whatever the
// process's own locale is.
locale_t UnicodeLocale() {
    static const locale_t locale = [] {
        locale_t l = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        if (l == nullptr)
            l = ::newlocale(LC_ALL_MASK, "C", nullptr);
        return l;
    }();
    return locale;
}

// Runs within a block with the Unicode locale as this thread's locale.
class TScopedLocale {
public:
    TScopedLocale() : FOld(UnicodeLocale() ? ::uselocale(UnicodeLocale()) : nullptr) {}
    TScopedLocale(const TScopedLocale&) = delete;
    TScopedLocale& operator=(const TScopedLocale&) = delete;
    ~TScopedLocale() {
        if (FOld != nullptr)
            ::uselocale(FOld);
    }

private:
    locale_t FOld;
};

std::string ToUpperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

char16_t LowerWide(char16_t c) {
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    const wint_t lower = ::towlower_l(static_cast<wint_t>(c), UnicodeLocale());
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
}

class TIconvCodePage final : public ICodePage {
public:
    explicit TIconvCodePage(std::string name) : FName(std::move(name)) {
        const std::string upper = ToUpperAscii(FName);
        FWindows1252 = upper == "WINDOWS-1252" || upper == "CP1252";
        BuildTables();
        FStartsWithoutHeader = TNarrowing(*this).StartsWithoutHeader();
    }

    std::string FromWide(std::u16string_view text) const override {
        std::string out;
        std::size_t unit = 0;
        // A short text (a command's code, a path) goes through iconv as it is: setting up the
        // per-character table below costs more than it saves there.
        if (text.size() < kShortText || !FStartsWithoutHeader)
            return FromWideInPieces(text, unit, out);
        TNarrowing narrowing(*this);
        // Each character is converted once, alone, and its bytes (mapped, best fit or default
        // alike) are reused wherever it comes again: a text full of characters the code page
        // lacks converts as fast as one it maps. The bytes go straight into out, which grows
        // as needed and is cut to size at the end.
        out.resize(text.size() + 16);
        std::size_t used = 0;
        while (unit < text.size()) {
            if (out.size() - used < 4)
                out.resize(out.size() + out.size() / 2 + 16);
            const char16_t c = text[unit];
            const std::string* bytes = nullptr;
            if (IsHighSurrogate(c) && unit + 1 < text.size() && IsLowSurrogate(text[unit + 1])) {
                bytes = narrowing.Pair(text.substr(unit, 2));
                if (bytes == nullptr) {
                    out.resize(used);
                    return FromWideInPieces(text, unit, out);
                }
                unit += 2;
            } else {
                const std::uint32_t entry = narrowing.Unit(c);
                if (entry == TNarrowing::kShifting) {
                    out.resize(used);
                    return FromWideInPieces(text, unit, out);
                }
                ++unit;
                if (entry == TNarrowing::kLong) {
                    bytes = narrowing.LongUnit(c);
                } else {
                    // Up to three bytes, low byte first; writing all three is harmless, as
                    // at least four bytes are free.
                    out[used] = static_cast<char>(entry & 0xFF);
                    out[used + 1] = static_cast<char>((entry >> 8) & 0xFF);
                    out[used + 2] = static_cast<char>((entry >> 16) & 0xFF);
                    used += entry >> 24;
                    continue;
                }
            }
            if (out.size() - used < bytes->size() + 4)
                out.resize(used + bytes->size() + out.size() / 2 + 16);
            std::memcpy(out.data() + used, bytes->data(), bytes->size());
            used += bytes->size();
        }
        out.resize(used);
        return out;
    }

    std::u16string ToWide(std::string_view text) const override {
        std::u16string out;
        out.reserve(text.size());
        TIconv strict(kWide, FName);
        std::string buffer;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t end = std::min(text.size(), pos + kChunk);
            const auto [used, error] = strict.Convert(text.data() + pos, end - pos, buffer);
            pos += used;
            if (error == EINVAL && end < text.size() && used > 0)
                continue; // a character split by the piece's end: the next piece takes it whole
            if (error == 0)
                continue;
            AppendUnits(buffer, out);
            buffer.clear();
            out += UndefinedByte(static_cast<unsigned char>(text[pos]));
            ++pos;
        }
        AppendUnits(buffer, out);
        return out;
    }

    std::string Lower(std::string_view text) const override {
        if (FSingleByte) {
            std::string out(text);
            for (char& c : out)
                c = static_cast<char>(FLower[static_cast<unsigned char>(c)]);
            return out;
        }
        std::u16string wide = ToWide(text);
        if (FromWide(wide) != text)
            return LowerAscii(text); // would not survive the trip through wide characters
        for (char16_t& c : wide)
            c = LowerWide(c);
        return FromWide(wide);
    }

    bool SameText(std::string_view a, std::string_view b) const override {
        if (FSingleByte) {
            if (a.size() != b.size())
                return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (FLower[static_cast<unsigned char>(a[i])] !=
                    FLower[static_cast<unsigned char>(b[i])])
                    return false;
            return true;
        }
        std::u16string wa = ToWide(a);
        std::u16string wb = ToWide(b);
        if (wa.size() != wb.size())
            return false;
        for (std::size_t i = 0; i < wa.size(); ++i)
            if (LowerWide(wa[i]) != LowerWide(wb[i]))
                return false;
        return true;
    }

private:
    // The narrowing of one text, character by character: each character's bytes are worked
    // out once, by converting it alone, and kept for the rest of the text. That holds while
    // the code page carries no state from one character to the next; a code page that does
    // (ISO-2022, UTF-7, EBCDIC with shift codes, a byte-order mark) shows itself by leaving a
    // shift state behind, and the rest of its text goes through FromWideInPieces.
    class TNarrowing {
    public:
        // Unit() results besides bytes: more than three bytes (see LongUnit), and a code page
        // with state.
        static constexpr std::uint32_t kLong = 0xFFFFFFFE;
        static constexpr std::uint32_t kShifting = 0xFFFFFFFF;

        explicit TNarrowing(const TIconvCodePage& page)
            : FPage(page), FStrict(page.FName, kWide), FTranslit(page.FName + "//TRANSLIT", kWide) {
        }

        // Whether the code page writes nothing ahead of the first character (a byte-order
        // mark, an escape sequence naming the character set): "AA" must give the bytes of "A"
        // twice.
        bool StartsWithoutHeader() {
            std::string one, two;
            return FStrict && Alone(u"A", one) == TResult::Mapped &&
                   Alone(u"AA", two) == TResult::Mapped && two == one + one;
        }

        // Up to three bytes in the low bytes and their count in the top byte; or kLong, or
        // kShifting.
        std::uint32_t Unit(char16_t c) {
            if (FUnits.empty())
                FUnits.assign(0x10000, 0);
            std::uint32_t& entry = FUnits[c];
            if (entry == 0)
                entry = Pack(c);
            return entry;
        }
        const std::string* LongUnit(char16_t c) { return &FOthers[c]; }

        // The bytes of a surrogate pair, or nothing for a code page with state.
        const std::string* Pair(std::u16string_view pair) {
            const std::uint32_t key = (0x10000u + ((pair[0] - 0xD800u) << 10)) |
                                      (pair[1] - 0xDC00u); // above any single unit
            auto found = FOthers.find(key);
            if (found == FOthers.end()) {
                std::string bytes;
                if (Convert(pair, bytes) == TResult::Shifting)
                    return nullptr;
                found = FOthers.emplace(key, std::move(bytes)).first;
            }
            return &found->second;
        }

    private:
        enum class TResult { Mapped, Missing, Shifting };

        // Converts characters from the initial state; Shifting when the state they leave is
        // another one.
        TResult Alone(std::u16string_view c, std::string& bytes) {
            FStrict.Reset();
            const auto [used, error] =
                FStrict.Convert(reinterpret_cast<const char*>(c.data()), c.size() * 2, bytes);
            if (error != 0 || used != c.size() * 2) {
                FStrict.Reset();
                return TResult::Missing;
            }
            std::string tail;
            FStrict.Flush(tail);
            return tail.empty() ? TResult::Mapped : TResult::Shifting;
        }

        // The bytes for one character (a unit or a surrogate pair): its own when the code page
        // has it; otherwise the best fit when one is known, the default character when not.
        TResult Convert(std::u16string_view c, std::string& bytes) {
            const TResult result = Alone(c, bytes);
            if (result == TResult::Missing)
                bytes = FPage.BestFit(FTranslit, c);
            return result;
        }

        std::uint32_t Pack(char16_t c) {
            std::string bytes;
            if (Convert(std::u16string_view(&c, 1), bytes) == TResult::Shifting)
                return kShifting;
            if (bytes.empty() || bytes.size() > 3) {
                FOthers[c] = std::move(bytes);
                return kLong;
            }
            std::uint32_t entry = static_cast<std::uint32_t>(bytes.size()) << 24;
            for (std::size_t i = 0; i < bytes.size(); ++i)
                entry |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
            return entry;
        }

        const TIconvCodePage& FPage;
        TIconv FStrict;
        TIconv FTranslit;
        std::vector<std::uint32_t> FUnits;                      // by code unit; 0: not known yet
        std::unordered_map<std::uint32_t, std::string> FOthers; // pairs and long bytes
    };

    // Converts text[unit...] onto out through iconv in pieces, from the initial state: for a
    // code page with state. Characters it lacks get their best fit or the default character.
    std::string FromWideInPieces(std::u16string_view text, std::size_t unit,
                                 std::string& out) const {
        TIconv strict(FName, kWide);
        TIconv translit(FName + "//TRANSLIT", kWide);
        std::unordered_map<std::uint32_t, std::string> fits;
        const char* bytes = reinterpret_cast<const char*>(text.data());
        while (unit < text.size()) {
            // iconv's first step takes in all the input it is given, however soon the second
            // stops: short pieces keep a text full of missing characters from going quadratic.
            std::size_t end = std::min(text.size(), unit + kChunk);
            if (end < text.size() && IsHighSurrogate(text[end - 1]))
                --end;
            const auto [used, error] = strict.Convert(bytes + 2 * unit, 2 * (end - unit), out);
            unit += used / 2;
            if (error == 0)
                continue;
            // One character the code page lacks (or a lone surrogate).
            const std::size_t units = IsHighSurrogate(text[unit]) && unit + 1 < text.size() &&
                                              IsLowSurrogate(text[unit + 1])
                                          ? 2
                                          : 1;
            const std::u16string_view missing = text.substr(unit, units);
            const std::uint32_t key =
                units == 2 ? (std::uint32_t{missing[0]} << 16) | missing[1] : missing[0];
            auto found = fits.find(key);
            if (found == fits.end())
                found = fits.emplace(key, BestFit(translit, missing)).first;
            out += found->second;
            unit += units;
        }
        strict.Flush(out);
        return std::move(out);
    }

    static void AppendUnits(const std::string& bytes, std::u16string& out) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            char16_t u;
            std::memcpy(&u, bytes.data() + i, 2);
            out += u;
        }
    }

    static std::string LowerAscii(std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }

    // Windows-1252 leaves five bytes unassigned; Windows maps them to the C1 controls of the
    // same value, and so do we. Elsewhere an undefined byte becomes U+FFFD.
    bool IsWindows1252Gap(unsigned c) const {
        return FWindows1252 && (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D);
    }
    char16_t UndefinedByte(unsigned char b) const {
        return IsWindows1252Gap(b) ? static_cast<char16_t>(b) : kWideDefaultChar;
    }

    std::string BestFit(TIconv& translit, std::u16string_view c) const {
        if (c.size() == 1 && IsWindows1252Gap(c[0]))
            return std::string(1, static_cast<char>(c[0]));
        if (c.size() == 1 && c[0] >= 0xD800 && c[0] <= 0xDFFF)
            return std::string(1, kDefaultChar);
        if (!translit)
            return std::string(1, kDefaultChar);
        std::string fit;
        {
            TScopedLocale unicode;
            const auto [used, error] =
                translit.Convert(reinterpret_cast<const char*>(c.data()), c.size() * 2, fit);
            if (error != 0 || used != c.size() * 2)
                return std::string(1, kDefaultChar);
        }
        // Only a one-character stand-in counts as a best fit ("Ā" → "A", not "€" → "EUR").
        if (fit.empty() || fit.size() > 2 || ToWide(fit).size() != 1)
            return std::string(1, kDefaultChar);
        return fit;
    }

    // Lower-casing of a single-byte code page goes byte by byte through a table made once
    // from the Unicode case mappings of the byte's character.
    void BuildTables() {
        FSingleByte = true;
        TIconv probe(kWide, FName);
        TIconv reverse(FName, kWide);
        for (unsigned b = 0; b < 256; ++b) {
            FLower[b] = static_cast<unsigned char>(b);
            const char byte = static_cast<char>(b);
            std::string converted;
            const auto [used, error] = probe.Convert(&byte, 1, converted);
            if (error == EINVAL) {
                FSingleByte = false; // a lead byte of a multi-byte character
                continue;
            }
            if (error != 0 || converted.size() != 2)
                continue;
            std::u16string wide;
            AppendUnits(converted, wide);
            const char16_t lower = LowerWide(wide[0]);
            if (lower == wide[0])
                continue;
            std::string back;
            const auto [usedBack, errorBack] =
                reverse.Convert(reinterpret_cast<const char*>(&lower), 2, back);
            if (errorBack == 0 && back.size() == 1)
                FLower[b] = static_cast<unsigned char>(back[0]);
        }
    }

    std::string FName;
    bool FWindows1252 = false;
    bool FStartsWithoutHeader = false; // the code page writes nothing ahead of a text
    bool FSingleByte = true;
    unsigned char FLower[256] = {};
};

// The user's locale for character handling, by the environment's order of precedence.
std::string_view CharacterLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

} // namespace

std::unique_ptr<ICodePage> MakeSystemCodePage() {
    return MakeCodePage(std::to_string(AnsiCodePageOfLocale(CharacterLocaleName())));
}

std::unique_ptr<ICodePage> MakeCodePage(std::string_view name) {
    // A Windows code page number stands for iconv's name of it.
    const bool number = !name.empty() && name.size() <= 5 &&
                        name.find_first_not_of("0123456789") == std::string_view::npos;
    const std::string n = number ? "CP" + std::string(name) : std::string(name);
    if (n.empty() || n.find('/') != std::string::npos || !TIconv(n, kWide) || !TIconv(kWide, n))
        throw std::invalid_argument("Unknown code page \"" + std::string(name) + "\"");
    return std::make_unique<TIconvCodePage>(n);
}

} // namespace malvesta
