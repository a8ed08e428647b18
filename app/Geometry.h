#pragma once
// Window geometry and colour rules of the main window.

#include "platform/Window.h"

#include <cstdint>

namespace malvesta {

class IScreen;

// Where a window of that outer size goes when centred on the primary screen: half the
// difference in each direction, rounded toward zero, never above or left of the virtual
// desktop's origin.
TPoint CenteredPosition(TSize outer, TSize screen, TPoint virtualOrigin);

// A TColor resolved to a plain 0x00BBGGRR value (system colours looked up by index).
std::uint32_t ResolveColor(TColor color, const IScreen& screen);
// 0x00BBGGRR to 0xRRGGBB; the highest byte is dropped.
std::int32_t ToRgb(std::uint32_t bgr);

enum class TEscapeAction { None, RestoreState, ResizeAndCenter };

// What Escape does: nothing when the client size is the configured one, restore a maximised or
// minimised window, otherwise a sizeable border, the configured client size, re-centred.
TEscapeAction DecideEscape(TSize client, TSize configured, TWindowState state);

} // namespace malvesta
