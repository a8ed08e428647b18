#pragma once
// The string resources of the Linux player.

#include "platform/Resources.h"

#include <string>

namespace malvesta::gtk {

class TResourcesGtk final : public IResources {
public:
    std::string LoadText(TStringId id) const override;
};

} // namespace malvesta::gtk
