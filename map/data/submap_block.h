// A submap as the modem's submap parameter block carries it: coordinates in centimetres
// (or in units of two when a shift or a zone point lies beyond 270 m, told by the scale
// bit), heights in hundredths of a metre, the plane as a quaternion in ten-thousandths.
// The bytes the map does not interpret go back to the modem as it gave them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "map/data/submap_model.h"
#include "tessaro.h"

namespace vz {

// Makes the submap ready for the write, then fills the record's data (the caller sets
// the number and the form).
void pack_submap_params(tsubmap& submap, submap_params& record);

struct submap_answer {
  bool zone_kept = false;         // a hand-set zone differs from the modem's and stays
  bool tracking_changed = false;  // the modem's "not used for tracking" state changed
};
// Takes a read answer. keep_position leaves the shifts, rotation and plane alone (a move
// of the whole map waits); keep_hand_set_zone keeps a zone the operator or a command set
// when the modem's differs from it by more than 0.011 m or in its point count.
submap_answer apply_submap_params(tsubmap& submap, const submap_params& record, bool keep_position,
                                  bool keep_hand_set_zone);

// ---- The list as the modem's mask, state words and submap commands keep it ----
// A submap command went to the modem (0 add, 1 delete, 3 manual update): an add or a
// delete shows at the next mask read, which then takes a snapshot; an add's moment lets
// the submap it makes become the selection.
void submap_command_sent(tsubmaps_list& list, uint8_t command, uint8_t number, double now_days);
// The modem's mask no longer holds the number: the submap leaves the list, and when it was
// the selection nothing is selected (the modem's list is being rebuilt).
void remove_dropped_submap(tsubmaps_list& list, int32_t number);
// A submap's two state bits as the modem's state words carry them (1 not used for
// tracking, 2 sleeping); 0 for a number not in the list.
uint8_t submap_state_bits(const tsubmaps_list& list, int32_t number);
void set_submap_state_bits(tsubmaps_list& list, int32_t number, uint8_t bits);
// The submap's block reached the modem: its edits are the modem's now. After a manual
// update of that submap its members' routed parameters are to be read again: they are the
// answer (none otherwise).
std::vector<uint8_t> submap_written(tsubmaps_list& list, int32_t number);

// ---- Member heights between the operator, the beacons and the modem ----
// A beacon reported its height in a submap: the read is answered, and the height is taken
// unless an edit still waits to be written or the submap is locked against the modem.
void take_member_height(tsubmaps_list& list, int32_t number, uint8_t address, double height_m);
// The operator's height for a member of the selected submap: it goes to the beacon with the
// next write when it differs, and the change is kept for the map's height notice. Nothing
// for an address that is no member or a height that is no number.
void set_selected_member_height(tsubmaps_list& list, int32_t address, double metres, double now_days);
// Every member's height goes to its device again.
void mark_all_member_heights_for_write(tsubmaps_list& list);

// The listed submap's block for the modem: a pending move or turn of the current submap
// goes out with it, and a frozen submap's member distances follow it, one pair per
// request. False for a number not in the list.
bool pack_submap_for_write(tsubmaps_list& list, uint8_t number, submap_params& record);
// A read answer for a listed submap (none for a number not in the list): its position
// waits while a move of the whole map does; a changed tracking state has every submap
// read again; the service tops follow the members.
std::optional<submap_answer> apply_submap_answer(tsubmaps_list& list, const submap_params& record,
                                                 bool keep_hand_set_zone);

}  // namespace vz
