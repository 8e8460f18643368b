/*
 * Forwards the line to the free function, qualified with vz:: because the plain name would call
 * this method again without end.
 */
#include "live/links/live_journal_on_device_journal.h"

#include "devices/links/device_links.h"

namespace vz {

void live_journal_on_device_journal::journal(const std::string& text) { vz::journal(text); }

}  // namespace vz
