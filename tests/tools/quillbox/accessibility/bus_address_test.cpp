// Which session bus the screen-reader check may ask: only one that is there
// already, never one that connecting would start.
#include "accessibility/bus_address.h"

#include <gtest/gtest.h>
#include <map>

namespace about::quillbox {
namespace {

// Both the environment and the socket check are passed in as functions, so each row is decided
// without the machine's real variables or a running bus.
TEST(QuillboxBusAddress, SessionBusAddress) {
    struct row {
        std::optional<std::string> bus, runtime;
        bool socket_there; // whether $XDG_RUNTIME_DIR/bus is a socket
        std::optional<std::string> want;
        const char* why;
    };
    const std::string plain = "unix:path=/run/user/1000/bus";
    // In the escaping row the blank, comma and semicolon of "/tmp/my run,1;x" become %20, %2c and
    // %3b, since a bare comma or semicolon would end the value or the entry.
    const row cases[] = {
        {plain, "/run/user/1000", true, plain, "the variable's address as it is"},
        {"unix:abstract=/tmp/dbus-x,guid=1f", std::nullopt, false,
         "unix:abstract=/tmp/dbus-x,guid=1f", "an abstract socket, keys and all"},
        {std::nullopt, "/run/user/1000", true, plain, "unset: the runtime folder's bus"},
        {"", "/run/user/1000", true, plain, "empty counts as unset"},
        {std::nullopt, "/run/user/1000/", true, plain, "a slash after the folder"},
        {std::nullopt, "/run/user/1000", false, std::nullopt, "no socket there: no bus"},
        {std::nullopt, std::nullopt, true, std::nullopt, "no runtime folder: no bus"},
        {std::nullopt, "", true, std::nullopt, "an empty runtime folder: no bus"},
        {std::nullopt, "run/user", true, std::nullopt, "a relative folder is not trusted"},
        {std::nullopt, "/tmp/my run,1;x", true, "unix:path=/tmp/my%20run%2c1%3bx/bus",
         "a folder's blanks and separators escaped"},
        {"autolaunch:", "/run/user/1000", true, std::nullopt,
         "autolaunch only: never started, nor the folder's bus tried instead"},
        {"disabled:", "/run/user/1000", true, std::nullopt, "SDL's no-bus address"},
        {"autolaunch:scope=x;" + plain, std::nullopt, false, plain,
         "the entries that need no start kept"},
    };
    for (const auto& c : cases) {
        const std::map<std::string, std::optional<std::string>> env = {
            {"DBUS_SESSION_BUS_ADDRESS", c.bus}, {"XDG_RUNTIME_DIR", c.runtime}};
        // Both names are in the map in every row, nullopt standing for unset and "" for set but
        // empty. Asking for a third variable makes at() throw, which fails the test.
        const auto lookup = [&](const char* name) { return env.at(name); };
        // Accepts whatever path ends in "/bus", so the exact folder is checked through the wanted
        // address.
        const auto is_socket = [&](const std::string& path) {
            return c.socket_there && path.ends_with("/bus");
        };
        EXPECT_EQ(session_bus_address(lookup, is_socket), c.want) << c.why;
    }
}

// The address is a list split at semicolons. Entries that cannot be connected to are dropped and
// the rest joined again, and nullopt means that none was left, as with "autolaunch:;disabled:".
TEST(QuillboxBusAddress, ConnectableBusAddress) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"unix:path=/a", "unix:path=/a"},
        {"unix:path=/a;tcp:host=localhost,port=1", "unix:path=/a;tcp:host=localhost,port=1"},
        {"autolaunch:", std::nullopt},
        {"autolaunch:;disabled:", std::nullopt},
        {";;unix:path=/a;", "unix:path=/a"},      // empty entries dropped
        {"nocolon;unix:path=/a", "unix:path=/a"}, // an entry without a transport
        {":path=/a", std::nullopt},
        {"", std::nullopt},
        {"autolaunchx:path=/a", "autolaunchx:path=/a"}, // only the transport's exact name
    };
    for (const auto& [address, want] : cases) {
        EXPECT_EQ(connectable_bus_address(address), want) << "'" << address << "'";
    }
}

TEST(QuillboxBusAddress, EscapeValue) {
    EXPECT_EQ(escape_bus_address_value("/run/user/1000/bus"), "/run/user/1000/bus");
    EXPECT_EQ(escape_bus_address_value("a-b_c.d\\e*f"), "a-b_c.d\\e*f");
    // The percent sign must itself be escaped, or a literal "%2c" in a path would be read back as
    // a comma.
    EXPECT_EQ(escape_bus_address_value("a=b,c;d%"), "a%3db%2cc%3bd%25");
    // Where char is signed these bytes are negative, so the hex digits must be taken from the
    // unsigned value.
    EXPECT_EQ(escape_bus_address_value("\xc3\xa9"), "%c3%a9"); // UTF-8 byte by byte
}

} // namespace
} // namespace about::quillbox
