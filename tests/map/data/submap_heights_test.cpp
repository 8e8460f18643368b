// Member heights, frozen distances, calibration pairs and the submap commands: which pairs the
// self-calibration may use and which one stays chosen, the service area's top following
// the beacons, heights written to the devices and carried to the same beacon's other
// submaps, a frozen submap's distances one per write, and the operator's messages.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "map/data/frozen_ranges.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"

using namespace vz;

namespace {

// Times here are counted in days, as now_days() does, so a one-second offset has to be written as
// this fraction of a day.
constexpr double kSecond = 1.0 / 86400;

struct message {
  submap_message_slot slot;
  int32_t key;
  std::string text;
  double seconds;
  uint32_t colour;
};

// Answers from plain maps and switches that a test fills, and records what the code under test
// posts. An address with no entry gets default facts, so a test lists the devices it cares about
// and no others.
struct links_of_test : submaps_links {
  // The clock stands still unless a test changes it, so an age or a deadline can be set exactly,
  // for instance now minus three seconds.
  double now = 45000.0;
  bool wizard = false, read_first = false;
  std::map<uint8_t, device_facts> facts;
  std::map<uint8_t, tvector_3d> positions;
  std::vector<message> messages;
  std::vector<std::string> captions;
  void selection_changed(tsubmap*) override {}
  void lock_submap_rows() override {}
  void members_changed() override {}
  void save_state_snapshot() override {}
  void scroll_tabs(int32_t) override {}
  bool devices_exist() override { return true; }
  device_facts device(uint8_t a) override { return facts.count(a) ? facts[a] : device_facts{}; }
  int32_t selected_device() override { return -1; }
  bool selected_is_rovik() override { return false; }
  int32_t selected_rovik_submap() override { return -1; }
  int32_t interface_mode() override { return 0; }
  bool device_shown(uint8_t) override { return true; }
  double now_days() override { return now; }
  void heights_message(const std::string&) override {}
  // Returns false and leaves out untouched when the test gave no position for the address.
  bool map_position(uint8_t a, tvector_3d& out) override {
    if (!positions.count(a)) return false;
    out = positions[a];
    return true;
  }
  bool loading_wizard_shown() override { return wizard; }
  bool startup_read_first() override { return read_first; }
  void calibration_pair_captions(const std::vector<std::string>& c) override { captions = c; }
  void post_message(submap_message_slot slot, int32_t key, const std::string& text, double seconds,
                    uint32_t colour) override {
    // Messages pile up, unlike the captions, which are replaced. A test that counts messages must
    // clear the vector between its steps.
    messages.push_back({slot, key, text, seconds, colour});
  }
};

// Records the orders meant for the devices and the modem instead of sending them. The recorded
// vectors keep their order, so a test can compare whole sequences.
struct devices_of_test : submap_devices {
  std::map<uint8_t, ext_device_facts> facts;
  std::set<uint8_t> write_queued, read_queued;
  // With refuse set, parameter writes, frozen distances and submap commands return false and leave
  // no record, as if the queue had no room. Reads, power orders and mask writes go through
  // regardless.
  bool refuse = false, hw27 = false;
  int applied = 0;
  std::vector<tsubmap_ext_params> writes;
  std::vector<std::pair<uint8_t, uint8_t>> reads;
  std::vector<std::tuple<int, int, int32_t, int>> frozen;
  std::map<uint8_t, int32_t> khz;
  ext_device_facts ext_device(uint8_t a) override { return facts.count(a) ? facts[a] : ext_device_facts{}; }
  bool ext_params_write_queued(uint8_t a) override { return write_queued.count(a) > 0; }
  bool ext_params_read_queued(uint8_t a) override { return read_queued.count(a) > 0; }
  bool write_ext_params(const tsubmap_ext_params& b) override {
    if (refuse) return false;
    writes.push_back(b);
    return true;
  }
  void read_ext_params(uint8_t a, uint8_t s) override { reads.emplace_back(a, s); }
  // The tuple keeps the order of the arguments: other beacon, member, millimetres, submap.
  bool write_frozen_distance(uint8_t other, uint8_t member, int32_t mm, uint8_t s) override {
    if (refuse) return false;
    frozen.emplace_back(other, member, mm, s);
    return true;
  }
  bool modem_hw27() override { return hw27; }
  void apply_map_changes() override { ++applied; }
  // Minus one stands for a device without a known frequency.
  int32_t frequency_khz(uint8_t a) override { return khz.count(a) ? khz[a] : -1; }
  std::vector<std::pair<int, int>> commands, power;
  int masks = 0, router_writes = 0;
  bool send_submap_command(uint8_t code, uint8_t n) override {
    if (refuse) return false;
    commands.emplace_back(code, n);
    return true;
  }
  void write_devices_submaps_mask() override { ++masks; }
  void write_router_params() override { ++router_writes; }
  void set_power_state(uint8_t a, uint8_t state) override { power.emplace_back(a, state); }
};

// Finds each address active and passes distances through unfiltered, so the range table depends on
// what a test stores and not on device state.
class all_beacons : public range_matrix_devices {
 public:
  range_device_info device_info(uint8_t, bool) override { return {.found = true, .active = true}; }
  float filter_distance(float d, uint8_t, uint8_t, int32_t) override { return d; }
  double now_days() override { return 100; }
};

class submap_heights_test : public ::testing::Test {
 protected:
  // The list outlives a single test, so its submaps, its two times and the pending distance are
  // put back to a known start before each one.
  void SetUp() override {
    list.clear(false);
    list.set_links(&links);
    list.set_devices(&devices);
    list.height_edit_time = list.member_write_time = 0;
    list.pending_distance_submap = -1;
  }
  // The links and devices are members of the fixture and die with it. The list must let go of both
  // pointers here, or it would keep addresses of destroyed objects.
  void TearDown() override {
    list.clear(false);
    list.set_links(nullptr);
    list.set_devices(nullptr);
  }
  // Clears the height-read mark on the new members so that their heights count as read. With the
  // mark left on, fit_service_tops would pass the submap over and write_member_heights would ask
  // the device for the height. The change goes through find_beacon because members() is walked as
  // const here.
  tsubmap* add(int id, std::initializer_list<uint8_t> members) {
    tsubmap* s = list.add_submap(id, false);
    for (uint8_t m : members) s->add_beacon(m);
    for (const tsubmap_member& m : s->members()) s->find_beacon(m.address)->height_read_pending = false;
    return s;
  }
  // A table of the given beacons whose distance from row r to column c is 1000 * (r + c + 1) mm.
  void fill_table(range_matrix& m, std::initializer_list<uint8_t> addresses) {
    m.set_devices(&table_devices);
    std::vector<range_matrix::routed_device> d;
    for (uint8_t a : addresses) d.push_back({a});
    m.sync_devices(d);
    // The extra r makes the two directions of a pair differ slightly: row 0 to column 1 stores
    // 2000 mm, row 1 to column 0 stores 2001 mm. The diagonal stays empty.
    for (int r = 0; r < m.row_count(); ++r)
      for (int c = 0; c < m.row_count(); ++c)
        if (r != c) m.store_range(r, c, 1000.0 * (r + c + 1) + r, false, true);
  }
  // A reference to the program's own list, not a copy, which is why SetUp and TearDown have to
  // clean it.
  tsubmaps_list& list = main_submaps();
  links_of_test links;
  devices_of_test devices;
  all_beacons table_devices;
};

}  // namespace

