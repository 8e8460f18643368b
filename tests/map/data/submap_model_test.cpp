// The submap list: numbering and limits of additions, membership, the selection and what
// follows it, the selected submap's settings with and without a selection, the bytes the
// modem's blocks carry, and the queries the map display asks.
#include "map/data/submap_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "map/data/submap_block.h"
#include "map/editors/map_edit_mode.h"

using namespace vz;

namespace {

// A device list of a few beacons and what the list told the program.
struct recording_links : submaps_links {
  // Keyed by beacon or robot address; an address that was not put here counts as a device the
  // program does not have.
  std::map<uint8_t, device_facts> devices;
  int32_t selected = -1;
  bool rovik = false;
  int32_t rovik_submap = -1;
  int32_t mode = 0;
  // The faked clock counts days, so one second is 1.0 / 86400; the tests move command times
  // against this fixed value instead of waiting.
  double now = 45000.0;
  std::vector<int> selections;  // submap numbers, -1 for none
  int snapshots = 0, scrolls = 0, member_changes = 0;

  // The number is logged, not the pointer, so the record can still be read after the submap itself
  // has been removed from the list.
  void selection_changed(tsubmap* s) override { selections.push_back(s ? s->id() : -1); }
  void lock_submap_rows() override {}
  void members_changed() override { ++member_changes; }
  void save_state_snapshot() override { ++snapshots; }
  void scroll_tabs(int32_t) override { ++scrolls; }
  bool devices_exist() override { return true; }
  // The count is asked first because operator[] on the map would insert an entry; an unknown
  // address answers default facts and leaves the map as it was.
  device_facts device(uint8_t a) override { return devices.count(a) ? devices[a] : device_facts{}; }
  int32_t selected_device() override { return selected; }
  bool selected_is_rovik() override { return rovik; }
  int32_t selected_rovik_submap() override { return rovik_submap; }
  int32_t interface_mode() override { return mode; }
  // A constant false lets a test tell whose answer it got: a true from the list's beacon_shown can
  // then come from the submaps alone.
  bool device_shown(uint8_t) override { return false; }
  double now_days() override { return now; }
  // An address without a position answers false and leaves out untouched, so the caller must not
  // read it then; the maximum distance test uses this for beacons that are not on the map.
  bool map_position(uint8_t a, tvector_3d& out) override {
    if (!positions.count(a)) return false;
    out = positions[a];
    return true;
  }
  std::map<uint8_t, tvector_3d> positions;
  std::vector<std::string> messages;
  void heights_message(const std::string& t) override { messages.push_back(t); }

  // Defaults give a beacon that is present, awake and has one channel; a robot has to be written
  // into devices by hand.
  void beacon(uint8_t a, bool sleeping = false, int channels = 1) {
    devices[a] = {.present = true, .robot = false, .sleeping = sleeping, .beacon = true, .channel_count = channels};
  }
};

// The main list, emptied and linked to a recording device list for each test.
class submap_list_test : public ::testing::Test {
 protected:
  // The list is a shared object that outlives a test, so what an earlier test may have left is
  // reset here. A zero add_command_time lies far before the faked now and keeps later additions
  // from becoming the selection by themselves.
  void SetUp() override {
    list.clear(false);
    list.set_links(&links);
    list.add_command_time = 0;
    list.add_command_sent = false;
    list.snapshot_due = false;
  }
  // The list must let go of the links before the fixture is destroyed, since it would otherwise
  // keep a pointer to a dead member.
  void TearDown() override {
    list.clear(false);
    list.set_links(nullptr);
  }
  // Members go in by the given order. The number must be one the list accepts, because the
  // returned pointer is used unchecked as soon as there are members.
  tsubmap* add(int id, std::initializer_list<uint8_t> members = {}) {
    tsubmap* s = list.add_submap(id, false);
    for (uint8_t m : members) s->add_beacon(m);
    return s;
  }

  // A reference to the program's main list, not a fresh list per test, which is why both SetUp and
  // TearDown empty it.
  tsubmaps_list& list = main_submaps();
  recording_links links;
};

}  // namespace

TEST_F(submap_list_test, numbers_out_of_range_continue_from_the_last_submap_and_limits_refuse) {
  struct row {
    std::vector<int> existing;
    int asked;
    int expected;  // -1: refused
  };
  // 300 and -1 ask for the number after the submap added last, not after the highest: 7 then 3
  // gives 4. After 254 no number is left. A number in use is refused, and so is 255, which is not
  // renumbered even in an empty list.
  const row rows[] = {
      {{}, 300, 0},       {{7}, 300, 8},  {{7, 3}, -1, 4},    {{254}, 300, -1},
      {{5}, 5, -1},       {{}, 255, -1},  {{1}, 254, 254},    {{}, 0, 0},
  };
  for (const row& r : rows) {
    // Each row starts from an empty list, since the submap added last by the previous row would
    // otherwise decide the next number.
    list.clear(false);
    for (int id : r.existing) ASSERT_NE(list.add_submap(id, false), nullptr);
    tsubmap* s = list.add_submap(r.asked, true);
    if (r.expected < 0) {
      EXPECT_EQ(s, nullptr) << r.asked;
    } else {
      ASSERT_NE(s, nullptr) << r.asked;
      EXPECT_EQ(s->id(), r.expected);
      EXPECT_TRUE(s->write_pending);
      EXPECT_TRUE(s->read_pending);
    }
  }
  list.clear(false);
  // Numbers 0 to 254 are all taken here, so the list is full at the same moment as the numbers run
  // out.
  for (int id = 0; id < 255; ++id) ASSERT_NE(list.add_submap(id, false), nullptr);
  EXPECT_EQ(list.add_submap(-1, false), nullptr);  // 255 submaps: full
  EXPECT_EQ(list.count(), 255);
}

TEST_F(submap_list_test, a_submap_added_within_two_seconds_of_the_add_command_becomes_the_selection) {
  // One second before the faked now, inside the two seconds in which an addition counts as the
  // answer to the command.
  list.add_command_time = links.now - 1.0 / 86400;
  add(3);
  EXPECT_EQ(list.selected(), list.find_submap(3));
  // Three seconds is too old, so submap 4 joins the list but the selection stays on 3.
  list.add_command_time = links.now - 3.0 / 86400;
  add(4);
  EXPECT_EQ(list.selected(), list.find_submap(3));
}

