#pragma once
// Move-only owners for GLib/GTK resources: each releases what it holds exactly once, on every
// path.

#include <glib-object.h>
#include <glib.h>

#include <utility>

namespace malvesta::gtk {

template <class T, void (*Release)(T*)> class unique_glib {
public:
    unique_glib() = default;
    explicit unique_glib(T* p) : FP(p) {}
    unique_glib(unique_glib&& other) noexcept : FP(std::exchange(other.FP, nullptr)) {}
    unique_glib& operator=(unique_glib&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.FP, nullptr));
        return *this;
    }
    unique_glib(const unique_glib&) = delete;
    unique_glib& operator=(const unique_glib&) = delete;
    ~unique_glib() { reset(); }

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
template <class T> using unique_gobject = unique_glib<T, detail::UnrefObject<T>>;
// Takes an extra reference on an object we do not own yet.
template <class T> unique_gobject<T> RefObject(T* p) {
    return unique_gobject<T>(p ? static_cast<T*>(g_object_ref(p)) : nullptr);
}
// Takes a floating or new reference and owns it.
template <class T> unique_gobject<T> SinkObject(T* p) {
    return unique_gobject<T>(p ? static_cast<T*>(g_object_ref_sink(p)) : nullptr);
}

using unique_gchar = unique_glib<char, detail::FreeChars>;
using unique_gerror = unique_glib<GError, detail::FreeError>;
using unique_gbytes = unique_glib<GBytes, detail::UnrefBytes>;
using unique_mapped_file = unique_glib<GMappedFile, detail::UnrefMapped>;

// A signal connection that disconnects when its owner goes.
class unique_signal {
public:
    unique_signal() = default;
    unique_signal(gpointer instance, gulong id) : FInstance(instance), FId(id) {}
    unique_signal(unique_signal&& other) noexcept
        : FInstance(std::exchange(other.FInstance, nullptr)), FId(std::exchange(other.FId, 0)) {}
    unique_signal& operator=(unique_signal&& other) noexcept {
        if (this != &other) {
            reset();
            FInstance = std::exchange(other.FInstance, nullptr);
            FId = std::exchange(other.FId, 0);
        }
        return *this;
    }
    unique_signal(const unique_signal&) = delete;
    unique_signal& operator=(const unique_signal&) = delete;
    ~unique_signal() { reset(); }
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
class unique_source {
public:
    unique_source() = default;
    explicit unique_source(guint id) : FId(id) {}
    unique_source(unique_source&& other) noexcept : FId(std::exchange(other.FId, 0)) {}
    unique_source& operator=(unique_source&& other) noexcept {
        if (this != &other) {
            reset();
            FId = std::exchange(other.FId, 0);
        }
        return *this;
    }
    unique_source(const unique_source&) = delete;
    unique_source& operator=(const unique_source&) = delete;
    ~unique_source() { reset(); }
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
