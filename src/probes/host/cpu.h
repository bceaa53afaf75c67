// Processor facts, each fetched once per process; "(null)" when missing.
#pragma once

#include <string>

namespace about {

std::string cpu_processor();       // brand text
std::string cpu_vendor();          // e.g. "GenuineIntel", "AuthenticAMD"
std::string cpu_core_count();      // physical cores, decimal
std::string cpu_processor_count(); // logical processors, decimal

} // namespace about