TEST_F(submap_list_test, the_current_submap_is_the_selection_or_the_only_submap) {
  EXPECT_EQ(list.current_submap(), nullptr);
  tsubmap* a = add(1);
  // Nothing has been selected yet; being the only submap is enough.
  EXPECT_EQ(list.current_submap(), a);
  tsubmap* b = add(2);
  // With two submaps and no selection the answer is null, so callers of current_submap have to
  // expect null even when the list is not empty.
  EXPECT_EQ(list.current_submap(), nullptr);
  list.select_submap(b);
  EXPECT_EQ(list.current_submap(), b);
}

TEST_F(submap_list_test, removing_the_selection_moves_it_to_the_first_remaining_or_to_none) {
  tsubmap* a = add(1);
  tsubmap* b = add(2);
  list.select_submap(b);
  // The edit mode is asked without naming the list, and it follows the selection: the service zone
  // while a submap is selected, the limiting zones once none is.
  EXPECT_TRUE(map_edit_mode_is(kEditServiceZone));
  // A second pointer to the submap about to be removed; it would dangle if the removal did not
  // null it.
  list.menu_submap = b;
  list.remove_submap(b);
  EXPECT_EQ(list.selected(), a);
  EXPECT_EQ(list.menu_submap, nullptr);
  list.remove_submap(a);
  EXPECT_EQ(list.selected(), nullptr);
  EXPECT_EQ(list.count(), 0);
  // One call for each change: the selection of 2, the move to 1 when 2 is removed, and none when
  // the last submap goes.
  EXPECT_EQ(links.selections, (std::vector<int>{2, 1, -1}));
  EXPECT_TRUE(map_edit_mode_is(kEditLimitingZones));
}

TEST_F(submap_list_test, a_pending_whole_map_move_is_dropped_only_when_the_selection_changes) {
  tsubmap* a = add(1);
  list.select_submap(a);
  list.pending_move.rotation = 500;
  // Selecting the submap that is already selected is no change, so the rotation of 500 survives;
  // going to no selection resets it to 0.
  list.select_submap(a);
  EXPECT_EQ(list.pending_move.rotation, 500);
  list.select_submap(nullptr);
  EXPECT_EQ(list.pending_move.rotation, 0);
}

TEST_F(submap_list_test, members_are_four_at_most_and_a_repeated_address_resets_its_entry) {
  tsubmap* s = add(1, {10, 11, 12, 13});
  // The entry of 11 is given values that a new one would not have, so the later reset can be seen
  // in each of them.
  s->find_beacon(11)->position.z = 2.5;
  s->find_beacon(11)->height_read_pending = false;
  s->find_beacon(11)->frozen_distances.push_back({10, 4000, 0, false});
  s->add_beacon(14);  // a fifth address
  // The fifth address is dropped without any error: the four members and their order are as
  // before.
  EXPECT_EQ(s->members_to_bytes(), (std::array<uint8_t, 4>{10, 11, 12, 13}));
  // A repeated address is accepted although the submap is full, because it replaces its own entry:
  // height, pending read and frozen distances start anew and the count stays four.
  s->add_beacon(11);
  ASSERT_EQ(s->members().size(), 4u);
  const tsubmap_member* m = s->find_beacon(11);
  EXPECT_EQ(m->position.z, 0);
  EXPECT_TRUE(m->height_read_pending);
  EXPECT_TRUE(m->frozen_distances.empty());
  // The pairs follow from the member count: four members give 4 * 3 / 2 = 6, and the three left
  // after a removal give 3.
  EXPECT_EQ(s->calibration_pairs().size(), 6u);
  s->remove_beacon(12);
  // The members behind the removed one close up, and 0 fills the freed byte at the end.
  EXPECT_EQ(s->members_to_bytes(), (std::array<uint8_t, 4>{10, 11, 13, 0}));
  EXPECT_EQ(s->calibration_pairs().size(), 3u);
  EXPECT_GT(links.member_changes, 0);
}

TEST_F(submap_list_test, byte_lists_of_the_submap_block) {
  tsubmap* s = add(1, {10, 11, 12});
  s->find_beacon(10)->position.z = 1.5;
  // The 0 is an empty slot, not an address. The order of the bytes does not reorder members
  // already there: 12 comes before 10 in the bytes, yet 10 stays first.
  s->set_members_from_bytes({12, 0, 20, 10});
  // 11 left, 20 joined at the end; 10 and 12 kept their entries.
  EXPECT_EQ(s->members_to_bytes(), (std::array<uint8_t, 4>{10, 12, 20, 0}));
  // The height survives, unlike with add_beacon, where a repeated address loses its entry; taking
  // a block from the modem must not wipe what is known of members that stay.
  EXPECT_EQ(s->find_beacon(10)->position.z, 1.5);

  struct nearby_row {
    std::array<uint8_t, 8> bytes;
    std::vector<uint8_t> expected;
  };
  // Here 255 marks an empty place, because 0 is a valid submap number; in the beacon lists 0 marks
  // it. All rows must come back as the same bytes.
  const nearby_row rows[] = {
      {{3, 5, 255, 255, 255, 255, 255, 255}, {3, 5}},
      {{255, 255, 255, 255, 255, 255, 255, 255}, {}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& r : rows) {
    s->set_nearby_from_bytes(r.bytes);
    EXPECT_EQ(s->nearby(), r.expected);
    EXPECT_EQ(s->nearby_to_bytes(), r.bytes);
  }
  // The extra beacons come out sorted by address with the zeros dropped, so 9, 0, 3, 7 is written
  // back as 3, 7, 9 and padding, not as the bytes that were read.
  s->set_extra_beacons_from_bytes({9, 0, 3, 7, 0, 0, 0, 0});
  EXPECT_EQ(s->extra_beacons(), (std::vector<uint8_t>{3, 7, 9}));
  EXPECT_EQ(s->extra_beacons_to_bytes(), (std::array<uint8_t, 8>{3, 7, 9, 0, 0, 0, 0, 0}));
}

TEST_F(submap_list_test, nearby_and_extra_lists_keep_their_limits) {
  tsubmap* s = add(1);
  for (uint8_t i = 0; i < 8; ++i) EXPECT_TRUE(s->add_nearby(uint8_t(100 + i)));
  // True means that the submap is in the list afterwards, so a full list still answers true for
  // 100, which it holds.
  EXPECT_TRUE(s->add_nearby(100));   // present already
  EXPECT_FALSE(s->add_nearby(120));  // a ninth
  // The 0 is ignored, and the eight places are used up by 9, 4, 6, 1, 2, 3, 5 and 7. The 8 comes
  // last and is left out, although it is smaller than the 9 that stays.
  for (uint8_t a : {9, 4, 0, 6, 1, 2, 3, 5, 7, 8}) s->add_extra_beacon(a);
  EXPECT_EQ(s->extra_beacons(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 9}));
  EXPECT_TRUE(s->remove_extra_beacon(4));
  EXPECT_FALSE(s->remove_extra_beacon(4));

  tsubmap* t = add(2);
  list.link_nearby(2, 2);  // itself
  EXPECT_TRUE(t->nearby().empty());
  list.link_nearby(1, 2);  // 1's list is full: neither side changes
  EXPECT_FALSE(t->is_nearby_submap(1));
  // One freed place is enough for the link that was refused before, and it is now made on both
  // sides.
  s->remove_nearby(107);
  list.link_nearby(1, 2);
  EXPECT_TRUE(s->is_nearby_submap(2));
  EXPECT_TRUE(t->is_nearby_submap(1));
  // The numbers are given in the other order than for the link; the order does not matter.
  list.unlink_nearby(2, 1);
  EXPECT_FALSE(s->is_nearby_submap(2));
  EXPECT_FALSE(t->is_nearby_submap(1));
}

