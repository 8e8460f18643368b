// A submap store with one submap that can be selected or not, the heights of its members,
// and the calls the rows made; installed for the life of the object.
#pragma once

#include <map>
#include <vector>

#include "devices/params/submap_rows.h"

namespace testsupport {

// Stands in for the store that submap rows read and write, keeping its state in public fields that
// a test sets beforehand and reads afterwards. The constructor installs the object as the current
// store and the destructor leaves none installed. is_selected decides how the selected submap's
// accessors answer: with it false they give null, -1, false or the default choices, and writes of
// a choice or a member height are dropped.
class fake_submap_store : public vz::tsubmap_store {
 public:
  fake_submap_store() { vz::set_submap_store(this); }
  // Installs null, not the earlier store; with two alive at once, the first to go would take down
  // the other's installation too.
  ~fake_submap_store() override { vz::set_submap_store(nullptr); }
  // A copy would never be installed, yet its destructor would uninstall the original.
  fake_submap_store(const fake_submap_store&) = delete;
  fake_submap_store& operator=(const fake_submap_store&) = delete;

  vz::tsubmap_settings* selected() override { return is_selected ? &submap : nullptr; }
  const vz::tsubmap_settings& defaults() const override { return list_defaults; }
  // Moves the plain list only; the heights map that member_height reads stays as it is.
  void shift_member_heights(double dz) override {
    for (double& h : member_heights) h += dz;
  }
  void mark_position_edited() override { ++position_edits; }
  void orientation_changed() override { ++orientation_changes; }
  int32_t choice(vz::submap_choice which) override {
    // operator[] makes a choice nobody set read as 0 and adds it to the map.
    return is_selected ? choices[which] : default_choices[which];
  }
  void set_choice(vz::submap_choice which, int32_t v) override {
    if (is_selected) choices[which] = v;
  }
  void set_all(vz::submap_choice which, bool on) override { all_set[which] = on; }
  bool beacon_sets(std::array<uint8_t, 4>& s, std::vector<uint8_t>& e) override {
    if (!is_selected) return false;
    s = starting;
    e = extra;
    return true;
  }
  int32_t selected_number() override { return is_selected ? number : -1; }
  bool member_height(int32_t address, double& metres) override {
    auto it = heights.find(address);
    if (!is_selected || it == heights.end()) return false;
    metres = it->second;
    return true;
  }
  void set_member_height(int32_t address, double metres) override {
    // The count check keeps operator[] from adding an address that is no member.
    if (is_selected && heights.count(address)) heights[address] = metres;
  }
  bool fit_service_top() override { return top_moves; }
  bool map_changed() override { return changed_map; }
  void apply_map_changes() override { ++applies; }
  bool assistant_open() override { return assistant; }
  bool selected_frozen() override { return frozen; }

  bool is_selected = true;
  vz::tsubmap_settings submap;
  vz::tsubmap_settings list_defaults;
  std::vector<double> member_heights;
  int position_edits = 0;
  int orientation_changes = 0;
  std::map<vz::submap_choice, int32_t> choices, default_choices;
  std::map<vz::submap_choice, bool> all_set;
  std::array<uint8_t, 4> starting{};
  std::vector<uint8_t> extra;
  int32_t number = 3;
  std::map<int32_t, double> heights;  // members of the selected submap by address
  bool top_moves = false;
  bool changed_map = false;
  bool assistant = false;
  bool frozen = false;
  int applies = 0;
};

}  // namespace testsupport
