// The main window's close held back while a modal loop or one of the control's events runs,
// and carried out once the outermost of them has returned.

#include "platform/win32/CloseGate_win.h"

#include <gtest/gtest.h>

namespace malvesta::win {
namespace {

// A message-only window standing for the main window: the tests need no display.
class CloseGateTest : public ::testing::Test {
protected:
    HWND window = nullptr;
    TCloseGate gate;

    void SetUp() override {
        window = ::CreateWindowExW(0, L"STATIC", L"main", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        gate.SetWindow(window);
        Drain();
    }
    void TearDown() override {
        if (window)
            ::DestroyWindow(window);
    }
    // The close requests posted to the window since the last call.
    int PostedCloses() {
        int n = 0;
        MSG message;
        while (::PeekMessageW(&message, window, WM_CLOSE, WM_CLOSE, PM_REMOVE))
            ++n;
        return n;
    }
    void Drain() {
        MSG message;
        while (::PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
        }
    }
};

TEST_F(CloseGateTest, AnOpenGateLetsTheCloseGoAheadAndPostsNothing) {
    EXPECT_TRUE(gate.Admit());
    {
        const TCloseGate::TScope modal(&gate);
        EXPECT_TRUE(gate.Holding());
    }
    EXPECT_FALSE(gate.Holding());
    EXPECT_TRUE(gate.Admit());
    EXPECT_EQ(PostedCloses(), 0) << "no close was asked for while the gate held";
}

TEST_F(CloseGateTest, ACloseWhileHeldWaitsForTheOutermostScopeAndIsPostedOnce) {
    {
        const TCloseGate::TScope event(&gate); // the control's event
        {
            const TCloseGate::TScope dialog(&gate); // the save dialog inside it
            EXPECT_FALSE(gate.Admit()) << "closed from under the dialog";
            EXPECT_FALSE(gate.Admit()) << "a second request is held the same way";
        }
        EXPECT_TRUE(gate.ClosePending());
        EXPECT_EQ(PostedCloses(), 0) << "posted while the event was still running";
        EXPECT_FALSE(gate.Admit());
    }
    EXPECT_FALSE(gate.ClosePending());
    EXPECT_EQ(PostedCloses(), 1);
    // The posted request comes back through the window: now it goes ahead.
    EXPECT_TRUE(gate.Admit());
    EXPECT_EQ(PostedCloses(), 0);
}

TEST_F(CloseGateTest, AGateWhoseWindowIsGoneForgetsTheRequestAndANullScopeHoldsNothing) {
    {
        const TCloseGate::TScope none(nullptr);
        EXPECT_TRUE(gate.Admit());
    }
    {
        const TCloseGate::TScope modal(&gate);
        EXPECT_FALSE(gate.Admit());
        gate.SetWindow(nullptr); // the window has been destroyed meanwhile
    }
    EXPECT_FALSE(gate.ClosePending());
    EXPECT_EQ(PostedCloses(), 0);
    // Unbalanced leaves do not wrap the count round into holding.
    gate.Leave();
    EXPECT_FALSE(gate.Holding());
    EXPECT_TRUE(gate.Admit());
}

} // namespace
} // namespace malvesta::win