// With n members there are n(n-1)/2 pairs. The chosen index survives a change of members as long
// as it is below the new pair count, otherwise it falls back to 0: index 5 is lost when four
// members become three, index 2 stays.
TEST_F(submap_heights_test, calibration_pairs_follow_the_members_and_keep_the_chosen_pair_while_it_exists) {
  struct pair_case {
    const char* name;
    std::vector<uint8_t> before;
    int32_t chosen;
    std::vector<uint8_t> after;  // the members after the change
    size_t pairs;
    int32_t kept;
  };
  const pair_case cases[] = {
      {"four members, pair 5, one leaves", {1, 2, 3, 4}, 5, {1, 2, 3}, 3, 0},
      {"four members, pair 2, one leaves", {1, 2, 3, 4}, 2, {1, 2, 3}, 3, 2},
      {"three members, pair 2, one joins", {1, 2, 3}, 2, {1, 2, 3, 4}, 6, 2},
      {"three members, pair 1, one leaves", {1, 2, 3}, 1, {1, 2}, 1, 0},
      {"two members, one leaves", {1, 2}, 0, {1}, 0, 0},
  };
  for (const pair_case& c : cases) {
    SCOPED_TRACE(c.name);
    list.clear(false);
    tsubmap* s = list.add_submap(1, false);
    for (uint8_t a : c.before) s->add_beacon(a);
    // Set after the members are in place, so the single join or leave below is the one change that
    // can move it.
    s->calibration_pair_index = c.chosen;
    // The sizes decide between leaving and joining, and the last entry is the member that moves. A
    // new case must therefore differ from its start by exactly one beacon at the end.
    if (c.after.size() < c.before.size())
      s->remove_beacon(c.before.back());
    else
      s->add_beacon(c.after.back());
    EXPECT_EQ(s->calibration_pairs().size(), c.pairs);
    EXPECT_EQ(s->calibration_pair_index, c.kept);
  }
  // The pairs of four members in their order, and the chosen pair's two member indexes.
  list.clear(false);
  tsubmap* s = add(2, {10, 20, 30, 40});
  // The lower member index comes first and the second index runs faster. An index's meaning
  // depends on the member count: 2 is members 0 and 3 among four, but members 1 and 2 among three.
  const std::vector<std::pair<int, int>> expected = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (size_t i = 0; i < expected.size(); ++i) {
    s->calibration_pair_index = int32_t(i);
    EXPECT_EQ(s->pair_member_index(0), expected[i].first) << i;
    EXPECT_EQ(s->pair_member_index(1), expected[i].second) << i;
  }
  // The argument selects the first or second member of the pair. For 2 the answer is 0, although
  // the chosen pair is still members 2 and 3, so this is a fallback and not a member of the pair.
  EXPECT_EQ(s->pair_member_index(2), 0);
  s->refresh_pair_captions();
  ASSERT_EQ(links.captions.size(), 6u);
  // Captions pad the address to three digits, whereas the operator's messages write the same
  // beacon as n10.
  EXPECT_EQ(links.captions[0], "n010, n020");
  EXPECT_EQ(links.captions[5], "n030, n040");
}

