// The message slots of the program, made once at start-up: one slot per message kind, or one
// per device address (0 .. 255) for the kinds that speak of one device. A slot's order
// number places it in a panel: -7 on top, then -6, -1, 0, 1 and 2.
#pragma once

#include <cstdint>

#include "base/messages/messages_list.h"

namespace vz {

void create_message_slots();

// The notice that some beacons are in default settings and some are not (right list).
constexpr int32_t kDefaultMixSlot = 103;

// The slot of a single-slot kind; null for an unknown kind.
tmessages_list_item* message_slot(int32_t kind);
// The slot of a per-device kind for an address; kind 22 has two sets (0 and 1).
// Null for an unknown kind, an address outside 0 .. 255 or a set the kind lacks.
tmessages_list_item* message_slot(int32_t kind, int address, int set = 0);

}  // namespace vz
