// Submap parameter blocks of device 0 through the queue and the library to the simulated
// modem: a write of the current submap, an apply that writes every submap one after the
// other, the read poll that follows the map's pending reads, and a hand-set zone that is
// written back with its journal line at most once in 5 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/submap_map_state.h"
#include "devices/records/list_rows.h"
#include "tests/devices/blocks/network_fixture.h"
#include "tests/devices/link_fakes.h"

using namespace vz;

namespace {

constexpr uint16_t kSubmapRegister = 0x6000;

// Submaps as numbered records: packing writes the number and a marker, answers are kept.
struct record_submaps : testsupport::fake_submaps {
  std::vector<uint8_t> order;  // the list's order
  int32_t current = -1;
  int32_t index = -1;
  std::map<uint8_t, int32_t> rotation;  // 1/100 degree
  std::vector<uint8_t> reads_pending, written, answered;
  bool keep_zone = false;
  int members_marked = 0;

  int32_t count() override { return int32_t(order.size()); }
  int32_t number_at(int32_t i) override { return i >= 0 && i < count() ? order[size_t(i)] : -1; }
  int32_t current_number() override { return current; }
  int32_t write_index() override { return index; }
  void set_write_index(int32_t i) override { index = i; }
  int32_t next_to_read() override { return reads_pending.empty() ? -1 : reads_pending.front(); }
  bool pack_params(uint8_t n, submap_params& r) override {
    if (std::find(order.begin(), order.end(), n) == order.end()) return false;
    r.bytes0[0] = uint8_t(0xA0 + n);
    r.angle = rotation[n];
    return true;
  }
  answer_result apply_params(const submap_params& r) override {
    answered.push_back(r.number);
    reads_pending.erase(std::remove(reads_pending.begin(), reads_pending.end(), r.number), reads_pending.end());
    return {.found = true, .zone_kept = keep_zone, .tracking_changed = false, .zone_owner = "mouse"};
  }
  void params_written(uint8_t n) override { written.push_back(n); }
  void mark_all_members_changed() override { ++members_marked; }
};

}  // namespace

