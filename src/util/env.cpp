/*
 * Runs getenv, setenv and unsetenv under one process-wide recursive mutex, created on first use
 * and taken through env_lock.
 */
#include "util/env.h"

#include <cstdlib>

namespace about {
namespace {

std::recursive_mutex& environment_mutex() {
    // Never destroyed: a thread may still use the environment during exit.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

} // namespace

std::unique_lock<std::recursive_mutex> env_lock() {
    return std::unique_lock<std::recursive_mutex>(environment_mutex());
}

std::string env_get(const std::string& name) {
    const auto lock = env_lock();
    const char* value = std::getenv(name.c_str());
    // Copied while the lock is held, because a later setenv or unsetenv may invalidate the pointer
    // from getenv.
    return value == nullptr ? std::string() : std::string(value);
}

bool env_is_set(const std::string& name) {
    const auto lock = env_lock();
    return std::getenv(name.c_str()) != nullptr;
}

bool env_set(const std::string& name, const std::string& value) {
    return env_set(name.c_str(), value.c_str());
}

bool env_set(const char* name, const char* value) {
    const auto lock = env_lock();
    // The 1 replaces an existing value; an empty name or one containing '=' gives false.
    return setenv(name, value, 1) == 0;
}

bool env_unset(const std::string& name) {
    const auto lock = env_lock();
    // Also true when the variable was not set.
    return unsetenv(name.c_str()) == 0;
}

} // namespace about
