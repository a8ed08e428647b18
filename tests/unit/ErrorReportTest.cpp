#include "platform/ErrorReport.h"

#include <gtest/gtest.h>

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
