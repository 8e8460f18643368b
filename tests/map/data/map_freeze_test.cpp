// The freeze, measurement-update and build-mode buttons on the submaps: the map freezes
// only over frozen submaps (a single submap freezes with it), refusals name the unfrozen
// submap, busy zone writes drop the press, and the update and build mode explain why they
// refuse.
#include "map/data/map_freeze.h"

#include "map/data/map_state_history.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vz;

namespace {

// The defaults describe the ordinary case: a device list, a modem of other hardware than 2.7 and
// no zone write running. A test changes just the answer it is about. Because the calls share one
// list, comparing it proves their order and also that nothing else was called.
struct recording_links : map_freeze_links {
  bool list = true, is_modem = true, hw27 = false, zones_busy = false;
  std::vector<std::string> said;  // notices, messages, writes and log lines in order

  bool device_list() override { return list; }
  bool modem() override { return is_modem; }
  bool modem_hw27() override { return hw27; }
  bool zones_write_busy() override { return zones_busy; }
  void write_submap_params(int32_t mode) override { said.push_back("submap params " + std::to_string(mode)); }
  void write_router_params() override { said.push_back("router params"); }
  bool send_submap_command(uint8_t c, uint8_t s) override {
    said.push_back("command " + std::to_string(c) + " submap " + std::to_string(s));
    return true;
  }
  void notice(const std::string& t, double, uint32_t) override { said.push_back("notice " + t); }
  void left_message(const std::string& t) override { said.push_back("message " + t); }
  void log_map_freeze(bool on) override { said.push_back(on ? "log map frozen" : "log map unfrozen"); }
  void log_submap_freeze(int32_t s, bool on) override {
    said.push_back("log submap " + std::to_string(s) + (on ? " frozen" : " unfrozen"));
  }
  void freeze_robot() override { said.push_back("freeze robot"); }
  void start_new_position_log() override { said.push_back("new log"); }
  void submap_unfrozen(int32_t s) override { said.push_back("unfrozen " + std::to_string(s)); }
  void log_freeze_submap(int32_t s, bool incomplete) override {
    said.push_back("csv freeze " + std::to_string(s) + (incomplete ? " incomplete" : " complete"));
  }
  void refresh_selected_device_rows() override { said.push_back("rows"); }
};

class map_freeze_test : public ::testing::Test {
 protected:
  void SetUp() override { list.clear(false); }
  // Sets the frozen state on the submap itself, without going through a button, so the preparation
  // leaves no line in links.said.
  tsubmap* add(int id, bool frozen) {
    tsubmap* s = list.add_submap(id, false);
    s->set_frozen(frozen);
    return s;
  }
  using lines = std::vector<std::string>;
  tsubmaps_list list;
  recording_links links;
};

TEST_F(map_freeze_test, the_map_freezes_only_over_frozen_submaps) {
  struct row {
    const char* name;
    std::vector<bool> submaps_frozen;
    bool map_frozen, zones_busy;
    bool map_frozen_after;
    lines said;
  };
  const row rows[] = {
      {"a single submap freezes with the map", {false}, false, false, true,
       {"submap params 1", "log map frozen", "freeze robot", "router params", "new log", "csv freeze 0 complete",
        "rows"}},
      {"all frozen: the map freezes", {true, true}, false, false, true,
       {"log map frozen", "freeze robot", "router params", "new log", "rows"}},
      {"all frozen: the map unfreezes", {true, true}, true, false, false, {"log map unfrozen", "router params", "rows"}},
      {"zones being written drop the press", {true, true}, false, true, false, {}},
      {"two unfrozen", {false, false, true}, false, false, false,
       {"notice Some submaps not frozen. Cannot freeze the map.", "rows"}},
      {"one unfrozen of several", {true, false}, false, false, false,
       {"notice Submap 1 not frozen. Cannot freeze the map", "rows"}},
  };
  for (const row& r : rows) {
    // The rows share one list, so the submaps of the row before must go first. The map flag is
    // then set directly, which allows a row to start from a frozen map without pressing anything.
    list.clear(false);
    for (size_t i = 0; i < r.submaps_frozen.size(); ++i) add(int(i), r.submaps_frozen[i]);
    list.set_map_frozen_flag(r.map_frozen);
    links.zones_busy = r.zones_busy;
    links.said.clear();
    freeze_press(list, links);
    EXPECT_EQ(list.map_frozen(), r.map_frozen_after) << r.name;
    // The whole list is compared, so the order counts: in the first row the submap parameters go
    // out before the map is logged as frozen and before the router parameters. A refusal still
    // refreshes the device rows, while a press dropped for busy zones leaves the list empty.
    EXPECT_EQ(links.said, r.said) << r.name;
  }
}

TEST_F(map_freeze_test, a_selected_submap_freezes_alone_and_unfreezing_it_unfreezes_the_map) {
  tsubmap* a = add(3, false);
  // Submap 4 is frozen from the start, so freezing submap 3 completes the set that the short
  // button needs further down.
  add(4, true);
  a->manual_build = true;
  list.select_submap(a);
  freeze_press(list, links);
  EXPECT_TRUE(a->frozen());
  // Freezing keeps the manual build mode; it is the later unfreezing that returns the submap to
  // automatic.
  EXPECT_TRUE(a->manual_build);
  EXPECT_EQ(links.said, (lines{"submap params 0", "log submap 3 frozen", "csv freeze 3 complete", "rows"}));
  EXPECT_EQ(freeze_hint(list), "Click to unfreeze the submap 03");

  // The short button freezes the map now that every submap is frozen.
  links.said.clear();
  EXPECT_TRUE(short_freeze_press(list, links));
  EXPECT_TRUE(list.map_frozen());

  links.said.clear();
  freeze_press(list, links);
  EXPECT_FALSE(a->frozen());
  EXPECT_FALSE(a->manual_build);  // back to automatic
  // A map may be frozen only over frozen submaps, so releasing submap 3 has to release the map as
  // well. The submap's own lines come first, then the map's log line and the router parameters.
  EXPECT_FALSE(list.map_frozen());
  EXPECT_EQ(links.said, (lines{"unfrozen 3", "submap params 0", "log submap 3 unfrozen", "log map unfrozen",
                                "router params", "rows"}));

  list.select_submap(nullptr);
  // With no selection the short button reports false, and the hint speaks of the map instead of a
  // submap.
  EXPECT_FALSE(short_freeze_press(list, links));
  EXPECT_EQ(freeze_hint(list), "Click to freeze the map");
}

TEST_F(map_freeze_test, every_freeze_is_a_history_entry_and_a_new_log_but_only_a_change_reaches_the_modem) {
  // The history is reached through a global accessor and may already hold entries, so the test
  // counts from its present size.
  const size_t before = map_state_history().entries().size();
  set_map_frozen(list, links, true);
  set_map_frozen(list, links, true);
  set_map_frozen(list, links, false);
  // The second freeze finds the map frozen already: the robot freeze and the new log are repeated,
  // but the map's log line and the router parameters are not.
  EXPECT_EQ(links.said, (lines{"log map frozen", "freeze robot", "router params", "new log", "freeze robot", "new log",
                               "log map unfrozen", "router params"}));
  // Three calls add two entries, one for each freeze; the unfreeze adds none.
  ASSERT_EQ(map_state_history().entries().size(), before + 2);
  EXPECT_EQ(map_state_history().entries().back().kind, kStateFrozen);
}

TEST_F(map_freeze_test, members_without_table_distances_freeze_as_incomplete_and_unfreeze_to_missing_distances) {
  tsubmap* s = add(2, false);
  s->add_beacon(21);
  s->add_beacon(22);
  list.select_submap(s);
  freeze_press(list, links);
  // No distance between beacons 21 and 22 was stored, so the freeze goes through but is logged as
  // incomplete.
  EXPECT_EQ(links.said, (lines{"submap params 0", "log submap 2 frozen", "csv freeze 2 incomplete", "rows"}));
  freeze_press(list, links);
  for (const tsubmap_member& m : s->members()) {
    // After the unfreeze each member holds one entry, for the other beacon and not for itself. The
    // value -1000 mm marks a distance that is missing.
    ASSERT_EQ(m.measured_distances.size(), 1u);
    EXPECT_EQ(m.measured_distances[0].other, m.address == 21 ? 22 : 21);
    EXPECT_EQ(m.measured_distances[0].distance_mm, -1000);
  }
}

TEST_F(map_freeze_test, update_and_build_mode_explain_their_refusals) {
  tsubmap* s = add(6, false);
  struct row {
    const char* name;
    bool select, frozen, manual, hw27;
    const char* update_said;
    const char* build_said;
  };
  const row rows[] = {
      {"hardware 2.7", true, false, true, true, "message Modem HW v2.7 doesn't support this function",
       "message Modem HW v2.7 doesn't support this function"},
      {"no selection", false, false, true, false, "message Select submap to update!",
       "message Select submap to change build mode!"},
      {"frozen", true, true, true, false, "message Unfreeze submap to update !",
       "message Unfreeze submap to change build mode !"},
      {"automatic", true, false, false, false, "message Select manual build mode for update !", "submap params 0"},
      {"manual", true, false, true, false, "command 3 submap 6", "submap params 0"},
  };
  // Each refusing row breaks one condition and keeps the others good, so the message can come from
  // that condition alone. The hardware row, for example, has a selected, unfrozen submap in manual
  // mode.
  for (const row& r : rows) {
    list.select_submap(r.select ? s : nullptr);
    s->set_frozen(r.frozen);
    s->manual_build = r.manual;
    links.hw27 = r.hw27;
    links.said.clear();
    manual_update_press(list, links);
    EXPECT_EQ(links.said, lines{r.update_said}) << r.name;
    links.said.clear();
    // The same submap serves both buttons, so the update press must leave its state as the row set
    // it.
    build_mode_press(list, links);
    EXPECT_EQ(links.said, lines{r.build_said}) << r.name;
    if (std::string(r.build_said) == "submap params 0") {
      // An accepted press flips the mode, in either direction; this is checked only for rows where
      // the parameters were written.
      EXPECT_EQ(s->manual_build, !r.manual) << r.name;
    }
  }
  // Without the device list the buttons do nothing.
  links.list = false;
  links.said.clear();
  manual_update_press(list, links);
  build_mode_press(list, links);
  EXPECT_TRUE(links.said.empty());
  // With no device list the update also reports itself as unavailable, whatever the last row left
  // selected.
  EXPECT_TRUE(manual_update_unavailable(list, links));
}

}  // namespace
