#pragma once
// The screen's metrics and the system colours for the Linux player.

#include "platform/Window.h"

namespace malvesta::gtk {

class TScreenGtk final : public IScreen {
public:
    TSize PrimarySize() const override;
    TPoint VirtualOrigin() const override;
    std::uint32_t SystemColor(int index) const override;
};

} // namespace malvesta::gtk
