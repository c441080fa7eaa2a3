/*
 * Prepares the process at start: it makes sure descriptors 0 to 2 are open, and it installs a GLib
 * structured log writer. The writer forwards each message to the shell's logger, with a level
 * mapped from GLib's flags and the message's domain as the target. Until a logger exists, the
 * writer hands every message to GLib's default writer unchanged.
 */
#include "platform/gtk/process_setup.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "logging/logging.h"

namespace cpt::platform::gtk {

namespace {

logging::Level level_of(GLogLevelFlags flags) {
    // Critical is folded into Error. Message and info both become Info, and debug or any other
    // flag becomes Debug.
    if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return logging::Level::Error;
    if (flags & G_LOG_LEVEL_WARNING) return logging::Level::Warn;
    if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return logging::Level::Info;
    return logging::Level::Debug;
}

std::string_view field_text(const GLogField& field) {
    const auto* text = static_cast<const char*>(field.value);
    if (!text) return {};
    // A negative length marks a NUL-terminated value, following GLib's convention for log fields.
    return field.length < 0 ? std::string_view(text)
                            : std::string_view(text, static_cast<std::size_t>(field.length));
}

GLogWriterOutput write_to_log(GLogLevelFlags flags, const GLogField* fields, gsize count,
                              gpointer) {
    if (!logging::has_logger()) return g_log_writer_default(flags, fields, count, nullptr);
    // Messages without a GLIB_DOMAIN field are logged under "glib". A std::string is kept because
    // the drop check needs a terminated string.
    std::string domain = "glib";
    std::string_view message;
    for (gsize index = 0; index < count; ++index) {
        const std::string_view key = fields[index].key;
        if (key == "GLIB_DOMAIN") domain = field_text(fields[index]);
        if (key == "MESSAGE") message = field_text(fields[index]);
    }
    // Debug messages stay as quiet as GLib keeps them unless G_MESSAGES_DEBUG asks for them.
    if (g_log_writer_default_would_drop(flags, domain.c_str())) return G_LOG_WRITER_HANDLED;
    logging::log(level_of(flags), domain, message);
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

void reserve_standard_descriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        // Only a descriptor that fcntl reports as not open (EBADF) is filled; any other failure
        // leaves it alone.
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is the missing one.
        const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        // A different number means this open did not take the missing slot, so that extra
        // descriptor is closed rather than leaked.
        if (opened != descriptor && opened >= 0) close(opened);
    }
}

void route_glib_messages_to_log() {
    g_log_set_writer_func(write_to_log, nullptr, nullptr);
}

}  // namespace cpt::platform::gtk