TEST_F(submap_list_test, settings_without_a_selection_are_the_list_defaults_and_setters_do_nothing) {
  tsubmap* s = add(1);
  // A new submap's settings differ from the list defaults, 30 against 10 for the range and mode 2
  // against 1, so the values read below show which of the two sources answered.
  EXPECT_EQ(s->settings.max_range, 30);
  EXPECT_EQ(list.get_max_range_limit(), 10);
  EXPECT_DOUBLE_EQ(list.get_helper_beacon_max_deviation(), 0.4);
  EXPECT_EQ(list.get_max_range_mode(), 1);
  EXPECT_TRUE(list.get_2d3dnav());
  EXPECT_TRUE(list.current_mirror());
  EXPECT_FALSE(list.current_frozen());
  EXPECT_EQ(list.get_default_roviks_height(), 0);
  // Without a selection the value has nowhere to go; it must not land in the only submap either,
  // although current_submap would return that one.
  list.set_max_range_limit(50);
  list.set_current_frozen(true);
  EXPECT_EQ(s->settings.max_range, 30);
  EXPECT_FALSE(s->frozen());

  list.select_submap(s);
  EXPECT_EQ(list.get_max_range_limit(), 30);
  EXPECT_EQ(list.get_max_range_mode(), 2);
  EXPECT_FALSE(list.current_mirror());
  EXPECT_NEAR(list.get_default_roviks_height(), 1.85, 1e-6);
  // The deviation is kept to two decimals, so 0.456 reads back as 0.46.
  list.set_helper_beacon_max_deviation(0.456);
  EXPECT_DOUBLE_EQ(list.get_helper_beacon_max_deviation(), 0.46);
  list.set_x_shift(12.5f);
  list.set_angle_rot(-1000);
  EXPECT_EQ(s->settings.x_shift, 12.5f);
  EXPECT_EQ(list.get_angle_rot(), -1000);
}

TEST_F(submap_list_test, whole_list_frozen_and_lookups_by_beacon) {
  // An empty list has no submap that is not frozen, so it counts as frozen.
  EXPECT_TRUE(list.all_frozen());  // empty
  tsubmap* a = add(1, {10, 11});
  tsubmap* b = add(2, {11, 12});
  a->set_frozen(true);
  EXPECT_FALSE(list.all_frozen());
  EXPECT_EQ(list.single_unfrozen_submap(), b);
  b->set_frozen(true);
  EXPECT_TRUE(list.all_frozen());
  EXPECT_EQ(list.single_unfrozen_submap(), nullptr);

  // Beacon 11 is in both submaps. The first in list order wins, and a caller that wants the other
  // one has to name the submap to leave out.
  EXPECT_EQ(list.first_submap_with_beacon(11), a);
  EXPECT_EQ(list.other_submap_with_beacon(11, a), b);
  EXPECT_EQ(list.submap_with_both(11, 12), b);
  EXPECT_EQ(list.count_submaps_with_beacon(11), 2);
  // The helper beacon is a setting, not a member: the lookup finds 30 only when its second
  // argument asks for helpers too.
  b->settings.helper_beacon = 30;
  EXPECT_FALSE(list.beacon_in_any_submap(30, false));
  EXPECT_TRUE(list.beacon_in_any_submap(30, true));
  EXPECT_TRUE(list.is_helper_beacon(30));
  list.remove_beacon_everywhere(11);
  EXPECT_EQ(list.count_submaps_with_beacon(11), 0);
}

TEST_F(submap_list_test, coordinate_scale_doubles_past_270_metres) {
  tsubmap* s = add(1);
  EXPECT_EQ(s->coordinate_scale(), 1);
  // 270 itself still fits the single scale; the step comes just above it.
  s->settings.y_shift = 270.0f;
  EXPECT_EQ(s->coordinate_scale(), 1);
  s->settings.y_shift = 270.01f;
  EXPECT_EQ(s->coordinate_scale(), 2);
  // The shift is put back so that the doubled scale below can come from the service area alone,
  // whose corner at x = -270.01 counts by its magnitude.
  s->settings.y_shift = 0;
  s->service_area = {{0, 0, 0}, {-270.01, 5, 0}};
  EXPECT_EQ(s->coordinate_scale(), 2);
}

TEST_F(submap_list_test, a_write_with_a_service_area_limits_distances_by_the_area) {
  tsubmap* s = add(1);
  s->limitation_distances_mode = 0;
  // Two points enclose no area, so the mode stays as it was; the third point added below turns it
  // to 2.
  s->service_area = {{0, 0, 0}, {1, 0, 0}};
  s->prepare_write();
  EXPECT_EQ(s->limitation_distances_mode, 0);
  EXPECT_FALSE(s->service_area_changed);
  s->service_area.push_back({1, 1, 0});
  s->prepare_write();
  EXPECT_EQ(s->limitation_distances_mode, 2);
}

