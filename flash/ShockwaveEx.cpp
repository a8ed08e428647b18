#include "flash/ShockwaveEx.h"

namespace malvesta {

MousePoint PointFromParam(std::uint32_t position) {
    return {static_cast<std::int16_t>(position & 0xFFFFu),
            static_cast<std::int16_t>((position >> 16) & 0xFFFFu)};
}

namespace {

bool IsFiltered(MouseMessage message) {
    switch (message) {
    case MouseMessage::Move:
    case MouseMessage::LeftDown:
    case MouseMessage::LeftUp:
    case MouseMessage::RightDown:
    case MouseMessage::RightUp:
        return true;
    case MouseMessage::Leave:
    case MouseMessage::Other:
        break;
    }
    return false;
}

} // namespace

FilterVerdict TMouseFilter::Filter(MouseMessage message, std::uint32_t position) {
    const MousePoint point = PointFromParam(position);

    if (!ProcessMouseMessages && IsFiltered(message)) {
        if (message == MouseMessage::Move && OnMouseMove)
            OnMouseMove(point);
        else if (message == MouseMessage::LeftDown && OnMouseDown)
            OnMouseDown(point);
        return FilterVerdict::Withhold;
    }

    switch (message) {
    case MouseMessage::Move:
        if (OnMouseMove)
            OnMouseMove(point);
        break;
    case MouseMessage::LeftDown:
        if (OnMouseDown)
            OnMouseDown(point);
        FClicked = true;
        break;
    case MouseMessage::RightDown:
        FClicked = true;
        break;
    case MouseMessage::LeftUp:
        if (OnMouseUp)
            OnMouseUp(point);
        if (FClicked && OnClick)
            OnClick();
        FClicked = false;
        break;
    case MouseMessage::Leave:
        FClicked = false;
        break;
    case MouseMessage::RightUp:
        if (PopupMenu && FClicked) {
            FClicked = false;
            PopupMenu(point);
        }
        break;
    case MouseMessage::Other:
        break;
    }

    // A control without a Menu reader counts as having its full menu, the control's default.
    if (message == MouseMessage::RightDown && FMenu && !FMenu())
        return FilterVerdict::Withhold;
    if ((message == MouseMessage::RightUp || message == MouseMessage::LeftUp) && LockMouseClick)
        return FilterVerdict::Withhold;
    return FilterVerdict::PassOn;
}

} // namespace malvesta
