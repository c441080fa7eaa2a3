#pragma once

#include <glib-object.h>

#include <string>
#include <utility>

namespace cpt::platform::gtk {

// How a holder takes over and gives back a reference of one GLib type. Every type a holder may
// hold names its own; a type without one does not compile, rather than being freed the wrong way.
template <typename T>
struct GLibOwnership;

// GVariant constructors return floating references, GVariant-returning calls full ones; adopting
// either leaves exactly one full reference, so a floating value cannot be consumed behind the
// holder's back by a builder it is later passed to.
template <>
struct GLibOwnership<GVariant> {
    static GVariant* adopt(GVariant* value) { return g_variant_take_ref(value); }
    static void release(GVariant* value) { g_variant_unref(value); }
};

template <>
struct GLibOwnership<GBytes> {
    static void release(GBytes* bytes) { g_bytes_unref(bytes); }
};

template <>
struct GLibOwnership<GError> {
    static void release(GError* error) { g_error_free(error); }
};

template <>
struct GLibOwnership<GMainLoop> {
    static void release(GMainLoop* loop) { g_main_loop_unref(loop); }
};

// A string GLib allocated.
template <>
struct GLibOwnership<gchar> {
    static void release(gchar* text) { g_free(text); }
};

// A null-terminated array of strings GLib allocated, the strings with it.
template <>
struct GLibOwnership<gchar*> {
    static void release(gchar** texts) { g_strfreev(texts); }
};

// The cells of a list only: the items belong to whoever put them in.
template <>
struct GLibOwnership<GList> {
    static void release(GList* list) { g_list_free(list); }
};

// Any GObject-derived type: GLib's C types carry no C++ inheritance to check this by.
struct GObjectOwnership {
    static void release(gpointer object) { g_object_unref(object); }
};

// Owns one reference, released when the holder goes; move-only, as the reference is.
template <typename T, typename Ownership>
class Holder {
  public:
    Holder() = default;
    // Adopts a reference the caller owned (a "transfer full" return value).
    explicit Holder(T* adopted) : pointer_(adopted ? adopt(adopted) : nullptr) {}
    Holder(Holder&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    Holder& operator=(Holder&& other) noexcept {
        T* previous = std::exchange(pointer_, std::exchange(other.pointer_, nullptr));
        if (previous) Ownership::release(previous);
        return *this;
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() {
        if (pointer_) Ownership::release(pointer_);
    }

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // Hands the reference to a callee that takes it over.
    [[nodiscard]] T* release() { return std::exchange(pointer_, nullptr); }
    void reset(T* adopted = nullptr) { *this = Holder(adopted); }

    // For a C out-parameter: what was held goes, and the callee's reference is adopted as is.
    T** out() {
        reset();
        return &pointer_;
    }

  private:
    static T* adopt(T* adopted) {
        if constexpr (requires { Ownership::adopt(adopted); })
            return Ownership::adopt(adopted);
        else
            return adopted;
    }

    T* pointer_ = nullptr;
};

template <typename T>
using Owned = Holder<T, GLibOwnership<T>>;

template <typename T>
using OwnedObject = Holder<T, GObjectOwnership>;

// A reference of its own to an object that someone else owns as well.
template <typename T>
OwnedObject<T> retain(T* object) {
    return OwnedObject<T>(static_cast<T*>(g_object_ref(object)));
}

// The error a GLib call reports through its GError** parameter: pass out(), read message().
class OwnedError {
  public:
    GError** out() { return error_.out(); }
    const GError* get() const { return error_.get(); }
    explicit operator bool() const { return static_cast<bool>(error_); }
    bool matches(GQuark domain, gint code) const {
        return g_error_matches(error_.get(), domain, code);
    }
    // Empty while no error is held.
    std::string message() const { return error_ ? error_->message : std::string(); }

  private:
    Owned<GError> error_;
};

// A signal handler that stays connected for as long as this lives. The instance may be
// finalized first (a view destroyed with its window); a weak reference tells, and there is then
// nothing to disconnect. Main thread only, like the signals it serves.
class SignalConnection {
  public:
    SignalConnection();
    SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data);
    SignalConnection(SignalConnection&& other) noexcept;
    SignalConnection& operator=(SignalConnection&& other) noexcept;
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection();

    // Ends the connection now; the handler is not called again.
    void disconnect();

  private:
    GWeakRef instance_;
    gulong handler_ = 0;
};

}  // namespace cpt::platform::gtk
