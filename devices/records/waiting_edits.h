// The operator's edits of a device's settings blocks that still wait for their write, and
// the telling of them as not written when the writes cannot go out any more (the device
// answered with another identity, or it left: its link or the port lost or changed), or
// not yet (device polling held by a firmware update, the log player, the automatic map
// build or the data stream).
#pragma once

#include <cstdint>
#include <string>

namespace vz {

class trobot_vodudoduz_parameters;
class trobots_list;

// The waiting edits by caption, in `edits`; false when no block write waits at all (a
// write may wait with no row named). `newest_change`, when given, gets the latest change
// number among the rows named (0 with none).
bool waiting_block_edits(const trobot_vodudoduz_parameters& device, std::string& edits,
                         uint64_t* newest_change = nullptr);
// The waiting edits are settled as not written (their rows unmodified, those still in
// the panel's commit delay too): kept, they would be written later, when the device or
// another unit at its address answers again, after the operator was told they were not.
void settle_waiting_edits(trobot_vodudoduz_parameters& device);
// Tells the operator (journal and the map's message panel) that the waiting edits were
// not written, and why.
void tell_edits_not_written(const trobot_vodudoduz_parameters& device, const std::string& edits,
                            const std::string& why);

// What holds device polling now, as the operator is told it (with when the held writes go
// out); empty when nothing does.
std::string polling_hold_text();

// Called on the polling beat with whether device polling is held. While it is, the writes
// of the operator's edits wait for the hold to end (they go out then): each edit is told
// once per hold, with what holds the link, rather than left waiting unseen. A hold that
// ends forgets what was told, so that the next one tells again what still waits.
void tell_edits_held(const trobots_list& list, bool held);

}  // namespace vz
