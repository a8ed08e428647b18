#include "app/Geometry.h"

#include "Fakes.h"

#include <gtest/gtest.h>

namespace malvesta {
namespace {

TEST(CenteredPosition, HalvesTheDifferenceTowardZeroAndStaysInsideTheVirtualDesktop) {
    struct Case {
        TSize outer;
        TSize screen;
        TPoint origin;
        TPoint expected;
    };
    const Case cases[] = {
        {{616, 507}, {1280, 1024}, {0, 0}, {332, 258}},
        {{617, 508}, {1280, 1024}, {0, 0}, {331, 258}}, // odd difference: 663 / 2 = 331
        {{1280, 1024}, {1280, 1024}, {0, 0}, {0, 0}},
        // Larger than the screen: the negative half is clamped to the origin...
        {{1401, 1100}, {1280, 1024}, {0, 0}, {0, 0}},
        // ...unless the virtual desktop reaches further left/up, where it rounds toward zero.
        {{1401, 1101}, {1280, 1024}, {-1280, -200}, {-60, -38}},
        {{1401, 1101}, {1280, 1024}, {-10, -20}, {-10, -20}},
        // An origin right of or below the centre pushes the window there.
        {{200, 100}, {1280, 1024}, {1000, 600}, {1000, 600}},
    };
    for (const Case& c : cases) {
        const TPoint p = CenteredPosition(c.outer, c.screen, c.origin);
        EXPECT_EQ(p, c.expected) << fake::Str(c.outer) << " on " << fake::Str(c.screen)
                                 << " origin " << fake::Str(c.origin) << " gave " << fake::Str(p);
    }
}

TEST(Colors, ResolveSystemColoursByIndexThenReorderToRgb) {
    fake::FakeScreen screen;
    screen.systemColors = {{15, 0x00D8E9EC}, {0x7F, 0x00010203}};
    struct Case {
        TColor color;
        std::uint32_t resolved;
        std::int32_t rgb;
    };
    const Case cases[] = {
        {16777215, 0xFFFFFF, 0xFFFFFF},
        {255, 0x0000FF, 0xFF0000},        // pure red in 0x00BBGGRR
        {0x00FF0000, 0xFF0000, 0x0000FF}, // pure blue
        {0x00123456, 0x123456, 0x563412}, // green stays in the middle
        {0, 0, 0},
        {-16777201, 0xD8E9EC, 0xECE9D8},                       // system colour 15, the button face
        {static_cast<TColor>(0x8000007F), 0x010203, 0x030201}, // only the lowest byte indexes
        {0x7F123456, 0x7F123456, 0x563412}, // a high byte of a positive value is dropped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveColor(c.color, screen), c.resolved) << c.color;
        EXPECT_EQ(ToRgb(ResolveColor(c.color, screen)), c.rgb) << c.color;
    }
}

TEST(DecideEscape, OnlyActsWhenTheClientSizeDiffersFromTheConfiguredOne) {
    struct Case {
        TSize client;
        TSize configured;
        TWindowState state;
        TEscapeAction expected;
    };
    const Case cases[] = {
        {{800, 600}, {800, 600}, TWindowState::Normal, TEscapeAction::None},
        {{800, 600}, {800, 600}, TWindowState::Maximized, TEscapeAction::None},
        {{1280, 1024}, {800, 600}, TWindowState::Normal, TEscapeAction::ResizeAndCenter},
        {{800, 601}, {800, 600}, TWindowState::Normal, TEscapeAction::ResizeAndCenter},
        {{1280, 987}, {800, 600}, TWindowState::Maximized, TEscapeAction::RestoreState},
        {{0, 0}, {800, 600}, TWindowState::Minimized, TEscapeAction::RestoreState},
        {{120, 1}, {0, 0}, TWindowState::Normal, TEscapeAction::ResizeAndCenter},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideEscape(c.client, c.configured, c.state), c.expected)
            << fake::Str(c.client) << " vs " << fake::Str(c.configured);
}

} // namespace
} // namespace malvesta
