/*
 * Stateless rules for where the window goes, which colour it gets and what Escape does;
 * ResolveColor alone asks outside, for the screen's system colours.
 */
#include "app/Geometry.h"

#include <algorithm>

namespace malvesta {

TPoint CenteredPosition(TSize outer, TSize screen, TPoint virtualOrigin) {
    // Integer division truncates toward zero, as the placement rule asks.
    const int x = (screen.width - outer.width) / 2;
    const int y = (screen.height - outer.height) / 2;
    // A window wider than the screen gives a negative x: 800 on 640 is -80, raised to the origin's
    // x.
    return {std::max(x, virtualOrigin.x), std::max(y, virtualOrigin.y)};
}

std::uint32_t ResolveColor(TColor color, const IScreen& screen) {
    if (color < 0)
        return screen.SystemColor(static_cast<int>(static_cast<std::uint32_t>(color) & 0xFFu));
    return static_cast<std::uint32_t>(color);
}

// 0x00112233 becomes 0x332211.
std::int32_t ToRgb(std::uint32_t bgr) {
    const std::uint32_t red = bgr & 0xFFu;
    const std::uint32_t green = (bgr >> 8) & 0xFFu;
    const std::uint32_t blue = (bgr >> 16) & 0xFFu;
    return static_cast<std::int32_t>((red << 16) | (green << 8) | blue);
}

TEscapeAction DecideEscape(TSize client, TSize configured, TWindowState state) {
    // Size is compared first, so even a maximised window stays as it is when its client size
    // matches.
    if (client == configured)
        return TEscapeAction::None;
    if (state != TWindowState::Normal)
        return TEscapeAction::RestoreState;
    return TEscapeAction::ResizeAndCenter;
}

} // namespace malvesta
