#pragma once
// Move-only owners for GLib/GTK resources: each releases what it holds exactly once, on every
// path.

#include <glib-object.h>
#include <glib.h>

#include <utility>

namespace malvesta::gtk {

template <class T, void (*Release)(T*)> class TUniqueGlib {
public:
    TUniqueGlib() = default;
    explicit TUniqueGlib(T* p) : FP(p) {}
    TUniqueGlib(TUniqueGlib&& other) noexcept : FP(std::exchange(other.FP, nullptr)) {}
    TUniqueGlib& operator=(TUniqueGlib&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.FP, nullptr));
        return *this;
    }
    TUniqueGlib(const TUniqueGlib&) = delete;
    TUniqueGlib& operator=(const TUniqueGlib&) = delete;
    ~TUniqueGlib() { reset(); }

    T* get() const { return FP; }
    T* release() { return std::exchange(FP, nullptr); }
    void reset(T* p = nullptr) {
        if (T* old = std::exchange(FP, p))
            Release(old);
    }
    // For out-parameters (GError**): the old value is released first.
    T** put() {
        reset();
        return &FP;
    }
    explicit operator bool() const { return FP != nullptr; }

private:
    T* FP = nullptr;
};

namespace detail {
template <class T> void UnrefObject(T* p) {
    g_object_unref(p);
}
inline void FreeChars(char* p) {
    g_free(p);
}
inline void FreeError(GError* p) {
    g_error_free(p);
}
inline void UnrefBytes(GBytes* p) {
    g_bytes_unref(p);
}
inline void UnrefMapped(GMappedFile* p) {
    g_mapped_file_unref(p);
}
} // namespace detail

// A GObject reference held by us (g_object_unref when done).
template <class T> using TUniqueObject = TUniqueGlib<T, detail::UnrefObject<T>>;
// Takes an extra reference on an object we do not own yet.
template <class T> TUniqueObject<T> RefObject(T* p) {
    return TUniqueObject<T>(p ? static_cast<T*>(g_object_ref(p)) : nullptr);
}
// Takes a floating or new reference and owns it.
template <class T> TUniqueObject<T> SinkObject(T* p) {
    return TUniqueObject<T>(p ? static_cast<T*>(g_object_ref_sink(p)) : nullptr);
}

using TUniqueChars = TUniqueGlib<char, detail::FreeChars>;
using TUniqueError = TUniqueGlib<GError, detail::FreeError>;
using TUniqueBytes = TUniqueGlib<GBytes, detail::UnrefBytes>;
using TUniqueMappedFile = TUniqueGlib<GMappedFile, detail::UnrefMapped>;

// A signal connection that disconnects when its owner goes.
class TUniqueSignal {
public:
    TUniqueSignal() = default;
    TUniqueSignal(gpointer instance, gulong id) : FInstance(instance), FId(id) {}
    TUniqueSignal(TUniqueSignal&& other) noexcept
        : FInstance(std::exchange(other.FInstance, nullptr)), FId(std::exchange(other.FId, 0)) {}
    TUniqueSignal& operator=(TUniqueSignal&& other) noexcept {
        if (this != &other) {
            reset();
            FInstance = std::exchange(other.FInstance, nullptr);
            FId = std::exchange(other.FId, 0);
        }
        return *this;
    }
    TUniqueSignal(const TUniqueSignal&) = delete;
    TUniqueSignal& operator=(const TUniqueSignal&) = delete;
    ~TUniqueSignal() { reset(); }
    void reset() {
        if (FInstance && FId)
            g_signal_handler_disconnect(FInstance, FId);
        FInstance = nullptr;
        FId = 0;
    }

private:
    gpointer FInstance = nullptr;
    gulong FId = 0;
};

// A GLib main-loop source (timeout, idle) removed when its owner goes.
class TUniqueSource {
public:
    TUniqueSource() = default;
    explicit TUniqueSource(guint id) : FId(id) {}
    TUniqueSource(TUniqueSource&& other) noexcept : FId(std::exchange(other.FId, 0)) {}
    TUniqueSource& operator=(TUniqueSource&& other) noexcept {
        if (this != &other) {
            reset();
            FId = std::exchange(other.FId, 0);
        }
        return *this;
    }
    TUniqueSource(const TUniqueSource&) = delete;
    TUniqueSource& operator=(const TUniqueSource&) = delete;
    ~TUniqueSource() { reset(); }
    void reset(guint id = 0) {
        if (FId)
            g_source_remove(FId);
        FId = id;
    }
    // The source has removed itself (its callback returned G_SOURCE_REMOVE).
    void forget() { FId = 0; }

private:
    guint FId = 0;
};

} // namespace malvesta::gtk
