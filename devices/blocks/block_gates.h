// The conditions every block read and write of a device shares: the main port open and
// the modem's version known, the device askable, and a block written only to the unit
// whose CPU identifier it was read with. GUI thread only.
#pragma once

#include "devices/blocks/network_gates.h"
#include "devices/records/device_record.h"

namespace vz {

// The main port is open and the modem's version is known: the one gate every block
// operation shares with the network blocks (device 0's version answer says it).
using netgate::link_ready;
// The device may be asked now: present, and not held by its exchange back-off.
bool may_request(trobot_vodudoduz_parameters& d);
// Device 0 of the device's list (the modem), or nullptr.
const trobot_vodudoduz_parameters* device0_of(const trobot_vodudoduz_parameters& d);
// A block read answered: the blocks now belong to the unit that answered.
void note_block_read(trobot_vodudoduz_parameters& d);
// The unit that answers now is the one the blocks were read from (or none was read).
bool blocks_cpu_matches(const trobot_vodudoduz_parameters& d);
// Link ready, the block read and the unit the same.
bool block_write_allowed(const trobot_vodudoduz_parameters& d, bool block_read);
// The write gate for a write the operator committed: when the link is not ready or the
// block is not read yet (a device back from a silence identifies anew and reads every
// block again), the write is marked pending (write_pending set) so that the polling tick
// sends it once it may, instead of the edit staying in its rows and never going out.
bool block_write_allowed(const trobot_vodudoduz_parameters& d, bool block_read, bool& write_pending);
// Held while a read's answer fills a block's rows: rows whose edit waits for its write
// keep the operator's values, when the unit that answers is the one the rows were read
// from (a newcomer at the address takes the answer whole); same_unit() says so, and then
// rows still waiting after the fill need their block written again.
class waiting_rows_kept {
 public:
  explicit waiting_rows_kept(const trobot_vodudoduz_parameters& d);
  ~waiting_rows_kept();
  waiting_rows_kept(const waiting_rows_kept&) = delete;
  waiting_rows_kept& operator=(const waiting_rows_kept&) = delete;
  bool same_unit() const { return same_unit_; }

 private:
  bool same_unit_;
  bool saved_;
};
// A write of this block waits in the queue or is under way: an answer of a read made
// before it would overwrite the operator's values with the device's old ones.
bool write_waits(const tasync_item* write_item);
// A read's answer must leave the block's rows alone: a write of the block waits in the
// queue, or a write failed (or could not go) and waits for its retry, while the rows hold
// the operator's values. A block not read yet takes the answer: it is the first fill.
bool block_answer_kept_out(const tasync_item* write_item, bool write_pending, bool block_read);

}  // namespace vz
