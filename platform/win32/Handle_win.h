#pragma once
// Move-only owners of Win32 handles: each owner closes its handle exactly once, whichever way
// the scope that holds it is left.

#include <windows.h>

#include <objbase.h>

#include <utility>

namespace malvesta::win {

// Traits: `Type`, `static Type Invalid()`, `static void Close(Type)`.
template <class Traits> class TUniqueAny {
public:
    using pointer = typename Traits::Type;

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
    explicit operator bool() const noexcept { return FValue != Traits::Invalid(); }

    pointer release() noexcept { return std::exchange(FValue, Traits::Invalid()); }
    void reset(pointer value = Traits::Invalid()) noexcept {
        pointer old = std::exchange(FValue, value);
        if (old != Traits::Invalid())
            Traits::Close(old);
    }
    // Closes what is held and hands out the slot for an API that returns a new handle.
    pointer* put() noexcept {
        reset();
        return &FValue;
    }

private:
    pointer FValue = Traits::Invalid();
};

struct TKernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};

struct TFileHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};

struct TRegKeyTraits {
    using Type = HKEY;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::RegCloseKey(h); }
};

struct TWindowTraits {
    using Type = HWND;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DestroyWindow(h); }
};

template <class T> struct TGdiObjectTraits {
    using Type = T;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DeleteObject(h); }
};

struct TIconTraits {
    using Type = HICON;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DestroyIcon(h); }
};

struct TWindowDCTraits {
    using Type = HDC;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::ReleaseDC(nullptr, h); }
};

template <class T> struct TCoTaskMemTraits {
    using Type = T*;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type p) noexcept { ::CoTaskMemFree(p); }
};

using TUniqueHandle = TUniqueAny<TKernelHandleTraits>;
using TUniqueFile = TUniqueAny<TFileHandleTraits>;
using TUniqueRegKey = TUniqueAny<TRegKeyTraits>;
using TUniqueWindow = TUniqueAny<TWindowTraits>;
using TUniqueFont = TUniqueAny<TGdiObjectTraits<HFONT>>;
using TUniqueBrush = TUniqueAny<TGdiObjectTraits<HBRUSH>>;
using TUniqueIcon = TUniqueAny<TIconTraits>;
using TUniqueScreenDC = TUniqueAny<TWindowDCTraits>;
template <class T> using TUniqueCoTaskMem = TUniqueAny<TCoTaskMemTraits<T>>;

} // namespace malvesta::win
