#pragma once
// The mouse filter in front of the player control's own mouse handling: it can keep mouse input
// away from the movie, raise mouse and click events for the host, pop up a host menu on a right
// click, and withhold the right-button press while the control's context menu is reduced.

#include <cstdint>
#include <functional>

namespace malvesta {

enum class MouseMessage {
    Move,
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    Leave, // the pointer left the control
    Other, // double-clicks, the middle button, the wheel, and every other message
};

struct MousePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const MousePoint&, const MousePoint&) = default;
};

// X and Y of a mouse message: the low and high 16 bits of its position parameter, each signed.
MousePoint PointFromParam(std::uint32_t position);

enum class FilterVerdict {
    PassOn,   // hand the message to the control
    Withhold, // message result 0; the control never sees it
};

class TMouseFilter {
public:
    using MouseEvent = std::function<void(MousePoint)>;
    using NotifyEvent = std::function<void()>;
    using PopupHandler = std::function<void(MousePoint clientPoint)>;
    using MenuQuery = std::function<bool()>; // reads the control's Menu property

    MouseEvent OnMouseDown;
    MouseEvent OnMouseUp;
    MouseEvent OnMouseMove;
    NotifyEvent OnClick;
    bool LockMouseClick = false;
    bool ProcessMouseMessages = false;
    // Set when the control has a popup menu assigned.
    PopupHandler PopupMenu;

    explicit TMouseFilter(MenuQuery menu) : FMenu(std::move(menu)) {}

    FilterVerdict Filter(MouseMessage message, std::uint32_t position);
    bool Clicked() const { return FClicked; }

private:
    MenuQuery FMenu;
    bool FClicked = false;
};

} // namespace malvesta
