#pragma once
// The string resources of the Windows player.

#include "platform/Resources.h"

#include <windows.h>

#include <string>

namespace malvesta::win {

// String resources of this executable.
class TResourcesWin final : public IResources {
public:
    explicit TResourcesWin(HINSTANCE instance) : FInstance(instance) {}
    std::string LoadText(TStringId id) const override;

private:
    HINSTANCE FInstance;
};

} // namespace malvesta::win
