/*
 * Looks a text up by its id among the layout constants; an unmatched id yields an empty string.
 */
#include "platform/gtk/Resources_gtk.h"

#include "resources/MainFormLayout.h"

namespace malvesta::gtk {

std::string TResourcesGtk::LoadText(TStringId id) const {
    switch (id) {
    case TStringId::CannotSaveResult:
        return layout::kCannotSaveResult;
    }
    return {};
}

} // namespace malvesta::gtk