TEST_F(submap_list_test, existence_mask_and_state_words) {
  std::array<uint32_t, 8> zero_mask{};
  std::array<uint32_t, 16> zero_states{};
  EXPECT_EQ(list.pack_submap_mask(), zero_mask);
  EXPECT_EQ(list.pack_submap_states(), zero_states);
  // Submap 130 is bit 2 of mask word 4, as 130 = 4 * 32 + 2. States take two bits a submap, so it
  // is 130 = 8 * 16 + 2 there: word 8, bits 4 and 5.
  tsubmap* s = add(130);
  s->not_used_for_tracking = true;
  s->sleeping = true;
  add(0)->sleeping = true;
  const auto mask = list.pack_submap_mask();
  EXPECT_EQ(mask[4], 1u << 2);
  EXPECT_EQ(mask[0], 1u);
  const auto states = list.pack_submap_states();
  EXPECT_EQ(states[8], 0x30u);  // bits 4 and 5
  // Submap 0 is asleep but used for tracking, so the higher of its two bits is set and the lower
  // one is not.
  EXPECT_EQ(states[0], 0x2u);
  // Words between the two submaps must stay empty, which would show a wrong shift or word index.
  for (size_t w = 1; w < 8; ++w) EXPECT_EQ(states[w], 0u) << w;
}

TEST_F(submap_list_test, a_mask_change_takes_a_snapshot_when_due_and_scrolls_only_after_an_add_command) {
  // Nothing has been armed, so even the call with true does nothing and answers false.
  EXPECT_FALSE(list.after_modem_mask_change(true));
  EXPECT_EQ(links.snapshots, 0);
  list.snapshot_due = true;
  list.add_command_sent = true;
  // The snapshot is taken and its flag used up whatever the argument is, but the armed add command
  // stays waiting for a call with true.
  EXPECT_FALSE(list.after_modem_mask_change(false));
  EXPECT_EQ(links.snapshots, 1);
  EXPECT_FALSE(list.snapshot_due);
  // This call uses up the add command: it scrolls once and answers true. No second snapshot is
  // due.
  EXPECT_TRUE(list.after_modem_mask_change(true));
  EXPECT_FALSE(list.add_command_sent);
  EXPECT_EQ(links.scrolls, 1);
}

// A submap's two state bits are the ones its state words carry; a number not listed
// answers 0 and takes nothing.
TEST_F(submap_list_test, a_submaps_state_bits_are_those_of_the_state_words) {
  add(0);
  add(130);
  for (uint8_t bits = 0; bits < 4; ++bits) {
    set_submap_state_bits(list, 130, bits);
    EXPECT_EQ(submap_state_bits(list, 130), bits);
    // The lower bit is the not used for tracking state and the higher one is sleeping; for submap
    // 130 they sit four bits up in word 8.
    EXPECT_EQ(list.pack_submap_states()[8], uint32_t(bits) << 4) << int(bits);
    EXPECT_EQ(list.find_submap(130)->sleeping, (bits & 2) != 0);
  }
  set_submap_state_bits(list, 7, 3);
  EXPECT_EQ(submap_state_bits(list, 7), 0);
  // Submap 0 has kept its own state through all the writes to 130 and to the unlisted 7.
  EXPECT_EQ(submap_state_bits(list, 0), 0);
}

// Add and delete commands arm the next mask read (an add also its moment, for the
// selection); a manual update names its submap; other commands arm nothing.
TEST_F(submap_list_test, submap_commands_arm_what_the_next_mask_read_does) {
  // Command 0 adds, 1 deletes and 3 is the manual update, the one that stores the submap number 6;
  // 2 stands for the commands that arm nothing.
  struct {
    uint8_t command;
    bool snapshot, add;
    int32_t manual;
  } const cases[] = {{0, true, true, -1}, {1, true, false, -1}, {2, false, false, -1}, {3, false, false, 6}};
  for (const auto& c : cases) {
    // Everything is disarmed before each row, otherwise a flag left by the add row would hide that
    // the later commands do not set it.
    list.snapshot_due = list.add_command_sent = false;
    list.add_command_time = 0;
    list.manual_update_submap = -1;
    submap_command_sent(list, c.command, 6, 45001.5);
    EXPECT_EQ(list.snapshot_due, c.snapshot) << int(c.command);
    EXPECT_EQ(list.add_command_sent, c.add) << int(c.command);
    EXPECT_EQ(list.add_command_time, c.add ? 45001.5 : 0) << int(c.command);
    EXPECT_EQ(list.manual_update_submap, c.manual) << int(c.command);
  }
  // The command and the mask read together: the add arms both flags, so one read takes the
  // snapshot and scrolls.
  submap_command_sent(list, 0, 6, links.now);
  EXPECT_TRUE(list.after_modem_mask_change(true));
  EXPECT_EQ(links.snapshots, 1);
  EXPECT_EQ(links.scrolls, 1);
}

// The modem dropping the selected submap leaves no selection (unlike the operator's
// delete, which selects the first remaining one).
TEST_F(submap_list_test, a_submap_the_modem_drops_takes_the_selection_with_it) {
  add(1);
  tsubmap* b = add(2);
  list.select_submap(b);
  // Number 9 is not listed, so nothing is removed and the selection stays.
  remove_dropped_submap(list, 9);
  EXPECT_EQ(list.count(), 2);
  remove_dropped_submap(list, 2);
  EXPECT_EQ(list.count(), 1);
  // Submap 1 is still in the list, yet it does not become the selection.
  EXPECT_EQ(list.selected(), nullptr);
  EXPECT_EQ(links.selections.back(), -1);
}

