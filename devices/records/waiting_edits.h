// The operator's edits of a device's settings blocks that still wait for their write, and
// the telling of them as not written when the writes cannot go out any more (the device
// answered with another identity, or it left: its link or the port lost or changed).
#pragma once

#include <string>

namespace vz {

class trobot_vodudoduz_parameters;

// The waiting edits by caption, in `edits`; false when no block write waits at all (a
// write may wait with no row named).
bool waiting_block_edits(const trobot_vodudoduz_parameters& device, std::string& edits);
// Tells the operator (journal and the map's message panel) that the waiting edits were
// not written, and why.
void tell_edits_not_written(const trobot_vodudoduz_parameters& device, const std::string& edits,
                            const std::string& why);

}  // namespace vz