TEST_F(submap_heights_test, the_pair_flags_come_from_the_table_cell_of_the_chosen_pair) {
  range_matrix table;
  fill_table(table, {10, 20, 30});
  tsubmap* s = add(1, {10, 20, 30});
  s->calibration_pair_index = 2;  // members 1 and 2
  // Marks just the cell in the row of 20 and the column of 30, so the flags can come from nowhere
  // but the pair of members 1 and 2.
  table.pair_at(table.find_row(20, 0), table.find_row(30, 0))->frozen = true;
  table.pair_at(table.find_row(20, 0), table.find_row(30, 0))->cleared = true;
  EXPECT_EQ(s->calibration_pair_flags(table), kCalPairUse | kCalPairCleared | kCalPairFrozen);
  // Pair 0 is beacons 10 and 20, whose cell carries no marks, so the use flag is left alone.
  s->calibration_pair_index = 0;
  EXPECT_EQ(s->calibration_pair_flags(table), kCalPairUse);
  // One member makes no pair, so even the use flag is missing.
  tsubmap* lone = add(2, {10});
  EXPECT_EQ(lone->calibration_pair_flags(table), 0);
}

// The result tells whether the top moved enough to matter, not whether it was written: a small
// move is stored and still returns false.
TEST_F(submap_heights_test, the_service_top_follows_the_highest_member_only_when_the_thickness_is_automatic) {
  tsubmap* s = add(1, {10, 20});
  // Both beacons are below zero, so the highest, -0.8, is raised to 0. Coming from 3 that is a
  // real move.
  s->find_beacon(10)->position.z = -1.2;
  s->find_beacon(20)->position.z = -0.8;
  s->settings.zone_top = 3;
  s->beacons_on_top = true;
  s->thickness_mode = 1;
  EXPECT_FALSE(s->fit_service_top_to_beacons());
  EXPECT_FLOAT_EQ(s->settings.zone_top, 3);
  s->thickness_mode = 0;
  EXPECT_TRUE(s->fit_service_top_to_beacons());
  EXPECT_FLOAT_EQ(s->settings.zone_top, 0) << "never below 0";
  // From 0 to 0.04 the top is updated, but the step is too small to report.
  s->find_beacon(20)->position.z = 0.04;
  EXPECT_FALSE(s->fit_service_top_to_beacons()) << "4 cm is no move";
  EXPECT_FLOAT_EQ(s->settings.zone_top, 0.04f);

  // After a submap read the first submap whose top moves applies the map; a submap whose
  // heights are not read yet waits.
  tsubmap* t = add(2, {30});
  t->thickness_mode = 0;
  t->find_beacon(30)->position.z = 2.5;
  t->find_beacon(30)->height_read_pending = true;
  // Submap 1 already has its top at 0.04 and does not move, and submap 2 still waits for its
  // height, so there is nothing to apply.
  EXPECT_FALSE(list.fit_service_tops());
  EXPECT_EQ(devices.applied, 0);
  t->find_beacon(30)->height_read_pending = false;
  EXPECT_TRUE(list.fit_service_tops());
  EXPECT_EQ(devices.applied, 1);
  EXPECT_FLOAT_EQ(t->settings.zone_top, 2.5f);
}

