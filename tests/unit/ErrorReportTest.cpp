#include "platform/ErrorReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace malvesta {
namespace {

TEST(StandardErrorText, AppendsAPeriodOnlyAfterCharactersSortingAboveIt) {
    struct Case {
        const char* message;
        const char* text;
    };
    const Case cases[] = {
        {"Missing element name", "Missing element name."},
        {"code 42", "code 42."},
        {"Really?", "Really?."},
        {"colon:", "colon:."},
        {"/", "/."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"(see log)", "(see log)"},
        {"trailing blank ", "trailing blank "},
        {"-", "-"},
        {"", ""},
        {"caf\xE9", "caf\xE9."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StandardErrorText(c.message), c.text) << c.message;
}

TEST(ReportCurrentException, ShowsTheMessageOfWhatWasThrownInTheStandardReport) {
    struct Reporter final : IErrorReporter {
        std::vector<std::string> shown;
        void ShowStandardError(const std::string& text) override { shown.push_back(text); }
    };
    struct NotAStandardException {};
    struct Case {
        const char* what;
        std::function<void()> raise;
        const char* text;
    };
    const Case cases[] = {
        {"runtime_error", [] { throw std::runtime_error("Missing element name"); },
         "Missing element name."},
        {"ends in a period", [] { throw std::logic_error("Done."); }, "Done."},
        {"bad_alloc", [] { throw std::bad_alloc(); }, "std::bad_alloc."},
        {"int", [] { throw 42; }, "Unknown exception."},
        {"other class", [] { throw NotAStandardException(); }, "Unknown exception."},
    };
    for (const Case& c : cases) {
        Reporter reporter;
        try {
            c.raise();
        } catch (...) {
            ReportCurrentException(reporter);
        }
        EXPECT_EQ(reporter.shown, std::vector<std::string>{c.text}) << c.what;
    }
}

TEST(FatalErrorText, NamesKindModuleAndOffsetThenTheMessage) {
    EXPECT_EQ(FatalErrorText("EOleSysError", "Quiz1.exe", 0x1A2B, "Unspecified error"),
              "Exception EOleSysError in module Quiz1.exe at 00001A2B.\r\nUnspecified error.\r\n");
    EXPECT_EQ(FatalErrorText("EOleSysError", "Quiz1.exe", 0xFFFFFFFF, "Done."),
              "Exception EOleSysError in module Quiz1.exe at FFFFFFFF.\r\nDone.\r\n");
    EXPECT_EQ(FatalErrorText("E", "m.dll", 0, ""),
              "Exception E in module m.dll at 00000000.\r\n\r\n");
}

} // namespace
} // namespace malvesta
