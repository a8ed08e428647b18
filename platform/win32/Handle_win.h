#pragma once
// Move-only owners of Win32 handles: each owner closes its handle exactly once, whichever way
// the scope that holds it is left.

#include <windows.h>

#include <objbase.h>

#include <cstdint>
#include <utility>

namespace malvesta::win {

// Owns one handle of type T and closes it with Close(handle). Invalid is the value that holds
// nothing, as an integer: 0 (nullptr) for most handles, -1 for INVALID_HANDLE_VALUE.
template <class T, auto Close, std::intptr_t Invalid = 0> class TUniqueAny {
public:
    using pointer = T;

    TUniqueAny() noexcept = default;
    explicit TUniqueAny(pointer value) noexcept : FValue(value) {}
    ~TUniqueAny() { reset(); }

    TUniqueAny(TUniqueAny&& other) noexcept : FValue(other.release()) {}
    TUniqueAny& operator=(TUniqueAny&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    TUniqueAny(const TUniqueAny&) = delete;
    TUniqueAny& operator=(const TUniqueAny&) = delete;

    pointer get() const noexcept { return FValue; }
    explicit operator bool() const noexcept { return FValue != None(); }

    pointer release() noexcept { return std::exchange(FValue, None()); }
    void reset(pointer value = None()) noexcept {
        pointer old = std::exchange(FValue, value);
        if (old != None())
            Close(old);
    }
    // Closes what is held and hands out the slot for an API that returns a new handle.
    pointer* put() noexcept {
        reset();
        return &FValue;
    }

private:
    static pointer None() noexcept { return reinterpret_cast<pointer>(Invalid); }

    pointer FValue = None();
};

namespace detail {
inline void ReleaseScreenDC(HDC dc) noexcept {
    ::ReleaseDC(nullptr, dc);
}
} // namespace detail

using TUniqueFile = TUniqueAny<HANDLE, ::CloseHandle, -1>; // INVALID_HANDLE_VALUE holds nothing
using TUniqueFind = TUniqueAny<HANDLE, ::FindClose, -1>;   // made by FindFirstFile
using TUniqueLocal = TUniqueAny<HLOCAL, ::LocalFree>;
using TUniqueRegKey = TUniqueAny<HKEY, ::RegCloseKey>;
using TUniqueWindow = TUniqueAny<HWND, ::DestroyWindow>;
using TUniqueFont = TUniqueAny<HFONT, ::DeleteObject>;
using TUniqueBrush = TUniqueAny<HBRUSH, ::DeleteObject>;
using TUniqueBitmap = TUniqueAny<HBITMAP, ::DeleteObject>;
using TUniqueIcon = TUniqueAny<HICON, ::DestroyIcon>;
using TUniqueScreenDC = TUniqueAny<HDC, detail::ReleaseScreenDC>; // made by GetDC(nullptr)
using TUniqueMemoryDC = TUniqueAny<HDC, ::DeleteDC>;              // made by CreateCompatibleDC
template <class T> using TUniqueCoTaskMem = TUniqueAny<T*, ::CoTaskMemFree>;

// A window's paint between BeginPaint and EndPaint (WM_PAINT); get() is null when BeginPaint
// failed, and then there is nothing to end.
class TPaintDC {
public:
    explicit TPaintDC(HWND window) noexcept : FWindow(window), FDC(::BeginPaint(window, &FPaint)) {}
    ~TPaintDC() {
        if (FDC)
            ::EndPaint(FWindow, &FPaint);
    }
    TPaintDC(const TPaintDC&) = delete;
    TPaintDC& operator=(const TPaintDC&) = delete;

    HDC get() const noexcept { return FDC; }

private:
    HWND FWindow;
    PAINTSTRUCT FPaint{};
    HDC FDC;
};

// An object selected into a device context; the one it replaced is selected back when this
// goes.
class TObjectSelection {
public:
    TObjectSelection(HDC dc, HGDIOBJ object) noexcept : FDC(dc), FOld(::SelectObject(dc, object)) {}
    ~TObjectSelection() {
        if (FOld)
            ::SelectObject(FDC, FOld);
    }
    TObjectSelection(const TObjectSelection&) = delete;
    TObjectSelection& operator=(const TObjectSelection&) = delete;

private:
    HDC FDC;
    HGDIOBJ FOld;
};

} // namespace malvesta::win
