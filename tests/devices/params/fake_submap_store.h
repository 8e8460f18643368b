// A submap store with one submap that can be selected or not, the heights of its members,
// and the calls the rows made; installed for the life of the object.
#pragma once

#include <vector>

#include "devices/params/submap_rows.h"

namespace testsupport {

class fake_submap_store : public vz::tsubmap_store {
 public:
  fake_submap_store() { vz::set_submap_store(this); }
  ~fake_submap_store() override { vz::set_submap_store(nullptr); }
  fake_submap_store(const fake_submap_store&) = delete;
  fake_submap_store& operator=(const fake_submap_store&) = delete;

  vz::tsubmap_settings* selected() override { return is_selected ? &submap : nullptr; }
  const vz::tsubmap_settings& defaults() const override { return list_defaults; }
  void shift_member_heights(double dz) override {
    for (double& h : member_heights) h += dz;
  }
  void mark_position_edited() override { ++position_edits; }
  void orientation_changed() override { ++orientation_changes; }

  bool is_selected = true;
  vz::tsubmap_settings submap;
  vz::tsubmap_settings list_defaults;
  std::vector<double> member_heights;
  int position_edits = 0;
  int orientation_changes = 0;
};

}  // namespace testsupport