// Follows one height through write_member_heights: what the packet contains, what holds it back,
// and how unread heights are requested by the same call.
TEST_F(submap_heights_test, a_pending_height_goes_to_its_device_with_what_the_device_needs) {
  tsubmap* s = add(7, {10, 20});
  tsubmap_member& m = *s->find_beacon(10);
  // Metres become whole millimetres in the packet: -2.25 gives -2250, and 2.0004 gives 2000 with
  // the fraction dropped.
  m.position = tvector_3d(1.5, -2.25, 2.0004);
  m.height_write_pending = true;
  // Differs from the member's position on purpose. The packet carries both: device_mm from the map
  // and member_mm from the submap.
  links.positions[10] = tvector_3d(11, 12, 2);
  devices.facts[10].asleep_or_inactive = true;
  devices.facts[10].settings = {1, 2, 3, 4, 5, 6};
  list.write_member_heights();
  ASSERT_EQ(devices.writes.size(), 1u);
  tsubmap_ext_params b = devices.writes[0];
  EXPECT_EQ(b.address, 10);
  EXPECT_EQ(b.submap, 7);
  EXPECT_EQ(b.device_mm, (std::array<int32_t, 3>{11000, 12000, 2000}));
  EXPECT_EQ(b.member_mm, (std::array<int32_t, 3>{1500, -2250, 2000}));
  EXPECT_EQ(b.flags, tsubmap_ext_params::kExtAsleep);
  EXPECT_EQ(b.settings[5], 6);
  // Sending does not clear the mark, so a later call sends the height again until
  // confirm_member_height is called for it.
  EXPECT_TRUE(m.height_write_pending) << "pending until the device confirms";

  // With the position, a beacon of the loaded map file is placed where the file puts it.
  devices.writes.clear();
  m.with_position = true;
  // Replaces the whole record, so the asleep fact and the settings are gone and the position flag
  // stands alone. The position from the file, 4, 5, 6, wins over 11, 12, 2 from the map.
  devices.facts[10] = {.record = true, .in_loaded_map = true, .loaded_position = tvector_3d(4, 5, 6)};
  list.write_member_heights();
  ASSERT_EQ(devices.writes.size(), 1u);
  EXPECT_EQ(devices.writes[0].device_mm, (std::array<int32_t, 3>{4000, 5000, 6000}));
  EXPECT_EQ(devices.writes[0].flags, tsubmap_ext_params::kExtWithPosition);

  // A write still waiting, a refused queue, or a member-write time ahead: nothing now.
  devices.writes.clear();
  devices.write_queued = {10};
  list.write_member_heights();
  devices.write_queued.clear();
  devices.refuse = true;
  list.write_member_heights();
  devices.refuse = false;
  // One second in the future is enough to hold the write back. The time stays ahead for the rest
  // of the test.
  list.member_write_time = links.now + kSecond;
  list.write_member_heights();
  EXPECT_TRUE(devices.writes.empty());
  EXPECT_TRUE(list.height_writes_pending());

  // Heights not read are asked for, unless the device's read already waits.
  s->find_beacon(20)->height_read_pending = true;
  devices.read_queued = {20};
  list.write_member_heights();
  EXPECT_TRUE(devices.reads.empty());
  devices.read_queued.clear();
  // The read goes out although the member-write time is still ahead, so that time delays writes
  // and not reads.
  list.write_member_heights();
  EXPECT_EQ(devices.reads, (std::vector<std::pair<uint8_t, uint8_t>>{{20, 7}}));
  // Takes the submap first and the beacon second, the reverse of read_ext_params, which records 20
  // before 7.
  list.clear_height_read_request(7, 20);
  EXPECT_FALSE(s->find_beacon(20)->height_read_pending);
}

// Beacon 10 belongs to submaps 1 and 2. Confirming its height in submap 1 passes a recent edit on
// to submap 2, corrected for the different z shifts, or has submap 2 read the height again on a
// 2.7 modem.
TEST_F(submap_heights_test, a_confirmed_height_edit_follows_the_beacon_into_its_other_submaps) {
  struct carry_case {
    const char* name;
    double edit_age_s;
    bool wizard, hw27;
    bool carried, reread;
  };
  const carry_case cases[] = {
      {"fresh edit", 3, false, false, true, false},
      {"edit 11 s old", 11, false, false, false, false},
      {"loading wizard shown", 3, true, false, false, false},
      {"hardware 2.7 modem reads instead", 3, false, true, false, true},
  };
  for (const carry_case& c : cases) {
    SCOPED_TRACE(c.name);
    list.clear(false);
    links.messages.clear();
    tsubmap* a = add(1, {10, 20});
    // Beacon 10 is second here and first in submap 1, so it has to be matched by address and not
    // by position in the list.
    tsubmap* b = add(2, {30, 10});
    // Lacks beacon 10, so it must cause no message; the count of one below relies on that.
    add(3, {40});
    a->settings.z_shift = 1.0f;
    b->settings.z_shift = 0.25f;
    a->find_beacon(10)->position.z = 2.0;
    a->find_beacon(10)->height_write_pending = true;
    a->find_beacon(10)->height_source = 0;
    b->find_beacon(10)->position.z = 7.0;
    b->find_beacon(10)->height_source = 1;
    links.wizard = c.wizard;
    devices.hw27 = c.hw27;
    // Places the edit in the past. Three seconds still counts as fresh, eleven does not.
    list.height_edit_time = links.now - c.edit_age_s * kSecond;
    list.confirm_member_height(1, 10);
    EXPECT_FALSE(a->find_beacon(10)->height_write_pending);
    const tsubmap_member& other = *b->find_beacon(10);
    EXPECT_EQ(other.height_write_pending, c.carried);
    EXPECT_EQ(other.height_read_pending, c.reread);
    // The height in submap 1 plus its shift is 2.0 + 1.0 = 3.0, and taking off the shift of submap
    // 2 gives 3.0 - 0.25 = 2.75. Where nothing is carried, 7.0 stays, also when a new read is
    // requested.
    EXPECT_NEAR(other.position.z, c.carried ? 2.75 : 7.0, 1e-6);
    if (c.carried) {
      EXPECT_EQ(other.height_source, 0);
    }
    if (c.carried || c.reread) {
      ASSERT_EQ(links.messages.size(), 1u);
      EXPECT_EQ(links.messages[0].text, "Changed height of beacon n10 in submap 2");
      EXPECT_EQ(links.messages[0].slot, submap_message_slot::beacon);
      // The edit time is reset, so a further confirmation finds no fresh edit to carry.
      EXPECT_EQ(list.height_edit_time, 0) << "carried once";
    } else {
      EXPECT_TRUE(links.messages.empty());
    }
  }
  // A confirmation without a pending write carries nothing.
  list.clear(false);
  tsubmap* a = add(1, {10});
  tsubmap* b = add(2, {10});
  // The edit is as fresh as can be, so the missing write mark is the sole reason why nothing is
  // carried.
  list.height_edit_time = links.now;
  list.confirm_member_height(1, 10);
  EXPECT_FALSE(b->find_beacon(10)->height_write_pending);
  (void)a;
  // The helper beacon's confirmation clears its own mark.
  a->settings.helper_beacon = 55;
  a->helper_height_pending = true;
  EXPECT_TRUE(list.height_writes_pending());
  list.confirm_member_height(1, 55);
  EXPECT_FALSE(a->helper_height_pending);
}

