// The assistant window's logic with the model's fakes (abm_fixture.h), a map window and
// device list that record what they were asked, and a GUI thread whose posted calls the
// test runs itself, as the event loop would.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "base/util/mono_clock.h"
#include "map/assistant/abm_form.h"
#include "tests/map/assistant/abm_fixture.h"

namespace vz::test {

struct queued_gui : abm_gui_thread {
  std::mutex mutex;
  std::deque<std::function<void()>> calls;
  void post(std::function<void()> call) override {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }
  // Runs one posted call, waiting up to a second for one; false when none came.
  bool run_one() {
    for (int i = 0; i < 1000; ++i) {
      std::function<void()> call;
      {
        std::lock_guard lock(mutex);
        if (!calls.empty()) call = std::move(calls.front()), calls.pop_front();
      }
      if (call) {
        call();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  size_t waiting() {
    std::lock_guard lock(mutex);
    return calls.size();
  }
};

struct fake_window_map : abm_window_map {
  struct notice {
    std::string line1, line2;
    int32_t colour, font;
  };
  std::vector<notice> notices;
  std::vector<std::string> messages;
  bool fresh = false, animating = false, frozen = false;
  std::map<int32_t, bool> at_edge;  // address -> at the edge
  std::map<int32_t, bool> items;    // address -> mobile
  std::map<int32_t, double> heights;
  std::map<int32_t, tvector_3d> built, demo;
  std::vector<int32_t> removed;
  int cluster_track_cleared = 0, redraws = 0;
  void show_notice(const std::string& l1, const std::string& l2, double, int32_t c, int32_t f) override {
    notices.push_back({l1, l2, c, f});
  }
  void post_message(const std::string& t, double, int32_t) override { messages.push_back(t); }
  bool fresh_notice_running() override { return fresh; }
  std::vector<int32_t> extended;
  void extend_notice(int32_t seconds) override { extended.push_back(seconds); }
  void request_redraw() override { ++redraws; }
  bool view_animating() override { return animating; }
  bool map_frozen() override { return frozen; }
  bool item_at_edge(int32_t a, bool& edge) override {
    auto it = at_edge.find(a);
    if (it == at_edge.end()) return false;
    edge = it->second;
    return true;
  }
  std::vector<std::pair<int32_t, bool>> device_items() override { return {items.begin(), items.end()}; }
  void set_item_height(int32_t a, double z) override { heights[a] = z; }
  bool place_built_beacon(int32_t a, const tvector_3d& p) override {
    if (!items.count(a)) return false;
    built[a] = p;
    return true;
  }
  void place_demo_beacon(int32_t a, const tvector_3d& p) override { demo[a] = p, items[a] = false; }
  void remove_device_item(int32_t a) override { removed.push_back(a); }
  void clear_cluster_track() override { ++cluster_track_cleared; }
};

struct fake_window_devices : abm_window_devices {
  bool modem = true;
  std::set<int32_t> inactive;
  std::vector<int32_t> demo, absent;
  int selected_rovik = 0, refreshed = 0, modem_enabled = 0;
  bool modem_active() override { return modem; }
  void select_first_active_rovik() override { ++selected_rovik; }
  void refresh_selected_device() override { ++refreshed; }
  void enable_modem_auto_build() override { ++modem_enabled; }
  bool device_inactive(int32_t a) override { return inactive.count(a) > 0; }
  void make_demo_beacon(int32_t a) override { demo.push_back(a), inactive.erase(a); }
  void set_absent(int32_t a) override { absent.push_back(a); }
  int32_t awake_roviks = 1;
  int32_t awake_rovik_count() override { return awake_roviks; }
};

// Counts what the walking checks and the located track were handed.
struct fake_checks : abm_walking_checks, abm_located_track {
  std::vector<int32_t> sample_indexes;
  int consumed = 0, resets = 0, applied = 0, updated = 0;
  void take_sample(tsimulate_map_logic&, tsimulate_record_track_item&, int32_t index, bool) override {
    sample_indexes.push_back(index);
  }
  void track_heading(tsimulate_map_logic&, int32_t, const tquaternion&) override {}
  void consume_samples(tsimulate_map_logic&) override { ++consumed; }
  void reset(tsimulate_map_logic&) override { ++resets; }
  void apply_solution(tsimulate_map_logic&) override { ++applied; }
  void update_located_track(tsimulate_map_logic&) override { ++updated; }
};

class abm_form_test : public abm_test {
 protected:
  void SetUp() override {
    abm_test::SetUp();
    mono_clock_hook() = [this] { return clock_seconds; };
    form = std::make_unique<tsimulate_map_logic>(*a);
    a->links.window = form.get();
    form->links.map = &map;
    form->links.devices = &devs;
    form->links.checks = &checks;
    form->links.located = &checks;
    form->links.gui = &gui;
  }
  void TearDown() override {
    form.reset();
    mono_clock_hook() = nullptr;
    abm_test::TearDown();
  }
  void advance(double seconds) { clock_seconds += seconds; }
  // The layout a walker moves in: beacons 1, 2, 3 at 2 m height as the slots of a cluster
  // with a solution, their items where they stand and the walker's item away from them.
  tabm_beacons_cluster& walker_layout(int32_t walker) {
    tabm_beacons_cluster& c = cluster_with({{1, {0, 0, 2}}, {2, {4, 0, 2}}, {3, {0, 4, 2}}});
    for (size_t i = 0; i < 3; ++i) c.cluster_slots[i].address = int32_t(i) + 1;
    c.solver.has_solution = true;
    view.items[1] = {0, 0, 2};
    view.items[2] = {4, 0, 2};
    view.items[3] = {0, 4, 2};
    view.items[walker] = {10, 10, 1.5};
    return c;
  }
  // A sample of mobile 10 measuring the (address, metres) pairs.
  static tauto_build_map_real_distances_item sample(std::vector<std::pair<int32_t, float>> d, uint64_t time = 0) {
    tauto_build_map_real_distances_item s;
    s.mobile_address = 10;
    s.time = time;
    for (auto& [addr, m] : d) s.distances.push_back({addr, m, true});
    return s;
  }

  double clock_seconds = 1000;
  fake_window_map map;
  fake_window_devices devs;
  fake_checks checks;
  queued_gui gui;
  std::unique_ptr<tsimulate_map_logic> form;
};

}  // namespace vz::test