class submap_params_blocks : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    vz::network_submaps_link() = &model;
    masks_known();
  }
  std::vector<uint8_t> block(uint8_t n) { return sim.net.modem().get_register(uint16_t(kSubmapRegister + n)); }
  int journal_lines(const std::string& start) {
    return int(std::count_if(journal.begin(), journal.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
  }

  record_submaps model;
};

TEST_F(submap_params_blocks, the_current_submap_is_written_with_its_angle_normalised) {
  model.order = {2, 5};
  model.current = 5;
  model.rotation[5] = -1000;  // -10 degrees
  ASSERT_TRUE(write_submap_params(*d0, 0, false, 0));
  drain();
  const std::vector<uint8_t> b = block(5);
  ASSERT_GE(b.size(), 22u);
  EXPECT_EQ(b[0], 0xA5);
  EXPECT_EQ(b[20] | b[21] << 8, 35000);
  EXPECT_EQ(model.written, (std::vector<uint8_t>{5}));
  EXPECT_EQ(journal_lines("DEVICE-WRITE submap parameters: cpu=" + d0->mask_read_cpu + " submap=5"), 1);
}

// Packs the modem computed with the old submap would throw the devices back: a write holds
// them for six system checks.
TEST_F(submap_params_blocks, a_submap_write_holds_the_position_packs_for_six_checks) {
  testsupport::countdown_device_list counts;
  testsupport::plugged<device_list_link> plug(device_links().device_list, counts);
  model.order = {5};
  model.current = 5;
  ASSERT_TRUE(write_submap_params(*d0, 0, false, 0));
  EXPECT_EQ(counts.countdown, 6);
  model.current = 77;  // not in the list: nothing written, nothing held
  counts.countdown = 0;
  EXPECT_FALSE(write_submap_params(*d0, 0, false, 0));
  EXPECT_EQ(counts.countdown, 0);
  drain();
}

TEST_F(submap_params_blocks, a_written_submap_leaves_no_submap_row_modified) {
  model.order = {5};
  model.current = 5;
  tlist_rows& rows = list.list_rows();
  ASSERT_NE(rows.max_range_limit, nullptr);
  ASSERT_NE(rows.x_shift, nullptr);
  rows.max_range_limit->modified = true;
  rows.x_shift->modified = true;
  rows.x_shift->device_value = 3;
  ASSERT_TRUE(rows.submap_rows_modified());
  sim.net.inject(devsim::fault::silence, 100);  // a write that fails changes nothing
  ASSERT_TRUE(write_submap_params(*d0, 0, false, 0));
  drain();
  sim.net.clear_faults();
  EXPECT_TRUE(rows.submap_rows_modified());
  EXPECT_TRUE(model.written.empty());
  ASSERT_TRUE(write_submap_params(*d0, 0, false, 0));
  drain();
  EXPECT_FALSE(rows.submap_rows_modified());
  EXPECT_EQ(rows.x_shift->device_value, rows.x_shift->value());
  EXPECT_EQ(model.written, (std::vector<uint8_t>{5}));
}

TEST_F(submap_params_blocks, an_apply_writes_every_submap_one_after_the_other) {
  model.order = {4, 1, 9};
  ASSERT_TRUE(apply_map_changes(*d0));
  EXPECT_EQ(d0->submap_write_state, 1);
  // The pump waits while a write is queued, then moves on.
  EXPECT_FALSE(submap_write_pump(*d0));
  drain();
  for (int step = 0; step < 5; ++step) {
    submap_write_pump(*d0);
    drain();
  }
  EXPECT_EQ(model.written, (std::vector<uint8_t>{4, 1, 9}));
  for (uint8_t n : model.order) EXPECT_EQ(block(n).at(0), 0xA0 + n);
  EXPECT_EQ(d0->submap_write_state, 0);
  EXPECT_EQ(model.index, -1);
  EXPECT_EQ(model.members_marked, 0);

  // The modem's own apply (mode 3) marks the members once the list is through.
  ASSERT_TRUE(write_submap_params(*d0, 3, false, 0));
  EXPECT_EQ(d0->submap_write_state, 2);
  for (int step = 0; step < 5; ++step) {
    drain();
    submap_write_pump(*d0);
  }
  EXPECT_EQ(model.members_marked, 1);
  EXPECT_EQ(d0->submap_write_state, 0);
}

TEST_F(submap_params_blocks, the_read_poll_reads_what_the_map_asks_and_waits_for_writes) {
  model.order = {1, 2};
  sim.net.modem().set_register(kSubmapRegister + 2, std::vector<uint8_t>(80, 0));
  model.reads_pending = {2};
  ASSERT_TRUE(apply_map_changes(*d0));
  EXPECT_FALSE(submap_read_poll(*d0));  // a whole-list write runs
  for (int step = 0; step < 4; ++step) {
    drain();
    submap_write_pump(*d0);
  }
  ASSERT_EQ(d0->submap_write_state, 0);
  ASSERT_TRUE(submap_read_poll(*d0));
  EXPECT_FALSE(submap_read_poll(*d0));  // one read at a time
  drain();
  EXPECT_EQ(model.answered, (std::vector<uint8_t>{2}));
  EXPECT_FALSE(submap_read_poll(*d0));  // nothing more to read
}

TEST_F(submap_params_blocks, a_kept_zone_is_written_back_and_journalled_at_most_once_in_five_seconds) {
  model.order = {3};
  model.current = 3;
  model.keep_zone = true;
  sim.net.modem().set_register(kSubmapRegister + 3, std::vector<uint8_t>(80, 0));
  for (int round = 0; round < 2; ++round) {
    model.reads_pending = {3};
    ASSERT_TRUE(submap_read_poll(*d0));
    drain();
  }
  EXPECT_EQ(model.answered.size(), 2u);
  EXPECT_EQ(model.written, (std::vector<uint8_t>{3, 3}));
  EXPECT_EQ(journal_lines("ZONE OWNER: submap 3 - the modem's zone differs from the one set by mouse; keeping the "
                          "hand-set zone and writing it back"),
            1);
  d0->zone_owner_journal_time = mono_now() - 5.1;
  model.reads_pending = {3};
  ASSERT_TRUE(submap_read_poll(*d0));
  drain();
  EXPECT_EQ(journal_lines("ZONE OWNER: "), 2);
}

TEST_F(submap_params_blocks, writes_are_refused_without_the_mask_of_this_unit) {
  model.order = {1};
  model.current = 1;
  d0->mask_read_cpu = "ABCDEF";
  EXPECT_FALSE(write_submap_params(*d0, 0, false, 0));
  EXPECT_FALSE(d0->mask_read);
  model.current = -1;
  d0->mask_read_cpu = uid_short_hex(d0->cpu_id.data());
  d0->mask_read = true;
  EXPECT_FALSE(write_submap_params(*d0, 0, false, 0));  // no current submap
  drain();
  EXPECT_TRUE(model.written.empty());
}

TEST_F(submap_params_blocks, the_router_block_names_the_maps_current_submap) {
  for (const auto& [current, expected] : {std::pair{7, 7}, std::pair{-1, 255}, std::pair{254, 254}}) {
    model.current = current;
    EXPECT_EQ(pack_router_params(*d0).byte47, expected);
  }
}

namespace {

// The map's state as the submap exchange asks it, with the snapshots and autosaves counted.
struct map_state_fake : submap_map_state {
  bool unsaved = false, automatic = false;
  int snapshots = 0, autosaves = 0;
  bool unsaved_changes() override { return unsaved; }
  bool automatic_build_mode() override { return automatic; }
  void save_state_snapshot() override { ++snapshots; }
  void autosave_map() override { ++autosaves; }
};

struct player_fake : live_stand_in {
  bool playing = false;
  bool log_player_active() override { return playing; }
};

}  // namespace

TEST_F(submap_params_blocks, a_snapshot_write_saves_the_map_state_and_autosaves_only_outside_an_apply) {
  map_state_fake map;
  testsupport::plugged<submap_map_state> plug(submap_map_state_link(), map);
  model.order = {2};
  model.current = 2;
  struct snapshot_case {
    int32_t mode;
    uint8_t snapshot;
    int snapshots, autosaves;
  };
  for (const snapshot_case c : {snapshot_case{0, 1, 1, 1}, snapshot_case{0, 0, 0, 0}, snapshot_case{1, 1, 1, 0},
                                snapshot_case{3, 1, 1, 0}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " snapshot " + std::to_string(c.snapshot));
    map.snapshots = map.autosaves = 0;
    ASSERT_TRUE(write_submap_params(*d0, c.mode, false, c.snapshot));
    EXPECT_EQ(map.snapshots, c.snapshots);
    EXPECT_EQ(map.autosaves, c.autosaves);
    drain();
    d0->submap_write_state = 0;
    model.index = -1;
  }
}

// A read would overwrite the operator's unapplied changes, an automatic build's submaps or
// what a played-back log shows.
TEST_F(submap_params_blocks, the_read_poll_waits_for_unsaved_changes_an_automatic_build_and_playback) {
  map_state_fake map;
  testsupport::plugged<submap_map_state> plug(submap_map_state_link(), map);
  player_fake player;
  testsupport::plugged<live_link> plug_player(device_links().live, player);
  model.order = {2};
  sim.net.modem().set_register(kSubmapRegister + 2, std::vector<uint8_t>(80, 0));
  model.reads_pending = {2};
  struct hold_case {
    const char* name;
    bool* flag;
  };
  for (const hold_case c : {hold_case{"unsaved changes", &map.unsaved}, hold_case{"automatic build", &map.automatic},
                            hold_case{"playback", &player.playing}}) {
    SCOPED_TRACE(c.name);
    *c.flag = true;
    EXPECT_FALSE(submap_read_poll(*d0));
    *c.flag = false;
  }
  ASSERT_TRUE(submap_read_poll(*d0));
  map.automatic = true;  // switched on while the read was under way: its answer is not taken
  drain();
  EXPECT_TRUE(model.answered.empty());
  map.automatic = false;
  ASSERT_TRUE(submap_read_poll(*d0));
  drain();
  EXPECT_EQ(model.answered, (std::vector<uint8_t>{2}));
}

// The router block names the current submap; asked for while the modem takes the whole
// list it follows the last submap instead of going out between them.
TEST_F(submap_params_blocks, a_router_write_asked_during_an_apply_follows_the_last_submap) {
  sim.net.modem().set_register(0x5000, std::vector<uint8_t>(48));
  ASSERT_TRUE(read_router_params(*d0));
  drain();
  ASSERT_TRUE(d0->router_read);
  model.order = {4, 1, 9};
  const size_t before = sim.net.request_count();
  ASSERT_TRUE(apply_map_changes(*d0));
  drain();
  EXPECT_FALSE(write_router_params(*d0, false, false));
  EXPECT_EQ(router_write_refusal(), "deferred until the submap list is written");
  for (int step = 0; step < 5; ++step) {
    submap_write_pump(*d0);
    drain();
  }
  std::vector<uint16_t> writes;
  for (const auto& rq : sim.net.requests_since(before)) {
    const uint8_t fn = rq.function & ~0x20;
    if (fn == 0x10 || fn == 0x11) writes.push_back(rq.reg);
  }
  EXPECT_EQ(writes, (std::vector<uint16_t>{kSubmapRegister + 4, kSubmapRegister + 1, kSubmapRegister + 9, 0x5000}));
  EXPECT_FALSE(d0->router_write_after_submaps);
  EXPECT_EQ(d0->submap_write_state, 0);
}

// A port switch in the middle of an apply: the list write ends with the stale mark, so the
// submap reads (which wait for it) start again once the new unit's blocks are read.
TEST_F(submap_params_blocks, a_stale_mark_ends_a_list_write_cut_off_by_a_port_switch) {
  model.order = {4, 1};
  ASSERT_TRUE(apply_map_changes(*d0));
  drain();
  d0->router_write_after_submaps = true;
  d0->mark_stale("test");
  EXPECT_EQ(d0->submap_write_state, 0);
  EXPECT_FALSE(d0->router_write_after_submaps);
  sim.net.modem().set_register(kSubmapRegister + 1, std::vector<uint8_t>(80, 0));
  model.reads_pending = {1};
  EXPECT_TRUE(submap_read_poll(*d0));
  drain();
}

// A submap row changed on the panel goes out with the changed blocks of device 0, and the
// submaps sharing the selected submap's members are then moved after it.
TEST_F(submap_params_blocks, changed_submap_rows_are_written_and_the_sharing_submaps_follow) {
  struct following : map_data_stand_in {
    int follows = 0;
    void follow_selected_submap() override { ++follows; }
  } map_data;
  testsupport::plugged<map_data_link> plug(device_links().map_data, map_data);
  model.order = {5};
  model.current = 5;
  tlist_rows& rows = list.list_rows();
  write_changed_blocks(*d0);
  EXPECT_EQ(map_data.follows, 0) << "no submap row waits";
  rows.x_shift->modified = rows.x_shift->marked_for_write = true;
  write_changed_blocks(*d0);
  drain();
  EXPECT_EQ(model.written, (std::vector<uint8_t>{5}));
  EXPECT_EQ(map_data.follows, 1);
}

// With the frequencies measured locally ("Locally used"), a submap written on its own is
// followed by the second router block carrying the frequency group; with the mode off, or
// between the submaps of an apply, it is not.
TEST_F(submap_params_blocks, a_submap_written_alone_sends_the_frequency_group_when_measured_locally) {
  sim.net.modem().set_register(0x5000, std::vector<uint8_t>(48));
  sim.net.modem().set_register(0x5007, std::vector<uint8_t>(56));
  ASSERT_TRUE(read_router_params(*d0));
  drain();
  ASSERT_TRUE(d0->router_read);
  model.order = {4, 1};
  model.current = 1;
  const auto writes_since = [&](size_t before) {
    std::vector<uint16_t> regs;
    for (const auto& rq : sim.net.requests_since(before)) {
      const uint8_t fn = rq.function & ~0x20;
      if (fn == 0x10 || fn == 0x11) regs.push_back(rq.reg);
    }
    return regs;
  };
  struct measure_case {
    const char* name;
    int32_t mode_row;  // "Ultrasonic frequencies measure mode"
    bool apply;
    std::vector<uint16_t> writes;
  };
  const measure_case cases[] = {
      {"locally used, current submap", 1, false, {kSubmapRegister + 1, 0x5007}},
      {"all on the map, current submap", 0, false, {kSubmapRegister + 1}},
      {"locally used, apply", 1, true, {kSubmapRegister + 4, kSubmapRegister + 1}},
  };
  for (const measure_case& c : cases) {
    SCOPED_TRACE(c.name);
    d0->rows.ultrasonic_frequencies_measure_mode->set_value(c.mode_row);
    const size_t before = sim.net.request_count();
    ASSERT_TRUE(c.apply ? apply_map_changes(*d0) : write_submap_params(*d0, 0, false, 0));
    drain();
    for (int step = 0; c.apply && step < 4; ++step) {
      submap_write_pump(*d0);
      drain();
    }
    EXPECT_EQ(writes_since(before), c.writes);
    if (c.writes.back() == 0x5007) {
      const std::vector<uint8_t> second = sim.net.modem().get_register(0x5007);
      ASSERT_GE(second.size(), 10u);
      EXPECT_EQ(second[9] & 0x80, 0x80);  // the frequency group, measured locally
    }
  }
}