// A written submap is the modem's: its edit marks go; after a manual update of that submap
// its members are read again, after any other write nobody is.
TEST_F(submap_list_test, a_written_submap_rereads_its_members_only_after_its_manual_update) {
  tsubmap* a = add(1, {10, 11});
  tsubmap* b = add(2, {12});
  for (tsubmap* s : {a, b}) s->write_pending = s->position_edited = true;
  list.manual_update_submap = 1;
  // The write of submap 2 asks for no rereading and must not use up the manual update waiting for
  // submap 1, whose members are still returned below.
  EXPECT_EQ(submap_written(list, 2), std::vector<uint8_t>{});
  EXPECT_FALSE(b->write_pending || b->position_edited);
  EXPECT_EQ(submap_written(list, 1), (std::vector<uint8_t>{10, 11}));
  EXPECT_FALSE(a->write_pending || a->position_edited);
  EXPECT_EQ(submap_written(list, 5), std::vector<uint8_t>{});
}

// A height a beacon reports is taken unless the operator's edit still waits for its write
// or the submap is locked against the modem; the read counts as answered either way.
TEST_F(submap_list_test, a_reported_height_is_taken_unless_an_edit_waits_or_the_submap_is_locked) {
  struct {
    const char* name;
    bool edit_waits, locked;
    double reported, height;
  } const cases[] = {{"taken", false, false, 2.5, 2.5},
                     {"edit waits", true, false, 2.5, 1.0},
                     {"locked", false, true, 2.5, 1.0},
                     {"not a number", false, false, std::nan(""), 1.0}};
  for (const auto& c : cases) {
    list.clear(false);
    tsubmap* s = add(1, {10});
    tsubmap_member* m = s->find_beacon(10);
    // Height 1.0 and source 0 are the state before the report, so a taken report shows in both;
    // source 1 stands for a height the beacon itself gave.
    m->position.z = 1.0;
    m->height_source = 0;
    m->height_read_pending = true;
    m->height_write_pending = c.edit_waits;
    s->set_locked(c.locked);
    take_member_height(list, 1, 10, c.reported);
    EXPECT_DOUBLE_EQ(m->position.z, c.height) << c.name;
    // NaN is not equal to anything, itself included, so the last row expects source 0 like the two
    // other refused reports.
    EXPECT_EQ(m->height_source, c.height == c.reported ? 1 : 0) << c.name;
    EXPECT_FALSE(m->height_read_pending) << c.name;
  }
  take_member_height(list, 1, 99, 3.0);  // no such member: nothing breaks
}

// The operator's height for a selected submap's member waits for the next write only when
// it changed; the change is kept for the height notice; every member can be sent again.
TEST_F(submap_list_test, an_edited_member_height_waits_for_its_write_only_when_it_changed) {
  tsubmap* s = add(1, {10});
  tsubmap* other = add(2, {11});
  tsubmap_member* m = s->find_beacon(10);
  m->position.z = 1.0;
  m->height_source = 1;
  // The beacon is a member of submap 1, but the operator's edit goes to the selected submap, and
  // there is none yet.
  set_selected_member_height(list, 10, 1.25, 45000.5);  // nothing selected yet
  EXPECT_DOUBLE_EQ(m->position.z, 1.0);

  list.select_submap(s);
  // The same height again is no edit: nothing waits for a write and the height still counts as the
  // beacon's own, source 1.
  set_selected_member_height(list, 10, 1.0, 45000.5);
  EXPECT_FALSE(m->height_write_pending);
  EXPECT_FALSE(m->height_read_pending);
  EXPECT_EQ(m->height_source, 1);
  set_selected_member_height(list, 10, 1.25, 45000.5);
  EXPECT_DOUBLE_EQ(m->position.z, 1.25);
  EXPECT_TRUE(m->height_write_pending);
  EXPECT_EQ(m->height_source, 0);
  // The change is the new height less the old one, 1.25 - 1.0.
  EXPECT_DOUBLE_EQ(list.height_edit_delta, 0.25);
  EXPECT_DOUBLE_EQ(list.height_edit_time, 45000.5);
  set_selected_member_height(list, 10, std::nan(""), 45001);
  set_selected_member_height(list, 11, 3.0, 45001);  // a member of another submap
  // 300 does not fit an address byte; cut to eight bits it would be 44, so it has to be refused
  // before any narrowing.
  set_selected_member_height(list, 300, 3.0, 45001);
  EXPECT_DOUBLE_EQ(m->position.z, 1.25);
  // The refused calls came with 45001, so the older time shows that they left no trace in the
  // notice either.
  EXPECT_DOUBLE_EQ(list.height_edit_time, 45000.5);

  // This goes through the whole list, not just the selection: beacon 11 belongs to submap 2, which
  // is not selected.
  mark_all_member_heights_for_write(list);
  EXPECT_TRUE(other->find_beacon(11)->height_write_pending);
}

TEST_F(submap_list_test, pending_reads_and_device_writes) {
  tsubmap* a = add(1, {10});
  tsubmap* b = add(2);
  a->read_pending = false;
  b->read_pending = true;
  // The answer is a place in the list, not a submap number: the pending submap has number 2 and
  // stands at place 1. Below, place 0 is submap 1.
  EXPECT_EQ(list.first_pending_read(), 1);
  b->read_pending = false;
  EXPECT_EQ(list.first_pending_read(), -1);
  a->write_pending = true;
  // Asking for everything to be read again also drops the waiting write of the submap.
  list.request_read_all(true);
  EXPECT_EQ(list.first_pending_read(), 0);
  EXPECT_FALSE(a->write_pending);
  a->helper_height_pending = true;
  a->find_beacon(10)->height_write_pending = true;
  list.clear_pending_device_writes();
  EXPECT_FALSE(a->helper_height_pending);
  EXPECT_FALSE(a->find_beacon(10)->height_read_pending);
  EXPECT_FALSE(a->find_beacon(10)->height_write_pending);
}