// A shift is added to the member's height and marks it for writing: 2.0 - 0.5 = 1.5. While the
// loading wizard is shown the same call changes and marks nothing.
TEST_F(submap_heights_test, a_z_shift_moves_no_height_while_a_map_is_being_loaded) {
  tsubmap* s = add(1, {10});
  s->find_beacon(10)->position.z = 2.0;
  links.wizard = true;
  s->shift_member_heights(-0.5);
  EXPECT_DOUBLE_EQ(s->find_beacon(10)->position.z, 2.0);
  EXPECT_FALSE(list.height_writes_pending());
  links.wizard = false;
  s->shift_member_heights(-0.5);
  EXPECT_DOUBLE_EQ(s->find_beacon(10)->position.z, 1.5);
  EXPECT_TRUE(list.height_writes_pending());
}

// Three members give six ordered pairs, since both directions are sent. Marking sends the first
// entry, and each further call sends one more until false says that none went out.
TEST_F(submap_heights_test, a_frozen_submap_sends_each_member_distance_once_one_per_write) {
  range_matrix table;
  fill_table(table, {10, 20, 30});
  tsubmap* s = add(4, {10, 20, 30});
  s->snapshot_frozen_distances(table);
  const tsubmap_member& first = s->members()[0];
  // There is one entry per member in member order, the member itself included with distance 0;
  // that entry is not sent.
  ASSERT_EQ(first.frozen_distances.size(), 3u);
  EXPECT_EQ(first.frozen_distances[0].distance_mm, 0) << "to itself";
  EXPECT_EQ(first.frozen_distances[1].distance_mm,
            int32_t(std::lround(table.distance_between(10, 20) * 1000)));

  EXPECT_TRUE(s->mark_frozen_distances_for_write());
  ASSERT_EQ(devices.frozen.size(), 1u) << "the first goes out at once";
  // A refused entry must stay marked. The total of six distinct pairs below shows that it was
  // neither lost nor sent twice.
  devices.refuse = true;  // the modem's write is busy with another distance: this one waits
  EXPECT_FALSE(s->write_next_frozen_distance());
  devices.refuse = false;
  while (s->write_next_frozen_distance()) {
  }
  ASSERT_EQ(devices.frozen.size(), 6u);
  std::set<std::pair<int, int>> pairs;
  for (const auto& [other, member, mm, submap] : devices.frozen) {
    EXPECT_EQ(submap, 4);
    EXPECT_NE(other, member);
    EXPECT_GT(mm, 0);
    pairs.emplace(other, member);
  }
  EXPECT_EQ(pairs.size(), 6u);
  EXPECT_FALSE(s->write_next_frozen_distance());

  // The selected submap's next distance follows each completed write on the 100 ms step.
  devices.frozen.clear();
  list.select_submap(s);
  s->mark_frozen_distances_for_write();
  // Ten rounds are more than the five entries left after marking, so the extra rounds also show
  // that a finished submap sends nothing more.
  for (int i = 0; i < 10; ++i) {
    // The completed write has to be reported before the step, because the step sends the next
    // distance in answer to it.
    list.frozen_distance_written();
    list.frozen_distance_step();
  }
  EXPECT_EQ(devices.frozen.size(), 6u);
  EXPECT_EQ(list.pending_distance_submap, -1);
}

