#include "platform/gtk/Resources_gtk.h"

#include "resources/MainFormLayout.h"

namespace malvesta::gtk {

std::string TResourcesGtk::LoadText(StringId id) const {
    switch (id) {
    case StringId::CannotSaveResult:
        return layout::kCannotSaveResult;
    }
    return {};
}

} // namespace malvesta::gtk
