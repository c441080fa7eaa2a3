/*
 * Tests the wrappers over GLib reference counting: Owned<GVariant>, OwnedObject with retain,
 * OwnedError and SignalConnection. Each test watches a release from outside, through bytes with a
 * free function, weak pointers that GObject clears on finalization, or a log handler counting
 * GObject criticals. A leaked or doubled reference therefore shows up as a wrong flag or count,
 * not only as a crash.
 */
#include "platform/gtk/glib_ownership.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace cpt::platform::gtk {
namespace {

// A variant over bytes that report when they are freed, which happens when the variant is.
struct WatchedVariant {
    // Created floating; each test case either hands it over as it is or sinks it first.
    GVariant* floating;
    // Its address is the free function's user data, so the struct must stay in place while the
    // bytes live.
    bool freed = false;

    WatchedVariant() {
        // Static so the value outlives the GBytes, which wraps this memory instead of copying it.
        static const guint32 value = 7;
        GBytes* bytes = g_bytes_new_with_free_func(&value, sizeof value, &on_freed, &freed);
        // The variant takes its own reference to the bytes, so the unref below drops only the
        // local one and the free function runs only when the variant goes.
        floating = g_variant_new_from_bytes(G_VARIANT_TYPE_UINT32, bytes, TRUE);
        g_bytes_unref(bytes);
    }
    static void on_freed(gpointer freed) { *static_cast<bool*>(freed) = true; }
};

TEST(OwnedVariant, HoldsExactlyOneFullReferenceWhateverItWasGiven) {
    for (const bool given_floating : {true, false}) {
        SCOPED_TRACE(given_floating ? "floating" : "full reference");
        WatchedVariant watched;
        ASSERT_FALSE(watched.freed) << "the variant must keep the watched bytes";
        // g_variant_take_ref turns the floating reference into a full one without adding a count,
        // so in both cases exactly one reference exists and the holder must end it.
        GVariant* given = given_floating ? watched.floating : g_variant_take_ref(watched.floating);
        {
            Owned<GVariant> held(given);
            // A builder takes a floating value over; the holder's reference must not be that one.
            EXPECT_FALSE(g_variant_is_floating(held.get()));
            EXPECT_EQ(g_variant_get_uint32(held.get()), 7u);
        }
        // Freed here in both cases only if the holder sank a floating value and took over a full
        // one without adding another reference.
        EXPECT_TRUE(watched.freed);
    }
}

// A plain object that records its own finalization.
struct WatchedObject {
    // Starts with one reference, which each test hands to an OwnedObject or drops itself.
    GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    // Registered as a weak pointer, so GObject sets it to null when the object is finalized.
    gpointer alive = object;

    WatchedObject() { g_object_add_weak_pointer(object, &alive); }
    ~WatchedObject() {
        // Removes the weak pointer only from an object still alive; after finalization alive is
        // null.
        if (alive) g_object_remove_weak_pointer(G_OBJECT(alive), &alive);
    }
    bool finalized() const { return alive == nullptr; }
};

TEST(OwnedObject, MovesItsReferenceAndReleasesWhatItHeldBefore) {
    WatchedObject first, second;
    // Takes over the creation reference without adding one, as the later unref of handed_on
    // finalizing the object shows.
    OwnedObject<GObject> source(first.object);
    OwnedObject<GObject> moved(std::move(source));
    // A moved-from holder converts to false.
    EXPECT_FALSE(source);
    EXPECT_EQ(moved.get(), first.object);

    OwnedObject<GObject> target(second.object);
    target = std::move(moved);
    // The move assignment must unref what target held; second had only that reference, so it
    // finalizes.
    EXPECT_TRUE(second.finalized()) << "the reference overwritten by the move leaks";
    EXPECT_FALSE(first.finalized()) << "the moved reference was released";

    // release gives up ownership without an unref, leaving the caller to drop the reference.
    GObject* handed_on = target.release();
    EXPECT_FALSE(target);
    EXPECT_FALSE(first.finalized());
    g_object_unref(handed_on);
    EXPECT_TRUE(first.finalized());
}

TEST(OwnedObject, RetainAddsAReferenceOfItsOwn) {
    // retain adds a reference, so destroying the holder leaves the creation reference, and only
    // the test's own unref finalizes the object.
    WatchedObject watched;
    { OwnedObject<GObject> second = retain(watched.object); }
    EXPECT_FALSE(watched.finalized());
    g_object_unref(watched.object);
    EXPECT_TRUE(watched.finalized());
}

TEST(OwnedError, CarriesTheMessageOfTheFailedCallAndTakesTheNextOne) {
    OwnedError error;
    EXPECT_FALSE(error);
    // An empty error reports an empty message instead of failing.
    EXPECT_EQ(error.message(), "");

    gchar* contents = nullptr;
    // out() hands GLib the GError** slot that it fills when the call fails.
    EXPECT_FALSE(g_file_get_contents("/nonexistent/counselport", &contents, nullptr, error.out()));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error.matches(G_FILE_ERROR, G_FILE_ERROR_NOENT));
    EXPECT_NE(error.message().find("/nonexistent/counselport"), std::string::npos)
        << error.message();

