// Converting a 4 MB result text (2 M UTF-16 units) to the code page before it is saved, in
// Windows-1252 and Shift-JIS: plain ASCII, characters the code page maps, and characters it
// lacks (which get a best fit or the default character). Text the code page cannot map should
// convert about as fast as text it maps.

#include "platform/CodePage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

namespace {

constexpr std::size_t kUnits = 2 * 1024 * 1024;

enum class TText { Ascii, Latin, Cjk, Mixed };

// Characters drawn at random from one range, so a text holds a few hundred to a few thousand
// different ones, as real text does.
std::u16string MakeText(TText kind) {
    std::mt19937 random(19);
    std::u16string text;
    text.reserve(kUnits);
    while (text.size() < kUnits) {
        switch (kind) {
        case TText::Ascii:
            text += static_cast<char16_t>(0x20 + random() % 95);
            break;
        case TText::Latin: // letters with accents, all in Windows-1252
            text += static_cast<char16_t>(0xC0 + random() % 64);
            break;
        case TText::Cjk: // common ideographs
            text += static_cast<char16_t>(0x4E00 + random() % 3000);
            break;
        case TText::Mixed: // words of ideographs between ASCII blanks and punctuation
            text += random() % 4 == 0 ? static_cast<char16_t>(0x20 + random() % 32)
                                      : static_cast<char16_t>(0x4E00 + random() % 3000);
            break;
        }
    }
    return text;
}

void BM_FromWide(benchmark::State& state, const char* codePage, TText kind) {
    const std::unique_ptr<malvesta::ICodePage> page = malvesta::MakeCodePage(codePage);
    const std::u16string text = MakeText(kind);
    for (auto _ : state) {
        std::string narrow = page->FromWide(text);
        benchmark::DoNotOptimize(narrow.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(BM_FromWide, Cp1252Ascii, "WINDOWS-1252", TText::Ascii)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FromWide, Cp1252Mapped, "WINDOWS-1252", TText::Latin)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FromWide, Cp1252Unmappable, "WINDOWS-1252", TText::Cjk)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FromWide, Cp1252UnmappableMixed, "WINDOWS-1252", TText::Mixed)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FromWide, ShiftJisAscii, "SHIFT_JIS", TText::Ascii)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FromWide, ShiftJisMapped, "SHIFT_JIS", TText::Cjk)
    ->Unit(benchmark::kMillisecond);

} // namespace