TEST_F(submap_heights_test, self_calibration_results_tell_the_operator_what_changed) {
  // The program's table holds the reference distance of the pair: 4 m from 10 to 20.
  range_matrix& table = main_range_matrix();
  table.set_devices(&table_devices);
  table.sync_devices({{10}, {20}});
  table.store_range(table.find_row(20, 0), table.find_row(10, 0), 4000, false, true);
  // Its destructor empties the table and detaches the devices on each way out, including the early
  // return of a failed ASSERT.
  struct empty_table {
    range_matrix& t;
    ~empty_table() {
      t.sync_devices({});
      t.set_devices(nullptr);
    }
  } restore{table};
  ASSERT_NEAR(table.distance_between(10, 20), 4.0, 1e-6);

  tsubmap* s = add(3, {10, 20});
  // With a first coefficient of 1.0 both the stored value and the ratio are 1, which gives the
  // next result something to be compared with.
  s->self_calibration_message(1.0);  // the first result
  EXPECT_EQ(s->last_calibration_coefficient, 1.0);
  EXPECT_EQ(s->calibration_ratio, 1.0);
  links.messages.clear();
  // The ratio is 1.1 / 1.0 = 1.1, and the measured distance in the text is the reference times
  // that ratio: 4.000 * 1.1 = 4.400 m.
  s->self_calibration_message(1.1);
  EXPECT_NEAR(s->calibration_ratio, 1.1, 1e-9);
  EXPECT_NEAR(s->calibration_message_time, links.now + 5 * kSecond, 1e-9);
  ASSERT_EQ(links.messages.size(), 1u);
  EXPECT_EQ(links.messages[0].text,
            "Calibration updated in submap 3. Measured distance 4.400 m, reference distance 4.000 m, coef. 1.100");
  EXPECT_EQ(links.messages[0].seconds, 100500);
  links.messages.clear();
  // The coefficient is unchanged now, so no update is announced. The pending mark alone brings the
  // short message with the coefficient, and posting it uses the mark up.
  s->calibration_message_pending = true;
  list.self_calibration_result(3, 1.1);
  ASSERT_EQ(links.messages.size(), 1u);
  EXPECT_EQ(links.messages[0].text, "Self calibration coefficient in submap 3: 1.100");
  EXPECT_EQ(links.messages[0].seconds, 10);
  EXPECT_FALSE(s->calibration_message_pending);
  // Same coefficient and no mark: an empty text is still posted, which empties the operator's
  // slot.
  s->self_calibration_message(1.1);
  ASSERT_EQ(links.messages.size(), 2u);
  EXPECT_EQ(links.messages[1].text, "") << "nothing pending clears the slot";

  // While the first read is trusted only a positive coefficient counts.
  links.read_first = true;
  s->self_calibration_message(-0.5);
  EXPECT_EQ(s->last_calibration_coefficient, 1.1);
}

// The heights are 3.0 and 0.5, a difference of 2.5 m. The comparison is strict and signed,
// transmitter minus receiver: 2.4 is reported, 2.5 is not, and with the roles swapped the
// difference is -2.5 and no distance falls below it.
TEST_F(submap_heights_test, a_distance_shorter_than_the_height_difference_is_reported) {
  tsubmap* s = add(1, {10, 20});
  s->find_beacon(10)->position.z = 3.0;
  s->find_beacon(20)->position.z = 0.5;
  struct pair_case {
    const char* name;
    uint8_t rx, tx;
    double metres;
    bool rovik, frozen, reported;
  };
  const pair_case cases[] = {
      {"shorter", 20, 10, 2.4, false, false, true},
      {"as long", 20, 10, 2.5, false, false, false},
      {"receiver below transmitter", 10, 20, 2.4, false, false, false},
      {"a mobile beacon", 20, 10, 2.4, true, false, false},
      {"frozen submap", 20, 10, 2.4, false, true, false},
  };
  for (const pair_case& c : cases) {
    SCOPED_TRACE(c.name);
    links.messages.clear();
    // Set in each case, true or false, so a mobile beacon from one case does not carry over into
    // the next.
    links.facts[20].rovik = c.rovik;
    s->set_frozen(c.frozen);
    list.check_pair_heights(c.rx, c.tx, c.metres);
    ASSERT_EQ(links.messages.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(links.messages[0].text,
                "Measured distance between n10 and n20 is less than their heights difference. Check beacons heights.");
      EXPECT_EQ(links.messages[0].colour, 0x1158B8u);
    }
  }
}

TEST_F(submap_heights_test, pairs_known_and_frequencies) {
  range_matrix table;
  table.set_devices(&table_devices);
  table.sync_devices({{10}, {20}, {30}});
  // Both directions of 10 and 20 are stored, while beacon 30 has a row but no distance. That
  // separates the measured submap from the unmeasured one.
  table.store_range(0, 1, 2000, false, true);
  table.store_range(1, 0, 2000, false, true);
  tsubmap* measured = add(1, {10, 20});
  tsubmap* unmeasured = add(2, {10, 30});
  tsubmap* frozen = add(3, {10, 30});
  frozen->set_frozen(true);
  measured->moved = true;
  list.submap_check_tick(table);
  EXPECT_TRUE(measured->pairs_known);
  // The check also drops the moved mark once the pairs are known.
  EXPECT_FALSE(measured->moved);
  EXPECT_FALSE(unmeasured->pairs_known);
  EXPECT_TRUE(frozen->pairs_known) << "frozen submaps are not checked";

  devices.khz = {{10, 19}, {20, 25}};
  // Differing frequencies are joined by a dash. Beacon 30 answers -1 and is left out, so its
  // submap shows 19 alone.
  EXPECT_EQ(measured->frequencies_text(), "19-25");
  EXPECT_EQ(unmeasured->frequencies_text(), "19") << "no record, no frequency";
}

// Three devices make six entries. freeze_all sends the first, and apply_next_frozen_range sends
// one per call unless the hook reports a waiting write.
TEST(frozen_ranges_waiting, a_waiting_write_holds_the_next_entry_back) {
  struct waiting_writer : frozen_range_hook {
    int writes = 0;
    bool wait = false;
    void write(uint8_t, uint8_t, uint8_t, uint8_t, int32_t) override { ++writes; }
    // Busy throughout, so the difference between the held and the running phase comes from
    // waiting() alone.
    bool busy() override { return true; }
    bool waiting() override { return wait; }
  } w;
  all_beacons dev;
  range_matrix m;
  m.set_devices(&dev);
  m.sync_devices({{1}, {2}, {3}});
  tdistance_popup_class f(m);
  f.set_frozen_range_hook(&w);
  f.freeze_all(nullptr);
  ASSERT_EQ(w.writes, 1);
  w.wait = true;
  // True means that entries remain, even when the call sent nothing. A loop until false would not
  // end while the write waits, hence the fixed count.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(f.apply_next_frozen_range());
  EXPECT_EQ(w.writes, 1) << "the tick must not replace the write that waits";
  w.wait = false;
  while (f.apply_next_frozen_range()) {
  }
  EXPECT_EQ(w.writes, 6);
}

