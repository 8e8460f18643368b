// The main submap list as the modem's blocks see it (numbers in list order, packed as the
// program packs them), the words of a submap block the modem keeps, and the end of a test
// of the map window's drags.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/data/beacon_drag.h"
#include "map/data/submap_block.h"
#include "map/data/submap_geometry.h"
#include "map/data/submap_model.h"
#include "tests/devices/blocks/fake_submaps.h"

namespace testsupport {

// The window gone, the drags stopped and the main submap list emptied and unlinked, as a
// test of the window's drags leaves them.
template <class Form>
void close_window_drags(std::unique_ptr<Form>& form, vz::submap_moves_links* saved_moves) {
  vz::beacon_drag().stop();
  form.reset();
  vz::main_submaps().clear(false);
  vz::main_submaps().set_links(nullptr);
  vz::submap_moves_link() = saved_moves;
}

struct main_list_blocks : fake_submaps {
  int32_t count() override { return vz::main_submaps().count(); }
  int32_t number_at(int32_t i) override {
    return i >= 0 && i < count() ? vz::main_submaps().at(i)->id() : -1;
  }
  int32_t current_number() override {
    const vz::tsubmap* s = vz::main_submaps().current_submap();
    return s ? s->id() : -1;
  }
  int32_t write_index() override { return vz::main_submaps().write_index; }
  void set_write_index(int32_t i) override { vz::main_submaps().write_index = i; }
  bool pack_params(uint8_t n, submap_params& r) override {
    vz::tsubmap* s = vz::main_submaps().find_submap(n);
    if (!s) return false;
    if (s == vz::main_submaps().current_submap()) vz::main_submaps().apply_pending_rotation();
    vz::pack_submap_params(*s, r);
    return true;
  }
};

// A signed 16-bit word of a block; -32768 when the block is too short.
inline int16_t word_at(const std::vector<uint8_t>& d, size_t at) {
  return d.size() < at + 2 ? int16_t(-32768) : int16_t(d[at] | d[at + 1] << 8);
}

}  // namespace testsupport
