#pragma once
// The screen's metrics and the system colours for the Windows player.

#include "platform/Window.h"

namespace malvesta::win {

class TScreenWin final : public IScreen {
public:
    TSize PrimarySize() const override;
    TPoint VirtualOrigin() const override;
    std::uint32_t SystemColor(int index) const override;
};

} // namespace malvesta::win
