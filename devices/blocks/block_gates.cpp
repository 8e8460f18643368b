/*
 * Decides from a device's record whether its blocks may be read, written or overwritten by an
 * answer. A read stores the answering unit's CPU id, and later writes compare it with the current
 * one. Reads also consult queued and pending writes, so that the operator's edits survive.
 */
#include "devices/blocks/block_gates.h"

#include <algorithm>

#include "devices/blocks/row_fields.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

bool may_request(trobot_vodudoduz_parameters& d) { return d.active && !d.exchange_delayed(); }

const trobot_vodudoduz_parameters* device0_of(const trobot_vodudoduz_parameters& d) {
  if (d.owner) return d.owner->device0();
  return d.radio_address == 0 ? &d : nullptr;
}

void note_block_read(trobot_vodudoduz_parameters& d) { d.blocks_cpu_id = d.cpu_id; }

bool blocks_cpu_matches(const trobot_vodudoduz_parameters& d) {
  // All zeros means no block was read yet, which counts as a match.
  const bool none = std::all_of(d.blocks_cpu_id.begin(), d.blocks_cpu_id.end(), [](uint8_t b) { return b == 0; });
  return none || d.blocks_cpu_id == d.cpu_id;
}

bool block_write_allowed(const trobot_vodudoduz_parameters& d, bool block_read) {
  return link_ready() && block_read && blocks_cpu_matches(d);
}

bool block_write_allowed(const trobot_vodudoduz_parameters& d, bool block_read, bool& write_pending) {
  // Checked first, so an edit meant for another unit is refused without being marked pending.
  if (!blocks_cpu_matches(d)) return false;
  if (link_ready() && block_read) return true;
  write_pending = true;
  return false;
}

waiting_rows_kept::waiting_rows_kept(const trobot_vodudoduz_parameters& d)
    : same_unit_(blocks_cpu_matches(d)), saved_(rowf::keeping_waiting_rows) {
  rowf::keeping_waiting_rows = same_unit_;
}

// Restoring the saved value rather than false lets these guards nest.
waiting_rows_kept::~waiting_rows_kept() { rowf::keeping_waiting_rows = saved_; }

bool write_waits(const tasync_item* write_item) { return write_item && write_item->is_queued(); }

bool block_answer_kept_out(const tasync_item* write_item, bool write_pending, bool block_read) {
  return write_waits(write_item) || (write_pending && block_read);
}

}  // namespace vz
