// The map-build assistant with fakes of the device list, the map view, its window and the
// map window's progress tree, each recording what the model asked of it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "map/assistant/abm_assistant.h"

namespace vz::test {

// These fakes stand in for what the model talks to: questions are answered from containers and
// flags the test fills, and commands are recorded in vectors, counters or last-value fields it
// reads afterwards. In the map view, `items` ties both sides together, since lookups read it while
// glides and solved placements write it. The fixture builds a new assistant in SetUp, links the
// four fakes to it and drops it in TearDown, so a test sets up fakes and clusters, calls the model
// and then checks the records.
struct fake_abm_devices : abm_devices {
  std::vector<abm_device_view> list;
  bool modem_enabled = false;
  std::vector<abm_device_view> devices() override { return list; }
  // The pointer leads into `list`, so it holds until the test changes that vector. An address not
  // in the list gives null.
  const abm_device_view* find(int32_t a) const {
    for (const auto& d : list)
      if (d.address == a) return &d;
    return nullptr;
  }
  bool has_device(int32_t a) override { return find(a) != nullptr; }
  // Both flags have to be set: an active device that is no stationary beacon gives false, as does
  // an unknown address.
  bool is_active_beacon(int32_t a) override {
    const abm_device_view* d = find(a);
    return d && d->active && d->stationary_beacon;
  }
  bool modem_auto_build_map_enabled() override { return modem_enabled; }
};

struct fake_abm_map_view : abm_map_view {
  std::map<int32_t, tvector_3d> items;
  std::vector<int32_t> focus;
  double focus_seconds = 0;
  int centred = 0, located_cleared = 0;
  // The last request replaces the one before, so a test sees the final focus and not a history.
  void set_focus_addresses(const std::vector<int32_t>& a, double s) override { focus = a, focus_seconds = s; }
  void center_map_view() override { ++centred; }
  // When the address has no item, `out` keeps whatever the caller had in it.
  bool map_position(int32_t a, tvector_3d& out) override {
    auto it = items.find(a);
    if (it == items.end()) return false;
    out = it->second;
    return true;
  }
  void clear_located_track() override { ++located_cleared; }
  std::vector<double> located_limits;
  void limit_located_track(double seconds) override { located_limits.push_back(seconds); }
  // The path the located track is drawn on: none unless a test gives one.
  tdrawitem_dotted_path* located_path = nullptr;
  tdrawitem_dotted_path* located_track_path() override { return located_path; }
  int device_tracks_cleared = 0;
  std::vector<int32_t> item_dots_cleared;
  void clear_device_tracks() override { ++device_tracks_cleared; }
  void clear_item_dots(int32_t a) override { item_dots_cleared.push_back(a); }
  // Items glide at once in this view: the map position is the target; `gliding` marks the
  // items whose glide still runs.
  struct glide {
    int32_t address;
    tvector_3d target;
    double seconds, threshold;
  };
  std::vector<glide> glides;
  // Filled by the tests alone: glide_item does not add to it, so an item counts as at rest unless
  // a test says otherwise.
  std::set<int32_t> gliding;
  std::vector<int32_t> expired_sources;
  double scale = 80;
  bool item_state(int32_t a, abm_item_state& out) override {
    auto it = items.find(a);
    if (it == items.end()) return false;
    out.shown = out.map_position = it->second;
    out.gliding = gliding.count(a) > 0;
    return true;
  }
  // Writing through items[a] also creates an item the view did not have, and a lookup right after
  // the call already gives the target.
  void glide_item(int32_t a, const tvector_3d& target, double seconds, double threshold) override {
    glides.push_back({a, target, seconds, threshold});
    items[a] = target;
  }
  void expire_cluster_dots(int32_t source) override { expired_sources.push_back(source); }
  double view_scale() override { return scale; }
  // The solver's slot items, placements (address, map position), trial clears and expiries.
  std::vector<int32_t> slot_items;
  std::vector<std::pair<int32_t, tvector_3d>> placements;
  int trial_cleared = 0;
  void prepare_slot_item(int32_t a) override { slot_items.push_back(a); }
  // Like a glide, this moves or creates the item, so later lookups see the solved position.
  void place_solved_beacon(int32_t a, const tvector_3d& p) override {
    placements.emplace_back(a, p);
    items[a] = p;
  }
  void clear_trial_path() override { ++trial_cleared; }
  // Segments drawn per (address, index), kept ones, and the headings shown (address, degrees, seconds).
  struct mark {
    tvector_3d from, to;
    int32_t colour;
  };
  std::map<std::pair<int32_t, int32_t>, mark> marks;
  int kept = 0;
  struct heading {
    int32_t address;
    float degrees;
    double seconds;
  };
  std::vector<heading> headings;
  // A segment needs an item at its address. Drawing the same address and index again overwrites
  // the entry, so marks.size() counts distinct segments and not calls.
  bool set_mark(int32_t a, int32_t i, const tvector_3d& f, const tvector_3d& t, int32_t c, int32_t, double) override {
    if (!items.count(a)) return false;
    marks[{a, i}] = {f, t, c};
    return true;
  }
  // Counts the call without checking that such a mark was ever drawn.
  void keep_mark(int32_t, int32_t, double) override { ++kept; }
  void show_heading(int32_t a, float d, double s) override { headings.push_back({a, d, s}); }
};

struct fake_abm_window : abm_window {
  std::vector<std::pair<tauto_build_map_real_distances_item, bool>> samples;
  std::vector<std::pair<int32_t, tquaternion>> orientations;
  std::vector<int32_t> activated;
  void handle_sample(const tauto_build_map_real_distances_item& s, bool not_recording) override {
    samples.emplace_back(s, not_recording);
  }
  void handle_orientation(int32_t a, uint64_t, const tquaternion& q) override { orientations.emplace_back(a, q); }
  void activate_cluster(int32_t id) override { activated.push_back(id); }
  std::vector<std::pair<std::string, int32_t>> notices;
  void post_notice(const std::string& text, int32_t colour) override { notices.emplace_back(text, colour); }
  std::vector<int32_t> finished;
  bool notice_running = false;
  void finish_build(int32_t id) override { finished.push_back(id); }
  bool fresh_notice_running() override { return notice_running; }
};

struct fake_abm_progress_view : abm_progress_view {
  int rebuilt = 0, popups = 0;
  std::vector<std::string> questions;
  // What confirm returns to the model; a test sets it to false to play a user who declines.
  bool answer = true;
  void tree_rebuilt() override { ++rebuilt; }
  void open_popup() override { ++popups; }
  bool confirm(const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
};

class abm_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Dropping first lets SetUp run again within one test, as the drag tests do for every row. The
    // fakes are not reset by that, so their records carry over.
    drop_abm_assistant();
    a = &make_abm_assistant();
    a->links.devices = &devices;
    a->links.map_view = &view;
    a->links.window = &window;
    a->links.progress_view = &progress;
  }
  // The assistant goes while the fakes it points to are still alive, as members are destroyed
  // after TearDown.
  void TearDown() override { drop_abm_assistant(); }

  tabm_beacons_clusters& clusters() { return a->clusters; }
  // A cluster of the given id with beacons at known positions (x, y, z per address).
  tabm_beacons_cluster& cluster_with(std::vector<std::pair<int32_t, tvector_3d>> beacons) {
    // The caller does not choose the id: add_cluster gives it, counting from 1 for a new
    // assistant.
    tabm_beacons_cluster& c = clusters().add_cluster();
    for (auto& [address, p] : beacons) {
      c.add_beacon(address);
      // Relies on add_beacon appending, so that back() is the beacon just added.
      tabm_cluster_beacon& b = c.beacons.back();
      b.position = p;
      b.position_unknown = false;
    }
    // Comes after the loop because the origin is worked out from the beacon positions.
    c.recompute_origin(true);
    return c;
  }
  static void confirm_all(tabm_beacons_cluster& c) {
    for (auto& b : c.beacons) b.confirmed = true;
  }

  fake_abm_devices devices;
  fake_abm_map_view view;
  fake_abm_window window;
  fake_abm_progress_view progress;
  tabm_assistant* a = nullptr;
};

}  // namespace vz::test
