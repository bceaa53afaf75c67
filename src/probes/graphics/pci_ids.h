// Names of PCI vendors and devices from the PCI ID database that the program
// carries (no file is read at run time).
#pragma once

#include <cstdint>
#include <string>

namespace about {

// The name of a vendor (is_device false) or of a device (is_device true), or
// the empty text when the database gives none. A vendor lookup also collects
// the devices listed under that vendor's name, so look the vendor up before
// its device. Every answer, a miss included, is remembered for the process.
// Not thread-safe: the graphics probes call it under their lock.
std::string pci_id_name(std::uint32_t number, bool is_device);

} // namespace about
