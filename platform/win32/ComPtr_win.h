#pragma once
// TComPtr: a move-only owner of one COM interface reference. Copies are explicit (Copy), so
// every AddRef has exactly one Release.

#include <windows.h>

#include <unknwn.h>

#include <utility>

namespace malvesta::win {

template <class T> class TComPtr {
public:
    TComPtr() noexcept = default;
    // Takes over a reference the caller already holds.
    static TComPtr Attach(T* p) noexcept {
        TComPtr r;
        r.FPtr = p;
        return r;
    }
    // Adds a reference of its own.
    static TComPtr Copy(T* p) noexcept {
        if (p)
            p->AddRef();
        return Attach(p);
    }
    ~TComPtr() { reset(); }

    TComPtr(TComPtr&& other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
    TComPtr& operator=(TComPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(FPtr, std::exchange(other.FPtr, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;

    T* get() const noexcept { return FPtr; }
    T* operator->() const noexcept { return FPtr; }
    explicit operator bool() const noexcept { return FPtr != nullptr; }

    void reset() noexcept {
        if (T* old = std::exchange(FPtr, nullptr))
            old->Release();
    }
    // Releases what is held and hands out the slot for an out parameter.
    T** put() noexcept {
        reset();
        return &FPtr;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

    // Another interface of the same object, or an empty pointer and the failure code.
    template <class U> HRESULT As(REFIID iid, TComPtr<U>& out) const noexcept {
        if (!FPtr) {
            out.reset();
            return E_POINTER;
        }
        return FPtr->QueryInterface(iid, out.put_void());
    }

private:
    T* FPtr = nullptr;
};

} // namespace malvesta::win
