// A submaps list as the modem's blocks read and write it: the devices/submaps mask, the
// state bits, the submap blocks and their answers, the member heights, the write and read
// order; a written submap that the operator updated by hand has its members' routed blocks
// read again. The device list is looked up at every call.
#pragma once

#include <optional>
#include <vector>

#include "devices/blocks/network_blocks.h"
#include "map/data/submap_block.h"
#include "map/data/submap_model.h"

namespace vz {

class trobots_list;

// The modem's devices/submaps mask mirrors the list.
class network_submaps_on_submaps_list final : public network_submaps {
 public:
  network_submaps_on_submaps_list(tsubmaps_list& list, trobots_list* (*devices)())
      : list_(list), devices_(devices) {}
  std::vector<uint8_t> submap_numbers() override {
    std::vector<uint8_t> out;
    const tsubmaps_list& l = list_;
    for (int32_t i = 0; i < l.count(); ++i) out.push_back(uint8_t(l.at(i)->id()));
    return out;
  }
  void create_submap(uint8_t number) override { list_.add_submap(number, false); }
  void remove_submap(uint8_t number) override { remove_dropped_submap(list_, number); }
  uint8_t state_bits(uint8_t number) override { return submap_state_bits(list_, number); }
  void set_state_bits(uint8_t number, uint8_t bits) override { set_submap_state_bits(list_, number, bits); }
  void submaps_changed(bool added) override { list_.after_modem_mask_change(added); }
  bool params_write_in_progress() override { return list_.write_index >= 0; }

  void mark_submap_for_read(uint8_t number) override {
    if (tsubmap* s = list_.find_submap(number)) s->read_pending = true;
  }
  void device_submap_height(uint8_t address, uint8_t number, double height_m) override {
    take_member_height(list_, number, address, height_m);
  }
  void ext_params_written(uint8_t address, uint8_t number) override {
    list_.confirm_member_height(number, address);
  }

  int32_t count() override { return list_.count(); }
  int32_t number_at(int32_t index) override {
    const tsubmaps_list& l = list_;
    return index >= 0 && index < l.count() ? l.at(index)->id() : -1;
  }
  int32_t current_number() override {
    const tsubmap* s = list_.current_submap();
    return s ? s->id() : -1;
  }
  int32_t write_index() override { return list_.write_index; }
  void set_write_index(int32_t index) override { list_.write_index = index; }
  int32_t next_to_read() override {
    const int32_t i = list_.first_pending_read();
    return i < 0 ? -1 : list_.at(i)->id();
  }
  bool write_pending(uint8_t number) override {
    const tsubmap* s = list_.find_submap(number);
    return s && s->write_pending;
  }
  bool whole_map_move_pending() override { return list_.pending_move.pending(); }
  bool pack_params(uint8_t number, submap_params& record) override {
    return pack_submap_for_write(list_, number, record);
  }
  void submap_command_sent(uint8_t command, uint8_t submap) override;
  answer_result apply_params(const submap_params& record) override;
  void params_written(uint8_t number) override;
  void mark_all_members_changed() override { mark_all_member_heights_for_write(list_); }
  bool map_frozen() override { return list_.map_frozen(); }
  // Only the flag: the freeze's log lines, robot stop and new position log are the
  // operator's press, not the modem's report.
  void set_map_frozen_from_modem(bool frozen) override { list_.set_map_frozen_flag(frozen); }

 private:
  tsubmaps_list& list_;
  trobots_list* (*devices_)();
};

}  // namespace vz
