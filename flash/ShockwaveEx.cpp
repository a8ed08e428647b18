/*
 * Decides for each mouse message whether the player control gets to see it, and raises the host's
 * mouse, click and popup handlers on the way. Filter unpacks the position, then either withholds
 * moves and button messages outright or tracks them in FClicked, which remembers a press until its
 * release or until the pointer leaves. The handlers run before the verdict is returned.
 */
#include "flash/ShockwaveEx.h"

namespace malvesta {

// A position of 0xFFFE0005 gives x = 5 and y = -2; without the signed 16-bit casts, y would come
// out as 65534.
TMousePoint PointFromParam(std::uint32_t position) {
    return {static_cast<std::int16_t>(position & 0xFFFFu),
            static_cast<std::int16_t>((position >> 16) & 0xFFFFu)};
}

namespace {

bool IsFiltered(TMouseMessage message) {
    switch (message) {
    case TMouseMessage::Move:
    case TMouseMessage::LeftDown:
    case TMouseMessage::LeftUp:
    case TMouseMessage::RightDown:
    case TMouseMessage::RightUp:
        return true;
    case TMouseMessage::Leave:
    case TMouseMessage::Other:
        break;
    }
    return false;
}

} // namespace

TFilterVerdict TMouseFilter::Filter(TMouseMessage message, std::uint32_t position) {
    const TMousePoint point = PointFromParam(position);

    if (!ProcessMouseMessages && IsFiltered(message)) {
        if (message == TMouseMessage::Move && OnMouseMove)
            OnMouseMove(point);
        else if (message == TMouseMessage::LeftDown && OnMouseDown)
            OnMouseDown(point);
        return TFilterVerdict::Withhold;
    }

    switch (message) {
    case TMouseMessage::Move:
        if (OnMouseMove)
            OnMouseMove(point);
        break;
    case TMouseMessage::LeftDown:
        if (OnMouseDown)
            OnMouseDown(point);
        FClicked = true;
        break;
    case TMouseMessage::RightDown:
        FClicked = true;
        break;
    case TMouseMessage::LeftUp:
        if (OnMouseUp)
            OnMouseUp(point);
        // FClicked is cleared only after OnClick has run, so Clicked() still reads true inside the
        // click handler.
        if (FClicked && OnClick)
            OnClick();
        FClicked = false;
        break;
    case TMouseMessage::Leave:
        FClicked = false;
        break;
    case TMouseMessage::RightUp:
        if (PopupMenu && FClicked) {
            // Cleared before the call, so a popup handler that pumps messages finds no press
            // pending.
            FClicked = false;
            PopupMenu(point);
        }
        break;
    case TMouseMessage::Other:
        break;
    }

    // A control without a Menu reader counts as having its full menu, the control's default.
    if (message == TMouseMessage::RightDown && FMenu && !FMenu())
        return TFilterVerdict::Withhold;
    if ((message == TMouseMessage::RightUp || message == TMouseMessage::LeftUp) && LockMouseClick)
        return TFilterVerdict::Withhold;
    return TFilterVerdict::PassOn;
}

} // namespace malvesta