TEST_F(submap_list_test, draw_state_and_emphasis) {
  tsubmap* s = add(4, {10, 11});
  struct row {
    bool sleeping, not_used;
    uint8_t state;
  };
  // Sleeping wins over not used for tracking: with both set the state is 2, not 1.
  for (const row r : {row{true, true, 2}, row{true, false, 2}, row{false, true, 1}, row{false, false, 0}}) {
    s->sleeping = r.sleeping;
    s->not_used_for_tracking = r.not_used;
    // 9 and 0 are values the call is not expected to give, so an output it left unwritten would be
    // noticed.
    uint8_t state = 9;
    int32_t emphasis = 0;
    s->get_draw_state(state, emphasis);
    EXPECT_EQ(state, r.state);
    EXPECT_EQ(emphasis, 1);
  }
  uint8_t state;
  int32_t emphasis;
  links.selected = 11;  // a member is the selected device
  s->get_draw_state(state, emphasis);
  EXPECT_EQ(emphasis, 2);
  links.selected = 40;  // a mobile beacon tracked in the submap, admin mode only
  links.rovik = true;
  links.rovik_submap = 4;
  s->get_draw_state(state, emphasis);
  EXPECT_EQ(emphasis, 1);
  links.mode = 2;
  s->get_draw_state(state, emphasis);
  EXPECT_EQ(emphasis, 2);
  // With no device selected, the selection of the submap itself is enough for the stronger
  // emphasis.
  links.selected = -1;
  list.select_submap(s);
  s->get_draw_state(state, emphasis);
  EXPECT_EQ(emphasis, 2);
}

TEST_F(submap_list_test, sleeping_members_and_channel_counts) {
  tsubmap* s = add(1, {10, 11, 12});
  links.beacon(10, false, 2);
  links.beacon(11, true, 1);
  // The robot is a member with four channels, but robots do not count: awake beacons give the 2 of
  // beacon 10, and with the sleeping one it is 2 + 1 = 3.
  links.devices[12] = {.present = true, .robot = true, .sleeping = false, .beacon = false, .channel_count = 4};
  EXPECT_EQ(s->awake_channel_count(), 2);
  EXPECT_EQ(s->channel_count(true), 3);
  EXPECT_TRUE(s->beacon_present(10, false));
  EXPECT_FALSE(s->beacon_present(11, false));
  EXPECT_TRUE(s->beacon_present(11, true));
  EXPECT_FALSE(s->beacon_present(12, true));  // a robot
  EXPECT_FALSE(s->has_sleeping_beacon());     // not frozen
  s->set_frozen(true);
  EXPECT_TRUE(s->has_sleeping_beacon());
  // A sleeping submap is expected to have sleeping beacons, so it is no longer reported.
  s->sleeping = true;
  EXPECT_FALSE(s->has_sleeping_beacon());

  tsubmap* single = add(2, {20});
  links.beacon(20);
  EXPECT_EQ(list.single_channel_submap_of(20, false), single);
  // The submap still has its one beacon with one channel; this flag alone takes it out of the
  // answer.
  single->modem_flags[1] = true;
  EXPECT_EQ(list.single_channel_submap_of(20, false), nullptr);
}

TEST_F(submap_list_test, texts_of_the_submaps_holding_a_beacon) {
  add(1, {10});
  add(4, {10, 11})->set_frozen(true);
  EXPECT_EQ(list.submaps_text(12), "none");
  // The texts leave the numbers they found in result_ids, so it must be read before the next text
  // is asked: the frozen text further down replaces 1 and 4 by 4.
  EXPECT_TRUE(list.result_ids().empty());
  EXPECT_EQ(list.submaps_text(10), "1,4");
  EXPECT_EQ(list.result_ids(), (std::vector<uint8_t>{1, 4}));
  EXPECT_EQ(list.frozen_submaps_text(10), "4");
  EXPECT_EQ(list.result_ids(), (std::vector<uint8_t>{4}));
}

TEST_F(submap_list_test, pressed_beacon_check_follows_shared_members_and_freezing) {
  tsubmap* a = add(1, {10, 11});
  add(2, {11, 12});
  EXPECT_FALSE(list.pressed_beacon_check(10));  // its submap shares 11
  a->set_frozen(true);
  // Freezing the pressed beacon's submap is enough, although it still shares 11 with submap 2.
  EXPECT_TRUE(list.pressed_beacon_check(10));
  EXPECT_TRUE(list.pressed_beacon_check(11));   // in two submaps
  EXPECT_FALSE(list.pressed_beacon_check(99));  // in none
  // Submap 3 is not frozen, but it shares no member with another submap, so its beacon passes.
  add(3, {20, 21});
  EXPECT_TRUE(list.pressed_beacon_check(20));
}

TEST_F(submap_list_test, beacons_shown_follow_the_submaps_visibility_once_one_is_selected) {
  tsubmap* a = add(1, {10});
  a->settings.helper_beacon = 15;
  tsubmap* b = add(2, {20});
  EXPECT_FALSE(list.beacon_shown(10));  // the device list's own answer
  list.select_submap(a);
  EXPECT_TRUE(list.beacon_shown(10));
  // The helper beacon is shown with its submap although it is no member of it.
  EXPECT_TRUE(list.beacon_shown(15));
  EXPECT_TRUE(list.beacon_shown(20));
  // Visibility belongs to the submap holding the beacon, so hiding those of 2 takes effect while 1
  // is the selected one.
  b->stat_beacons_visible = false;
  EXPECT_FALSE(list.beacon_shown(20));
  list.set_all_stat_beacons_visible(true);
  EXPECT_TRUE(list.beacon_shown(20));
}

TEST_F(submap_list_test, the_pair_index_keeps_four_two_member_submaps_per_first_member) {
  // Five submaps share the first member 7, one more than the index keeps, so submap 4 finds no
  // place at first.
  for (int i = 0; i < 5; ++i) add(i, {7, uint8_t(20 + i)});
  // Three members: this submap does not belong in the index and must not take a place.
  add(9, {7, 30, 31});
  list.rebuild_pair_index();
  const auto& places = list.pair_index(7);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(places[size_t(i)], list.find_submap(i));
  list.remove_submap(list.find_submap(0));
  // No rebuild is asked for here: the removal itself moves the places up, and submap 4 gets the
  // one that came free.
  EXPECT_EQ(list.pair_index(7)[3], list.find_submap(4));
}

TEST_F(submap_list_test, the_plane_of_the_selected_submap_turns_about_its_shift) {
  EXPECT_EQ(list.current_plane(), nullptr);
  tsubmap* s = add(1);
  list.select_submap(s);
  s->settings.x_shift = 5;
  taffine_transform_submap_plane* p = list.current_plane();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->origin().x, 5);
  EXPECT_FALSE(p->has_rotation());
  s->settings.yaw = 0.5;
  // The plane is asked for again after the yaw has changed, instead of going through the pointer p
  // taken before.
  EXPECT_TRUE(list.current_plane()->has_rotation());
  const tvector_3d turned = list.current_plane()->back_direction({1, 0, 0});
  // A direction is turned but not shifted: x is cos(0.5), about 0.878, without the shift of 5. The
  // yaw is in radians.
  EXPECT_NEAR(turned.x, std::cos(0.5), 1e-9);
}

