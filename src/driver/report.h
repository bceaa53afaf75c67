// The report: one labelled line per fact that could be had.
#pragma once

#include <string>

namespace about {

// Calls every probe once, in report order, and joins the kept lines. Keeps no
// state; safe to call from several threads at once.
std::string compose_report();

} // namespace about
