// The Linux backend's file readers, with the root directory under which they
// find /proc and /sys as a parameter so that tests can point them at fixture
// trees. The kernel.h functions call them with the empty root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace about::linux_backend {

// "model name" of the first processor in ROOT/proc/cpuinfo.
int cpu_model(const std::string& root, char* buffer, std::size_t* length);

// Distinct (package, core) pairs of the online processors listed in
// ROOT/sys/devices/system/cpu/online.
int core_count(const std::string& root, std::int32_t* value);

} // namespace about::linux_backend
