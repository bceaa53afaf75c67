// The process environment, behind one lock.
//
// Every environment access of the project goes through these helpers, so that
// a write in one thread never overlaps a read or a write in another. Code that
// makes the platform read the environment by other means (a library's getenv,
// starting a child process) holds env_lock() around that call.
#pragma once

#include <mutex>
#include <string>

namespace about {

// The variable's value; the empty text when it is not set.
std::string env_get(const std::string& name);

// True when the variable exists, also with an empty value.
bool env_is_set(const std::string& name);

// Sets or replaces the variable; true when the platform accepted it.
bool env_set(const std::string& name, const std::string& value);

// The same, allocating nothing of its own: for a caller that must not throw
// even when memory runs out.
bool env_set(const char* name, const char* value);

// Removes the variable; true when the platform accepted it.
bool env_unset(const std::string& name);

// Holds the environment lock until the returned lock is released. The helpers
// above may be called while it is held, on the same thread.
[[nodiscard]] std::unique_lock<std::recursive_mutex> env_lock();

} // namespace about