    // GLib refuses to overwrite a set error, so out() must hand over an empty slot again.
    EXPECT_FALSE(g_file_get_contents("/nonexistent/second", &contents, nullptr, error.out()));
    // The second message must name the second path, showing that out() freed the first error and
    // handed over an empty slot.
    EXPECT_NE(error.message().find("/nonexistent/second"), std::string::npos) << error.message();
}

// GObject's own criticals (a handler disconnected twice, an instance already freed), counted
// while a test runs.
class GObjectCriticals {
  public:
    // Counts criticals and warnings of the GLib-GObject domain into count_ for as long as the
    // object lives.
    GObjectCriticals()
        : handler_(g_log_set_handler(
              "GLib-GObject",
              static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
              [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
                  ++*static_cast<int*>(count);
              },
              &count_)) {}
    // Removing the handler stops later messages from being counted into an object that no longer
    // exists.
    ~GObjectCriticals() { g_log_remove_handler("GLib-GObject", handler_); }
    int count() const { return count_; }

  private:
    int count_ = 0;
    guint handler_;
};

// An object whose "activate" signal the test emits at will.
struct Activations {
    // An action with no parameter type; activating it emits "activate".
    OwnedObject<GSimpleAction> action{g_simple_action_new("act", nullptr)};
    int calls = 0;

    SignalConnection connect() {
        // Each call makes a new handler with calls as its user data, which the connection ends
        // when it is destroyed or disconnected.
        return SignalConnection(action.get(), "activate", G_CALLBACK(&on_activate), &calls);
    }
    // g_action_activate emits the signal synchronously, so calls is already updated when emit
    // returns.
    void emit() { g_action_activate(G_ACTION(action.get()), nullptr); }
    static void on_activate(GSimpleAction*, GVariant*, gpointer calls) {
        ++*static_cast<int*>(calls);
    }
};

TEST(SignalConnection, HandlerRunsUntilTheConnectionEndsAndAMoveKeepsItConnected) {
    Activations activations;
    std::optional<SignalConnection> connection(activations.connect());
    activations.emit();
    EXPECT_EQ(activations.calls, 1);

    SignalConnection moved(std::move(*connection));
    // Had the moved-from connection kept the handler id, destroying it here would disconnect the
    // handler and the count below would stay at 2.
    connection.reset();  // the moved-from connection has nothing left to end
    activations.emit();
    EXPECT_EQ(activations.calls, 2);

    SignalConnection assigned = activations.connect();
    // If assigned's own handler survived the move assignment, both handlers would run and the
    // count would reach 4.
    assigned = std::move(moved);  // the overwritten connection ends
    activations.emit();
    EXPECT_EQ(activations.calls, 3);

    // After an explicit disconnect, emitting adds nothing.
    assigned.disconnect();
    activations.emit();
    EXPECT_EQ(activations.calls, 3);
}

TEST(SignalConnection, EndsQuietlyWhenItsHandlerOrInstanceIsAlreadyGone) {
    struct Case {
        const char* what;
        void (*before_the_connection_ends)(Activations&);
    };
    // In both cases the handler ends before the connection does: resetting the action drops its
    // only reference, and disconnecting by data removes the handler directly. The connection's
    // destructor must then leave the instance and the handler id alone, or GObject reports a
    // critical.
    const Case cases[] = {
        {"instance finalized", [](Activations& activations) { activations.action.reset(); }},
        {"handler ended by its data",
         [](Activations& activations) {
             g_signal_handlers_disconnect_by_data(activations.action.get(), &activations.calls);
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        GObjectCriticals criticals;
        Activations activations;
        {
            SignalConnection connection = activations.connect();
            each.before_the_connection_ends(activations);
        }
        // criticals is made inside the loop, so the count covers only this case.
        EXPECT_EQ(criticals.count(), 0);
    }
}

}  // namespace
}  // namespace cpt::platform::gtk
