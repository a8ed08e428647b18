#pragma once
// The mouse filter in front of the player control's own mouse handling: it can keep mouse input
// away from the movie, raise mouse and click events for the host, pop up a host menu on a right
// click, and withhold the right-button press while the control's context menu is reduced.

#include <cstdint>
#include <functional>

namespace malvesta {

enum class TMouseMessage {
    Move,
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    Leave, // the pointer left the control
    Other, // double-clicks, the middle button, the wheel, and every other message
};

struct TMousePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TMousePoint&, const TMousePoint&) = default;
};

// X and Y of a mouse message: the low and high 16 bits of its position parameter, each signed.
TMousePoint PointFromParam(std::uint32_t position);

enum class TFilterVerdict {
    PassOn,   // hand the message to the control
    Withhold, // message result 0; the control never sees it
};

class TMouseFilter {
public:
    using TMouseEvent = std::function<void(TMousePoint)>;
    using TNotifyEvent = std::function<void()>;
    using TPopupHandler = std::function<void(TMousePoint clientPoint)>;
    using TMenuQuery = std::function<bool()>; // reads the control's Menu property

    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseEvent OnMouseMove;
    TNotifyEvent OnClick;
    bool LockMouseClick = false;
    bool ProcessMouseMessages = false;
    // Set when the control has a popup menu assigned.
    TPopupHandler PopupMenu;

    explicit TMouseFilter(TMenuQuery menu) : FMenu(std::move(menu)) {}

    TFilterVerdict Filter(TMouseMessage message, std::uint32_t position);
    bool Clicked() const { return FClicked; }

private:
    TMenuQuery FMenu;
    bool FClicked = false;
};

} // namespace malvesta