TEST_F(submap_list_test, the_tab_range_scrolls_by_pages_and_stays_in_the_list) {
  for (int i = 0; i < 10; ++i) add(i);
  struct row {
    int first, last, command;
    // Places in one row of the strip. The Map button uses one of them, so two rows of 4 hold tabs
    // 0 to 6.
    int per;
    bool map_button;
    int new_first, new_last;
    bool changed;
  };
  // The list holds tabs 0 to 9. Command 2 may give a range that ends past them, 7 to 13, while a
  // move back stops at 0 and keeps its six tabs. The last row answers false although the range was
  // cut from 15 to 9: the cut does not count as scrolling.
  const row rows[] = {
      {0, 9, 1, 4, true, 0, 9, false},    // the last tab is shown already
      {0, 2, 1, 4, true, 0, 2, false},    // not enough over the row
      {0, 6, 1, 4, true, 3, 9, true},     // two rows: Map and seven tabs
      {0, 6, 2, 4, true, 7, 13, true},    // the next page starts after the last tab
      {0, 6, 100, 4, true, 4, 9, true},   // to the end
      {4, 9, -2, 4, true, 0, 5, true},    // one back, pulled in at the front
      {4, 9, -1, 4, true, 1, 6, true},    // a page left by what was over
      {0, 6, -1, 4, true, 0, 6, false},   // at the front already
      {0, 6, 7, 4, true, 0, 6, false},    // no such command
      {0, 15, 1, 4, false, 0, 9, false},  // the range is first limited to the list
  };
  for (const row& r : rows) {
    list.first_visible_tab = r.first;
    list.last_visible_tab = r.last;
    EXPECT_EQ(list.scroll_tab_range(r.command, r.per, r.map_button), r.changed) << r.first << ".." << r.last << " " << r.command;
    EXPECT_EQ(list.first_visible_tab, r.new_first) << r.first << ".." << r.last << " " << r.command;
    EXPECT_EQ(list.last_visible_tab, r.new_last) << r.first << ".." << r.last << " " << r.command;
  }
}

TEST_F(submap_list_test, presses_on_the_strip_hit_the_drawn_rectangles_only) {
  tsubmap* a = add(3);
  tsubmap* b = add(8);
  list.head_tabs[0] = {258, 300, 338, 324};
  list.head_tabs[1] = {90, 300, 170, 324};
  // Submap b gets no rectangle, so a press beyond the drawn ones finds nothing although b is in
  // the list.
  a->tab = {174, 300, 254, 324};
  using act = tsubmaps_list::tab_action;
  struct row {
    int x, y, kind;
    act action;
    tsubmap* submap;
  };
  // The kind decides between two actions on one tab: 0 selects submap a and 1 opens its menu,
  // while the add tab answers to 0 alone. A rectangle's edges are outside it: x = 174 and y = 324
  // both miss.
  const row rows[] = {
      {300, 310, 0, act::add_submap, nullptr}, {300, 310, 1, act::none, nullptr},
      {100, 310, 1, act::select_modem, nullptr}, {200, 310, 0, act::select_submap, a},
      {200, 310, 1, act::submap_menu, a},       {174, 310, 0, act::none, nullptr},  // on the edge
      {200, 324, 0, act::none, nullptr},        {600, 310, 0, act::none, nullptr},  // b not drawn
  };
  for (const row& r : rows) {
    const auto p = list.tab_press_at(r.x, r.y, r.kind);
    EXPECT_EQ(p.action, r.action) << r.x << "," << r.y << " kind " << r.kind;
    EXPECT_EQ(p.submap, r.submap) << r.x << "," << r.y;
  }
  EXPECT_EQ(list.next_submap_number(), 9);
  list.remove_submap(b);
  // After 254 there is no valid number, so the answer is -1; an empty list starts again at 0.
  add(254);
  EXPECT_EQ(list.next_submap_number(), -1);
  list.clear(false);
  EXPECT_EQ(list.next_submap_number(), 0);
}

TEST_F(submap_list_test, selecting_a_submap_selects_a_member_unless_a_member_or_robot_is_selected) {
  // The members are deliberately out of order, and 30 has no device, so the lowest present address
  // cannot be mistaken for the first member.
  tsubmap* s = add(2, {30, 12, 20});
  links.beacon(12, false);
  links.beacon(20);
  links.devices[40] = {.present = true, .robot = true};
  links.beacon(50);
  struct row {
    int32_t selected;
    bool present12;
    int32_t expected;
  };
  const row rows[] = {
      {50, false, 20},                           // 30 is not in the list, 12 gone: the next present member
      {50, true, 12},                            // the lowest present member
      {-1, true, 12},                            // nothing selected
      {20, true, tsubmaps_list::kKeepDevice},    // a member stays selected
      {40, true, tsubmaps_list::kKeepDevice},    // a robot stays selected
  };
  list.select_submap(s);
  for (const row& r : rows) {
    links.selected = r.selected;
    links.devices[12].present = r.present12;
    EXPECT_EQ(list.member_device_to_select(), r.expected) << r.selected;
  }
  // Without members there is none to offer, and the answer is -1; without a selected submap it is
  // kKeepDevice. The two must be told apart by the caller.
  s->clear_beacons();
  links.selected = 50;
  EXPECT_EQ(list.member_device_to_select(), -1);
  list.select_submap(nullptr);
  EXPECT_EQ(list.member_device_to_select(), tsubmaps_list::kKeepDevice);
}

