// The install panel's parts (the form's font, the label's caption and its size), made on the
// window's thread or ahead on a second one.

#include "app/InstallPanelParts_win.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace malvesta::win {
namespace {

void ExpectFormFont(HFONT font) {
    ASSERT_NE(font, nullptr);
    LOGFONTW log{};
    ASSERT_EQ(::GetObjectW(font, sizeof log, &log), static_cast<int>(sizeof log));
    EXPECT_EQ(log.lfHeight, -11);
    EXPECT_EQ(log.lfWeight, FW_NORMAL);
    EXPECT_STREQ(log.lfFaceName, L"Tahoma");
}

TEST(InstallPanelParts, AreTheFormsFontAndTheLabelMeasuredInIt) {
    const TInstallPanelParts parts = MakeInstallPanelParts();
    ExpectFormFont(parts.font.get());
    EXPECT_EQ(parts.labelCaption, L"Please install Flash Player in order to view this content.");
    // One line of text, wider than high.
    EXPECT_GT(parts.labelExtent.cy, 0);
    EXPECT_GT(parts.labelExtent.cx, 10 * parts.labelExtent.cy);
}

TEST(InstallPanelParts, MadeAheadOrWhenTakenTheyAreTheSame) {
    const TInstallPanelParts inPlace = MakeInstallPanelParts();

    TInstallPanelPartsAhead ahead;
    ahead.Start();
    ahead.Start(); // already under way: no second thread
    const TInstallPanelParts madeAhead = ahead.Take();
    ExpectFormFont(madeAhead.font.get());
    EXPECT_EQ(madeAhead.labelCaption, inPlace.labelCaption);
    EXPECT_EQ(madeAhead.labelExtent.cx, inPlace.labelExtent.cx);
    EXPECT_EQ(madeAhead.labelExtent.cy, inPlace.labelExtent.cy);

    // Taken again, or never started: made on this thread, a font of their own each time.
    const TInstallPanelParts again = ahead.Take();
    ExpectFormFont(again.font.get());
    EXPECT_NE(again.font.get(), madeAhead.font.get());
    TInstallPanelPartsAhead notStarted;
    const TInstallPanelParts whenTaken = notStarted.Take();
    ExpectFormFont(whenTaken.font.get());
    EXPECT_EQ(whenTaken.labelExtent.cx, inPlace.labelExtent.cx);

    // Started and never taken (the control was made after all): the thread is waited for, since
    // it writes the parts into the object being destroyed.
    for (int i = 0; i < 3; ++i) {
        TInstallPanelPartsAhead abandoned;
        abandoned.Start();
    }
    EXPECT_EQ(MakeInstallPanelParts().labelExtent.cx, inPlace.labelExtent.cx);
}

} // namespace
} // namespace malvesta::win
