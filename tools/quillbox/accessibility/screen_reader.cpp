/*
 * Asks over D-Bus whether a screen reader is on, and feeds the dialog's state to a module loaded
 * at run time. find_screen_reader puts its questions one after another on a single private
 * connection, stops at the first that fails, and leaves the address it found in the environment.
 * accessibility_module::start loads the module from the program's own folder and checks its
 * version before using it. From then on publish keeps a copy of the last snapshot and passes on
 * only those that differ; before a successful start it does nothing.
 */
#include "accessibility/screen_reader.h"

#include "accessibility/bus_address.h"
#include "accessibility/own_directory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <string_view>
#include <sys/stat.h>

#ifndef QUILLBOX_ACCESS_MODULE
// Must be a string literal, since start joins it to "/" at compile time.
#define QUILLBOX_ACCESS_MODULE "quillbox-access.so"
#endif

namespace about::quillbox {
namespace {

// Each question may take this long; a bus that answers none in time counts
// as no screen reader.
constexpr int reply_timeout_ms = 1000;

// Returns a copy, because a later setenv may invalidate what getenv points to. A variable that is
// set but empty gives an empty string, not nothing.
std::optional<std::string> environment(const char* name) {
    if (const char* value = std::getenv(name)) {
        return std::string(value);
    }
    return std::nullopt;
}

// stat follows symbolic links, so a link to a socket counts; a path that cannot be examined does
// not.
bool is_socket(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// One private connection, closed and let go with its owner.
class private_bus {
  public:
    explicit private_bus(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (connection_) {
            // A peer going away must not end the dialog.
            dbus_connection_set_exit_on_disconnect(connection_, FALSE);
            // The bus takes no other calls from a connection that has not registered. Closing here
            // sets the pointer back to null, so operator bool covers both a failed open and a
            // failed registration.
            if (!dbus_bus_register(connection_, &error)) {
                close();
            }
        }
        dbus_error_free(&error);
    }
    ~private_bus() { close(); }
    private_bus(const private_bus&) = delete;
    private_bus& operator=(const private_bus&) = delete;

    explicit operator bool() const { return connection_ != nullptr; }

    // Sends `call` (and lets it go) and waits for its reply; nothing on an
    // error or when no reply came in time. Never starts the destination.
    DBusMessage* ask(DBusMessage* call) {
        // Lets callers pass on the result of building a message unchecked: a call that could not
        // be made becomes a missing reply.
        if (!call) {
            return nullptr;
        }
        dbus_message_set_auto_start(call, FALSE);
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply =
            dbus_connection_send_with_reply_and_block(connection_, call, reply_timeout_ms, &error);
        // Sending does not take over our reference, so it is dropped whether or not a reply came.
        // The reply itself belongs to the caller, who must unref it.
        dbus_message_unref(call);
        dbus_error_free(&error);
        return reply;
    }

  private:
    void close() {
        if (connection_) {
            // libdbus wants a private connection closed before its last reference goes. The null
            // afterwards makes the destructor's call harmless when the constructor has already
            // closed it.
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
            connection_ = nullptr;
        }
    }
    DBusConnection* connection_ = nullptr;
};

// A reply's first argument when it is of type `type`.
bool first_argument(DBusMessage* reply, int type, void* value) {
    DBusMessageIter it;
    if (!reply || !dbus_message_iter_init(reply, &it) ||
        dbus_message_iter_get_arg_type(&it) != type) {
        return false;
    }
    // For a string this stores a pointer into the reply, so the caller must finish with it before
    // letting the reply go.
    dbus_message_iter_get_basic(&it, value);
    return true;
}

// A method call with one string argument; nothing when it cannot be made.
DBusMessage* call_with_string(const char* destination, const char* path, const char* interface,
                              const char* method, const char* argument) {
    DBusMessage* call = dbus_message_new_method_call(destination, path, interface, method);
    if (call && !dbus_message_append_args(call, DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID)) {
        dbus_message_unref(call);
        call = nullptr;
    }
    return call;
}

// The question goes to the bus daemon itself, not to org.a11y.Bus, so it can be answered when that
// service is not running.
bool accessibility_bus_runs(private_bus& bus) {
    DBusMessage* reply =
        bus.ask(call_with_string("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "NameHasOwner", "org.a11y.Bus"));
    // libdbus writes a full dbus_bool_t here, which is wider than a C++ bool.
    dbus_bool_t owned = FALSE;
    const bool answered = first_argument(reply, DBUS_TYPE_BOOLEAN, &owned);
    if (reply) {
        dbus_message_unref(reply);
    }
    return answered && owned;
}

// org.a11y.Status's properties, all at once: whether IsEnabled or
// ScreenReaderEnabled is true.
bool screen_reader_enabled(private_bus& bus) {
    DBusMessage* reply =
        bus.ask(call_with_string("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                 "GetAll", "org.a11y.Status"));
    bool enabled = false;
    DBusMessageIter it, entries;
    if (reply && dbus_message_iter_init(reply, &it) &&
        dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
        // The reply is an array of dictionary entries, each a string key followed by a variant,
        // hence the three levels of iterators.
        dbus_message_iter_recurse(&it, &entries);
        while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
            DBusMessageIter entry, variant;
            dbus_message_iter_recurse(&entries, &entry);
            const char* key = nullptr;
            if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) {
                dbus_message_iter_get_basic(&entry, &key);
            }
            // Set anew for each entry, so that a true value cannot carry over to a following entry
            // whose value is not a boolean.
            dbus_bool_t value = FALSE;
            if (key && dbus_message_iter_next(&entry) &&
                dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
                dbus_message_iter_recurse(&entry, &variant);
                if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
                    dbus_message_iter_get_basic(&variant, &value);
                }
            }
            // A string_view must not be built from a null pointer.
            const std::string_view name = key ? key : "";
            if ((name == "IsEnabled" || name == "ScreenReaderEnabled") && value) {
                enabled = true;
            }
            // Past the last entry the iterator's type becomes invalid, which ends the loop.
            dbus_message_iter_next(&entries);
        }
    }
    if (reply) {
        dbus_message_unref(reply);
    }
    return enabled;
}

std::optional<std::string> accessibility_bus_address(private_bus& bus) {
    DBusMessage* reply = bus.ask(dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                              "org.a11y.Bus", "GetAddress"));
    const char* address = nullptr;
    std::optional<std::string> found;
    // The address lies inside the reply, so it is processed before the reply is released below.
    if (first_argument(reply, DBUS_TYPE_STRING, &address) && address) {
        found = connectable_bus_address(address);
    }
    if (reply) {
        dbus_message_unref(reply);
    }
    return found;
}

bool same_rect(const quillbox_access_rect& a, const quillbox_access_rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

bool find_screen_reader() {
    const auto address = session_bus_address(environment, is_socket);
    if (!address) {
        return false;
    }
    private_bus bus(*address);
    // The order matters: the connection must be usable before anything is asked, and the service
    // must have an owner before its properties are read.
    if (!bus || !accessibility_bus_runs(bus) || !screen_reader_enabled(bus)) {
        return false;
    }
    const auto accessibility = accessibility_bus_address(bus);
    if (!accessibility) {
        return false;
    }
    // Replaces a value that is already set. setenv is not safe beside threads reading the
    // environment, which is why this must run early.
    return ::setenv("AT_SPI_BUS_ADDRESS", accessibility->c_str(), 1) == 0;
}

bool accessibility_module::start(quillbox_access_action_fn on_action, void* context) {
    const auto directory = own_directory();
    // A second start after a successful one returns false and leaves the running module as it is.
    if (module_ || !directory) {
        return false;
    }
    // Never unloaded: GLib's types cannot be.
    void* handle =
        ::dlopen((*directory + "/" QUILLBOX_ACCESS_MODULE).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        return false;
    }
    auto* const entry =
        reinterpret_cast<quillbox_access_entry_fn>(::dlsym(handle, QUILLBOX_ACCESS_ENTRY));
    const quillbox_access_module* module = entry ? entry() : nullptr;
    // The version is compared before any function in the table is called, since another version
    // may lay the table out differently. module_ is set only after start returns 0, so started()
    // never reports a module that refused.
    if (!module || module->version != QUILLBOX_ACCESS_VERSION ||
        module->start(on_action, context) != 0) {
        return false;
    }
    module_ = module;
    return true;
}

void accessibility_module::publish(const quillbox_access_snapshot& snapshot) {
    if (!module_) {
        return;
    }
    // Texts and line tops are compared with the copies held here, by content. The snapshot's three
    // texts must not be null. The four-iterator std::equal also compares lengths: tops 0, 18, 36
    // against 0, 18 count as a change. A negative line_count is treated as 0.
    const auto same = [&](const quillbox_access_snapshot& last) {
        return caption_ == snapshot.caption && text_ == snapshot.text &&
               copy_label_ == snapshot.copy_label && same_rect(last.window, snapshot.window) &&
               last.origin_known == snapshot.origin_known &&
               same_rect(last.text_area, snapshot.text_area) &&
               last.line_height == snapshot.line_height &&
               same_rect(last.copy_button, snapshot.copy_button) &&
               same_rect(last.ok_button, snapshot.ok_button) && last.focus == snapshot.focus &&
               last.active == snapshot.active && last.caret_line == snapshot.caret_line &&
               last.caret_column == snapshot.caret_column &&
               last.selection_start_line == snapshot.selection_start_line &&
               last.selection_start_column == snapshot.selection_start_column &&
               last.selection_stop_line == snapshot.selection_stop_line &&
               last.selection_stop_column == snapshot.selection_stop_column &&
               std::equal(line_tops_.begin(), line_tops_.end(), snapshot.line_tops,
                          snapshot.line_tops + std::max(snapshot.line_count, 0));
    };
    if (last_ && same(*last_)) {
        return;
    }
    caption_ = snapshot.caption;
    text_ = snapshot.text;
    copy_label_ = snapshot.copy_label;
    line_tops_.assign(snapshot.line_tops, snapshot.line_tops + std::max(snapshot.line_count, 0));
    // Copies the plain values, but also the caller's pointers, which may not outlive this call.
    // The lines below turn them to our own copies, and must come after those are assigned, because
    // assigning can move their storage.
    last_ = snapshot;
    last_->caption = caption_.c_str();
    last_->text = text_.c_str();
    last_->copy_label = copy_label_.c_str();
    last_->line_tops = line_tops_.data();
    last_->line_count = int(line_tops_.size());
    module_->publish(&*last_);
}

} // namespace about::quillbox