TEST_F(submap_list_test, the_maximum_distance_follows_the_service_area) {
  tsubmap* s = add(1, {10, 11});
  // Beacon 11 gets no position, so the distances are measured from beacon 10 alone.
  links.positions[10] = {0, 0, 0};
  // Corner (40, 9.3) at 1.2 m: 41.2 m from beacon 10.
  s->settings.zone_top = 1.2f;
  struct row {
    const char* name;
    tvector_3d_array area;
    int mode;
    int32_t expected;
  };
  // A corner 130 m away is cut to 120. Two points make no area and give the default of 30, and
  // with mode 0 the range set before the call stays at 7.
  const row rows[] = {
      {"triangle", {{0, 0, 0}, {40, 9.3, 0}, {10, 0, 0}}, 2, 42},
      {"two points", {{0, 0, 0}, {40, 9.3, 0}}, 2, 30},
      {"far away", {{0, 0, 0}, {130, 0, 0}, {0, 10, 0}}, 2, 120},
      {"whole metres stay", {{0, 0, 0}, {24, 0, 0}, {0, 0.1, 0}}, 2, 25},
      {"not limited by the area", {{0, 0, 0}, {130, 0, 0}, {0, 10, 0}}, 0, 7},
  };
  for (const row& r : rows) {
    // 7 is neither the default nor a result of the other rows, so a range that was left alone can
    // be recognised.
    s->settings.max_range = 7;
    s->service_area = r.area;
    s->limitation_distances_mode = r.mode;
    s->service_area_changed = true;
    s->auto_maximum_distance();
    EXPECT_EQ(s->settings.max_range, r.expected) << r.name;
    EXPECT_FALSE(s->service_area_changed) << r.name;
  }
  // No member on the map: the default, not a distance of 0.
  links.positions.clear();
  s->service_area = rows[0].area;
  // The last row left mode 0, under which the range would stay at 7; with mode 2 the 30 below has
  // to be written by the call.
  s->limitation_distances_mode = 2;
  list.auto_maximum_distances();
  EXPECT_EQ(s->settings.max_range, 30);
}

TEST_F(submap_list_test, the_shown_pair_fills_its_empty_slots_with_other_submaps) {
  add(4);
  add(6);
  add(9);
  struct row {
    std::array<uint8_t, 2> before, after;
  };
  // 255 is an empty slot. It takes the first listed submap that the other slot does not show:
  // beside 6 that is 4, and two empty slots get 4 and 6. A full pair keeps its order.
  const row rows[] = {
      {{255, 255}, {4, 6}},
      {{6, 255}, {6, 4}},
      {{255, 9}, {4, 9}},
      {{9, 4}, {9, 4}},
  };
  for (const row& r : rows) {
    list.router_submaps = r.before;
    // Set to 1 so that the return to slot 0 can be seen, which happens even when no slot had to be
    // filled.
    list.router_slot = 1;
    list.fill_router_submaps();
    EXPECT_EQ(list.router_submaps, r.after) << int(r.before[0]) << "," << int(r.before[1]);
    EXPECT_EQ(list.router_slot, 0);
  }
}

TEST_F(submap_list_test, shifting_member_heights_marks_them_for_writing_and_tells_the_operator) {
  tsubmap* s = add(3, {10, 11});
  s->find_beacon(10)->position.z = 2.0;
  // The marks are cleared first, so that one found later can come only from the shift.
  for (const auto& m : s->members()) s->find_beacon(m.address)->height_write_pending = false;
  s->shift_member_heights(0.0005);  // below a millimetre: nothing
  EXPECT_DOUBLE_EQ(s->find_beacon(10)->position.z, 2.0);
  EXPECT_FALSE(s->find_beacon(10)->height_write_pending);
  EXPECT_TRUE(links.messages.empty());
  // The heights move by the opposite of the change in the Z shift, and both members are marked for
  // writing, with one message for the submap rather than one a beacon.
  s->shift_member_heights(-0.5);  // the Z shift went from 1.0 to 1.5
  EXPECT_DOUBLE_EQ(s->find_beacon(10)->position.z, 1.5);
  EXPECT_TRUE(s->find_beacon(11)->height_write_pending);
  EXPECT_EQ(links.messages, std::vector<std::string>{"Changed heights of beacons in submap 3"});
  // With the map frozen the heights still move, 1.5 + 0.25, but the operator gets no second
  // message.
  list.set_map_frozen_flag(true);
  s->shift_member_heights(0.25);
  EXPECT_DOUBLE_EQ(s->find_beacon(10)->position.z, 1.75);
  EXPECT_EQ(links.messages.size(), 1u);
}

TEST(no_service_submaps, records_and_flags) {
  tNoServiceSubmaps set;
  // One leading byte and 32 bytes of flags, a bit for each number from 0 to 255.
  std::array<uint8_t, 33> zero{};
  EXPECT_EQ(set.pack(), zero);
  set.toggle(0);
  set.toggle(40);
  set.toggle(300);  // ignored
  EXPECT_TRUE(set.changed(40));
  EXPECT_TRUE(set.any_changed());
  const auto r = set.pack();
  // The leading byte is not the number of flags set: 0 and 40 give 2 here, but adding 255 gives 8
  // below.
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(r[1], 0x01);
  // Flag 40 is bit 0 of flag byte 5, as 40 = 5 * 8, and the leading byte moves it to place 6.
  EXPECT_EQ(r[6], 0x01);
  // Packing also takes the changes as sent, so a record should be packed only when it will be
  // used.
  EXPECT_FALSE(set.any_changed());
  set.toggle(255);
  EXPECT_EQ(set.pack()[0], 8);

  tNoServiceSubmaps read;
  // Numbers outside 0 to 255 answer that there is no service, the cautious side, instead of
  // indexing past the flags.
  EXPECT_TRUE(read.no_service(-1));
  EXPECT_TRUE(read.no_service(256));
  EXPECT_FALSE(read.known(3));
  // The record was packed before 255 was toggled, which is the one difference found by the
  // comparison below.
  read.unpack(r);
  EXPECT_TRUE(read.no_service(40));
  EXPECT_FALSE(read.no_service(41));
  // A flag that is off also becomes known by reading, so off and not yet read remain two different
  // answers.
  EXPECT_TRUE(read.known(41));
  EXPECT_FALSE(read.changed(40));
  EXPECT_FALSE(read.same_flags(&set));  // 255 differs
  // A null set compares as equal, and assigning from null further down leaves the flags as they
  // are, so callers may pass null when there is nothing to compare with.
  EXPECT_TRUE(read.same_flags(nullptr));
  read.assign_flags(&set);
  EXPECT_TRUE(read.same_flags(&set));
  read.assign_flags(nullptr);
  EXPECT_TRUE(read.same_flags(&set));
}