// ---- the tab strip and the submap commands ----

TEST_F(submap_heights_test, the_submap_menu_shows_the_tracking_state_and_what_the_modem_allows) {
  // Exactly one of the first four items is checked. The two "only" items need at least one other
  // submap, with all the others in the opposite state; a submap on its own gets the plain item.
  struct menu_case {
    const char* name;
    bool this_unused;
    std::vector<bool> others_unused;
    bool sleeping, hw27;
    // use this, not use this, use only this, not use only this
    std::array<bool, 4> checked;
  };
  const menu_case cases[] = {
      {"alone, used", false, {}, false, false, {true, false, false, false}},
      {"alone, not used", true, {}, false, false, {false, true, false, false}},
      {"used, one other used", false, {false, true}, false, false, {true, false, false, false}},
      {"used, all others not", false, {true, true}, false, false, {false, false, true, false}},
      {"not used, all others used", true, {false, false}, false, false, {false, false, false, true}},
      {"not used, one other not", true, {true, false}, true, true, {false, true, false, false}},
  };
  for (const menu_case& c : cases) {
    SCOPED_TRACE(c.name);
    list.clear(false);
    tsubmap* s = add(0, {10});
    s->not_used_for_tracking = c.this_unused;
    s->sleeping = c.sleeping;
    // The other submaps are numbered from 1 and have no members, as the menu state depends on
    // their tracking marks and not on beacons.
    for (size_t i = 0; i < c.others_unused.size(); ++i) add(int(i) + 1, {})->not_used_for_tracking = c.others_unused[i];
    devices.hw27 = c.hw27;
    const tsubmap_menu menu = list.show_submap_menu(s);
    EXPECT_EQ(list.menu_submap, s);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(menu.items[size_t(i)].checked, c.checked[size_t(i)]) << "item " << i;
      EXPECT_EQ(menu.items[size_t(i)].enabled, !c.sleeping) << "item " << i;
    }
    EXPECT_EQ(menu.items[tsubmap_menu::wake].visible, c.sleeping);
    EXPECT_EQ(menu.items[tsubmap_menu::sleep].visible, !c.sleeping);
    EXPECT_EQ(menu.items[tsubmap_menu::wake].enabled, !c.hw27);
    EXPECT_EQ(menu.items[tsubmap_menu::remove].visible, !c.hw27) << "submap 0 stays on a 2.7 modem";
  }
  EXPECT_EQ(list.show_submap_menu(list.find_submap(0)).items[tsubmap_menu::track_single].caption,
            "Use only this for tracking");
}

// Choices act on the submap whose menu was shown last, so show_submap_menu has to come first.
TEST_F(submap_heights_test, menu_choices_reach_the_modem) {
  tsubmap* s = add(4, {10});
  add(5, {});
  add(6, {});
  list.show_submap_menu(s);
  list.submap_menu_chosen(tsubmap_menu::track_single);  // 4 used, all others not
  EXPECT_FALSE(s->not_used_for_tracking);
  EXPECT_TRUE(list.find_submap(5)->not_used_for_tracking);
  EXPECT_TRUE(list.find_submap(6)->not_used_for_tracking);
  // Two submaps changed, but the mask is written once for the whole choice.
  EXPECT_EQ(devices.masks, 1);
  list.submap_menu_chosen(tsubmap_menu::not_use_this);
  EXPECT_TRUE(s->not_used_for_tracking);
  EXPECT_TRUE(list.find_submap(5)->not_used_for_tracking) << "the others stay";

  list.submap_menu_chosen(tsubmap_menu::self_calibration);
  list.submap_menu_chosen(tsubmap_menu::remove);
  // Each command is a code and the submap number: self-calibration goes out as 5 and removal as 1,
  // both for submap 4. Choosing removal just sends the command; the submap stays in the list until
  // remove_submap.
  EXPECT_EQ(devices.commands, (std::vector<std::pair<int, int>>{{5, 4}, {1, 4}}));
  EXPECT_TRUE(s->calibration_message_pending);
  EXPECT_TRUE(list.snapshot_due);

  list.remove_submap(s);
  // The list must forget the submap here, or the next choice would use a pointer to a removed
  // object.
  EXPECT_EQ(list.menu_submap, nullptr);
  list.submap_menu_chosen(tsubmap_menu::remove);  // the submap went: nothing
  EXPECT_EQ(devices.commands.size(), 2u);
}

