// The program's submaps as the modem's blocks carry them, for tests that send submap
// blocks through the queue to the simulated modem.
#pragma once

#include "map/data/submap_block.h"
#include "map/data/submap_model.h"
#include "tests/devices/blocks/fake_submaps.h"

namespace testsupport {

struct main_submaps_for_modem : fake_submaps {
  int32_t count() override { return vz::main_submaps().count(); }
  int32_t number_at(int32_t i) override { return i >= 0 && i < count() ? vz::main_submaps().at(i)->id() : -1; }
  int32_t current_number() override {
    const vz::tsubmap* s = vz::main_submaps().current_submap();
    return s ? s->id() : -1;
  }
  bool pack_params(uint8_t n, submap_params& r) override {
    vz::tsubmap* s = vz::main_submaps().find_submap(n);
    if (!s) return false;
    pack(*s, r);
    return true;
  }
  // A whole-list write walks the list one submap after the other.
  int32_t write_index() override { return index; }
  void set_write_index(int32_t i) override { index = i; }
  int32_t index = -1;

 protected:
  virtual void pack(vz::tsubmap& s, submap_params& r) { vz::pack_submap_params(s, r); }
};

}  // namespace testsupport
