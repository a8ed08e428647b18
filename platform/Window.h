#pragma once
// The main window and the screen it lives on, as the start-up sequence drives them.

#include <cstdint>
#include <string>

namespace malvesta {

// 0x00BBGGRR (red in the lowest byte); a negative value names a system colour by its lowest
// byte.
using TColor = std::int32_t;

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

enum class WindowState { Normal, Maximized, Minimized };
enum class BorderStyle { Sizeable, None };

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetColor(TColor color) = 0;
    // Frees the install panel with its label and buttons.
    virtual void FreeInstallPanel() = 0;
    virtual void SetDoubleBuffered(bool on) = 0;
    // When on, the window sees key presses before the focused control.
    virtual void SetKeyPreview(bool on) = 0;
    // Changing the border keeps the outer rectangle.
    virtual void SetBorderStyle(BorderStyle style) = 0;
    virtual void SetBounds(Point topLeft, Size outer) = 0;
    virtual Size OuterSize() const = 0;
    virtual void MoveTo(Point topLeft) = 0;
    virtual Size ClientSize() const = 0;
    // Keeps the top-left corner; the windowing system's minimum window size applies.
    virtual void SetClientSize(Size client) = 0;
    virtual WindowState State() const = 0;
    virtual void ShowNormal() = 0; // SW_SHOWNORMAL
    // Asks the window to close; the front then runs TMainForm::FormClose.
    virtual void Close() = 0;
};

class IScreen {
public:
    virtual ~IScreen() = default;
    // The primary monitor's size in pixels.
    virtual Size PrimarySize() const = 0;
    // Top-left corner of the virtual desktop.
    virtual Point VirtualOrigin() const = 0;
    // The system colour of that index as 0x00BBGGRR.
    virtual std::uint32_t SystemColor(int index) const = 0;
};

} // namespace malvesta