// A beacon is put to sleep if it is awake and no other tracking submap with an awake partner needs
// it. Of 10, 11 and 14 only 10 qualifies: 11 is shared with 12, and 14 sleeps already.
TEST_F(submap_heights_test, sleep_spares_beacons_another_tracking_submap_needs) {
  for (uint8_t a : {10, 11, 12, 13}) links.facts[a] = {.present = true, .beacon = true};
  links.facts[14] = {.present = true, .sleeping = true, .beacon = true};
  tsubmap* s = add(1, {10, 11, 14});
  tsubmap* shared = add(2, {11, 12});  // tracking, 12 awake: 11 stays awake
  tsubmap* idle = add(3, {10, 13});    // not tracking: no reason to keep 10
  idle->not_used_for_tracking = true;
  (void)shared;
  EXPECT_TRUE(list.toggle_sleep(s));
  EXPECT_EQ(devices.power, (std::vector<std::pair<int, int>>{{10, 0}}));
  EXPECT_TRUE(s->sleeping);
  EXPECT_EQ(devices.masks, 1);

  devices.power.clear();
  EXPECT_TRUE(list.toggle_sleep(s));  // wakes the members that sleep
  // State 2 wakes and state 0 puts to sleep. Beacon 10 gets no order because the fake leaves its
  // facts unchanged by a power order, so it still looks awake.
  EXPECT_EQ(devices.power, (std::vector<std::pair<int, int>>{{14, 2}}));
  EXPECT_FALSE(s->sleeping);

  // A 2.7 modem gets the power commands but keeps no sleeping state of the submap.
  devices.power.clear();
  devices.hw27 = true;
  EXPECT_FALSE(list.toggle_sleep(s));
  EXPECT_EQ(devices.power.size(), 1u);
  EXPECT_FALSE(s->sleeping);
  // The two earlier toggles wrote the mask once each; on the 2.7 modem no further write is added.
  EXPECT_EQ(devices.masks, 2);
}

TEST_F(submap_heights_test, router_slots_and_added_submaps) {
  // Two empty slots are filled in turn and then overwritten from the first: 3 and 5 fill them, 7
  // replaces 3, 9 replaces 5. Each assignment writes the router parameters.
  list.router_submaps = {kNoSubmap, kNoSubmap};
  list.router_slot = 0;
  for (int id : {3, 5}) list.assign_router_submap(id);
  EXPECT_EQ(list.router_submaps, (std::array<uint8_t, 2>{3, 5}));
  list.assign_router_submap(7);
  EXPECT_EQ(list.router_submaps, (std::array<uint8_t, 2>{7, 5}));
  list.assign_router_submap(9);
  EXPECT_EQ(list.router_submaps, (std::array<uint8_t, 2>{7, 9}));
  EXPECT_EQ(devices.router_writes, 4);

  // The new submap takes the number after the highest, 253 + 1 = 254, and goes out with code 0.
  // Once 254 exists the call fails and sends nothing.
  add(253, {});
  EXPECT_TRUE(list.send_add_submap());
  EXPECT_EQ(devices.commands.back(), std::make_pair(0, 254));
  EXPECT_TRUE(list.add_command_sent);
  EXPECT_EQ(list.add_command_time, links.now);
  add(254, {});
  EXPECT_FALSE(list.send_add_submap()) << "no number past 254";
  EXPECT_EQ(devices.commands.size(), 1u);
}

TEST_F(submap_heights_test, the_tab_strip_fits_its_panel_and_takes_points_only_while_shown) {
  struct width_case {
    int32_t width, per_row;
  };
  // The strip reserves 92 and gives each tab 84: 428 leaves 336, exactly four tabs, and one pixel
  // less gives three. Zero width still yields one, a huge width stops at 101, and -1 yields 5.
  for (const width_case& c : {width_case{-1, 5}, {0, 1}, {92 + 84 * 4, 4}, {92 + 84 * 4 - 1, 3}, {100000, 101}})
    EXPECT_EQ(tsubmaps_list::tabs_per_row(c.width), c.per_row) << c.width;
  for (int id = 0; id < 9; ++id) add(id, {});
  // Ten entries at four a row need three rows, the last one partly filled.
  EXPECT_EQ(list.tab_rows(92 + 84 * 4), 3) << "9 submaps and the add button, 4 a row";

  // Left, top, right, bottom. The point 120, 20 lies inside, while x = 100 is on the left edge and
  // does not hit the tab.
  list.find_submap(2)->tab = {100, 10, 184, 34};
  list.head_tabs[0] = {10, 10, 50, 34};
  list.tab_strip_top = 8;
  EXPECT_EQ(list.submap_at(120, 20), nullptr) << "no strip shown";
  EXPECT_FALSE(list.in_tab_strip(120, 20, 1000));
  list.tab_strip_shown = true;
  EXPECT_EQ(list.submap_at(120, 20), list.find_submap(2));
  EXPECT_EQ(list.submap_at(100, 20), nullptr) << "an edge is outside";
  EXPECT_TRUE(list.in_add_button(20, 20));
  // This point touches neither the add button nor the tab, yet belongs to the strip, whose last
  // line here is y = 60.
  EXPECT_TRUE(list.in_tab_strip(90, 60, 1000));
  EXPECT_FALSE(list.in_tab_strip(90, 61, 1000));
}
