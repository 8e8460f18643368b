// The submaps' heights and frozen distances through the program's queue and the library to
// the simulated network: an edited height reaches the beacon, its write is confirmed and
// the same beacon in another submap gets the height in that submap's frame; a frozen
// submap's distances follow its parameter write one request at a time; the freeze-all
// queue loses no distance while its write waits its turn.
#include "map/links/submap_devices_on_device_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/date_time.h"
#include "devices/blocks/network_fixture.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_block.h"
#include "tests/map/data/quiet_submaps_links.h"
#include "tests/program/wiring/main_submaps_for_modem.h"
#include "wire/bytes.h"
#include "tools/devsim/command_registers.h"
#include "wire/registers.h"

using namespace vz;

namespace {

constexpr uint16_t kRegLocation = 0x5003;
constexpr uint16_t kRegFrozen = 0x4003;
constexpr uint8_t kBeaconType = 30;

// What the submaps need of the device list: which beacons are present and asleep.
struct beacons_of_list : testsupport::quiet_submaps_links {
  trobots_list* list = nullptr;
  device_facts device(uint8_t a) override {
    const trobot_vodudoduz_parameters* d = list ? list->device(a) : nullptr;
    if (!d || !d->active) return {};
    return {.present = true, .sleeping = d->sleeping, .beacon = true};
  }
  double now_days() override { return now_local_days(); }
};

// The program's submaps behind the modem's blocks and the beacons' answers.
struct submaps_for_devices : testsupport::main_submaps_for_modem {
  void device_submap_height(uint8_t address, uint8_t n, double metres) override {
    take_member_height(main_submaps(), n, address, metres);
  }
  void ext_params_written(uint8_t address, uint8_t n) override { main_submaps().confirm_member_height(n, address); }
  bool pack_params(uint8_t n, submap_params& r) override { return pack_submap_for_write(main_submaps(), n, r); }
};

// A frozen-distance write that completes hands over to the freeze queue under test, then
// to the submaps.
struct frozen_completion : map_data_stand_in {
  tdistance_popup_class* queue = nullptr;
  bool apply_next_frozen_range() override { return queue && queue->apply_next_frozen_range(); }
  void frozen_range_written() override { main_submaps().frozen_distance_written(); }
};

class all_beacons : public range_matrix_devices {
 public:
  range_device_info device_info(uint8_t, bool) override { return {.found = true, .active = true}; }
  float filter_distance(float d, uint8_t, uint8_t, int32_t) override { return d; }
  double now_days() override { return 100; }
};

class submap_devices_on_device_list_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    network_submaps_link() = &model;
    saved_map_data_ = device_links().map_data;
    device_links().map_data = &completion;
    main_submaps().clear(true);
    main_submaps().set_devices(&writes);
    main_submaps().height_edit_time = main_submaps().member_write_time = 0;
    masks_known();
    for (uint8_t a : {5, 6, 7}) confirmed(a, kBeaconType);
  }
  void TearDown() override {
    main_submaps().clear(true);
    main_submaps().set_devices(nullptr);
    device_links().map_data = saved_map_data_;
    network_test::TearDown();
  }
  tsubmap* add(int id, std::initializer_list<uint8_t> members) {
    tsubmap* s = main_submaps().add_submap(id, false);
    for (uint8_t m : members) {
      s->add_beacon(m);
      s->find_beacon(m)->height_read_pending = false;
    }
    return s;
  }
  // The frozen distances the modem was sent since a request count: (first, second, mm, flag, submap).
  std::vector<std::tuple<int, int, uint32_t, int, int>> frozen_writes(size_t since) const {
    std::vector<std::tuple<int, int, uint32_t, int, int>> out;
    for (const auto& rq : seen(kRegFrozen, since)) {
      if (rq.data.size() < 8) continue;
      out.emplace_back(rq.data[0], rq.data[1], tessaro::load_le<uint32_t>(rq.data.data() + 2), rq.data[6], rq.data[7]);
    }
    return out;
  }
  // The power commands a device took, in order.
  std::vector<uint8_t> power_codes(uint8_t address) {
    std::vector<uint8_t> out;
    for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(address))
      if (c.reg == tessaro::protocol::kRegSleep) out.push_back(c.code);
    return out;
  }
  // Distances between beacons 5, 6 and 7 in the table, both ways, each its own.
  void fill_table() {
    table.set_devices(&table_devices);
    table.sync_devices({{5}, {6}, {7}});
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (r != c) table.store_range(r, c, 2000.0 + 100 * r + 10 * c, false, true);
  }
  // Every ordered pair of the three beacons once, with the flag and submap given.
  void expect_each_pair_once(const std::vector<std::tuple<int, int, uint32_t, int, int>>& sent, int flag, int submap) {
    ASSERT_EQ(sent.size(), 6u);
    std::set<std::pair<int, int>> pairs;
    for (const auto& [a, b, mm, f, n] : sent) {
      pairs.emplace(a, b);
      EXPECT_EQ(f, flag);
      EXPECT_EQ(n, submap);
    }
    EXPECT_EQ(pairs.size(), 6u) << "every ordered pair once";
  }
  int journal_lines_starting(const std::string& start) const {
    return int(std::count_if(journal.begin(), journal.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
  }
  range_matrix table;
  all_beacons table_devices;
  submaps_for_devices model;
  frozen_completion completion;
  submap_devices_on_device_list writes{&list_of_test};
  map_data_link* saved_map_data_ = nullptr;
};

}  // namespace

TEST_F(submap_devices_on_device_list_test, an_edited_height_reaches_the_beacon_and_follows_it_into_its_other_submap) {
  tsubmap* first = add(1, {5, 6});
  tsubmap* second = add(2, {7, 5});
  first->settings.z_shift = 0.5f;
  second->settings.z_shift = 0.0f;
  tsubmap_member& edited = *first->find_beacon(5);
  edited.position.z = 1.25;
  edited.height_write_pending = true;
  main_submaps().height_edit_time = now_local_days();

  main_submaps().write_member_heights();
  drain();
  std::vector<uint8_t> block = sim.net.device(5)->get_register(kRegLocation);
  ASSERT_GE(block.size(), 26u);
  EXPECT_EQ(block[12], 1) << "the submap";
  EXPECT_EQ(tessaro::load_le<int32_t>(block.data() + 21), 1250) << "the height in millimetres";
  EXPECT_EQ(block[25], 0) << "height only: an awake beacon, no position";

  // The device confirmed it: the write is settled, read back, and the same beacon in
  // submap 2 takes the height in that submap's frame.
  EXPECT_FALSE(edited.height_write_pending);
  EXPECT_NEAR(edited.position.z, 1.25, 1e-9);
  const tsubmap_member& carried = *second->find_beacon(5);
  EXPECT_TRUE(carried.height_write_pending);
  EXPECT_NEAR(carried.position.z, 1.75, 1e-6);
  EXPECT_EQ(main_submaps().height_edit_time, 0);

  main_submaps().write_member_heights();
  drain();
  block = sim.net.device(5)->get_register(kRegLocation);
  EXPECT_EQ(block[12], 2);
  EXPECT_EQ(tessaro::load_le<int32_t>(block.data() + 21), 1750);
  EXPECT_FALSE(carried.height_write_pending);
  EXPECT_FALSE(main_submaps().height_writes_pending());
  EXPECT_FALSE(first->find_beacon(5)->height_write_pending) << "carried once, not back again";

  // Heights not known are read back, each submap's from the beacon's block of that submap.
  for (tsubmap* s : {first, second}) {
    s->find_beacon(5)->position.z = -9;
    s->find_beacon(5)->height_read_pending = true;
  }
  main_submaps().write_member_heights();
  drain();
  main_submaps().write_member_heights();  // one read per device at a time
  drain();
  EXPECT_NEAR(first->find_beacon(5)->position.z, 1.25, 1e-9);
  EXPECT_NEAR(second->find_beacon(5)->position.z, 1.75, 1e-9);
  EXPECT_EQ(second->find_beacon(5)->height_source, 1) << "read from the device";
  EXPECT_FALSE(second->find_beacon(5)->height_read_pending);

  // A beacon that does not answer keeps its height pending for the next tick.
  tsubmap_member& silent = *first->find_beacon(6);
  silent.position.z = 3.0;
  silent.height_write_pending = true;
  sim.net.inject(devsim::fault::silence, 100);
  main_submaps().write_member_heights();
  drain();
  sim.net.clear_faults();
  EXPECT_TRUE(silent.height_write_pending);
  main_submaps().write_member_heights();
  drain();
  EXPECT_FALSE(silent.height_write_pending);
  EXPECT_EQ(tessaro::load_le<int32_t>(sim.net.device(6)->get_register(kRegLocation).data() + 21), 3000);
}

TEST_F(submap_devices_on_device_list_test, a_frozen_submaps_distances_follow_its_write_one_request_at_a_time) {
  fill_table();
  tsubmap* s = add(3, {5, 6, 7});
  main_submaps().select_submap(s);
  s->snapshot_frozen_distances(table);
  s->set_frozen(true);

  const size_t before = sim.net.request_count();
  ASSERT_TRUE(write_submap_params(*d0, 0, false, 0));
  drain();
  EXPECT_EQ(frozen_writes(before).size(), 1u) << "the first distance goes with the submap's block";
  // The map window's 100 ms step sends the next one after each completed write.
  for (int step = 0; step < 10; ++step) {
    main_submaps().frozen_distance_step();
    drain();
  }
  const auto sent = frozen_writes(before);
  expect_each_pair_once(sent, 1, 3);
  // Each member's own distance to the other: the table's cell (member's row, other's column).
  for (const auto& [other, member, mm, flag, submap] : sent)
    EXPECT_NEAR(double(mm), table.distance_between(uint8_t(member), uint8_t(other)) * 1000, 0.5);

  // An unfrozen submap's write sends no distances.
  s->set_frozen(false);
  const size_t later = sim.net.request_count();
  ASSERT_TRUE(write_submap_params(*d0, 0, false, 0));
  drain();
  main_submaps().frozen_distance_step();
  drain();
  EXPECT_TRUE(frozen_writes(later).empty());
}

TEST_F(submap_devices_on_device_list_test, the_freeze_all_queue_loses_no_distance_to_the_polling_tick) {
  fill_table();
  tdistance_popup_class queue(table);
  device0_frozen_ranges writer(&list_of_test);
  queue.set_frozen_range_hook(&writer);
  completion.queue = &queue;

  const size_t before = sim.net.request_count();
  queue.freeze_all(nullptr);
  // The device list's periodic tick comes round before the first write ran.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.apply_next_frozen_range());
  drain();
  expect_each_pair_once(frozen_writes(before), 0, kNoSubmap);
  EXPECT_FALSE(queue.frozen_ranges_pending());
}

TEST_F(submap_devices_on_device_list_test, the_submap_menu_commands_reach_the_modem_and_the_beacons) {
  beacons_of_list beacons;
  beacons.list = &list;
  main_submaps().set_links(&beacons);
  struct unlink {
    ~unlink() { main_submaps().set_links(nullptr); }
  } restore;
  model.states = {{1, 0}, {2, 0}};
  tsubmap* first = add(1, {5, 6});
  add(2, {7});
  list.device(6)->sleeping = true;

  // "Use only this for tracking": the mask goes out with submap 2 not used.
  size_t before = sim.net.request_count();
  main_submaps().show_submap_menu(first);
  main_submaps().submap_menu_chosen(tsubmap_menu::track_single);
  drain();
  EXPECT_FALSE(first->not_used_for_tracking);
  EXPECT_TRUE(main_submaps().find_submap(2)->not_used_for_tracking);
  EXPECT_EQ(seen(0x5001, before).size(), 1u) << "the devices/submaps mask";

  // "Send submap to sleep" reaches the awake member only; "Wake submap" the sleeping ones.
  before = sim.net.request_count();
  main_submaps().show_submap_menu(first);
  main_submaps().submap_menu_chosen(tsubmap_menu::sleep);
  drain();
  EXPECT_EQ(power_codes(5), (std::vector<uint8_t>{0}));
  EXPECT_TRUE(power_codes(6).empty());
  EXPECT_TRUE(first->sleeping);
  EXPECT_EQ(seen(0x5001, before).size(), 1u);

  list.device(5)->sleeping = true;
  before = sim.net.request_count();
  EXPECT_TRUE(main_submaps().toggle_sleep(first));  // the double click on its tab
  drain();
  EXPECT_EQ(power_codes(5), (std::vector<uint8_t>{0, 2}));
  EXPECT_EQ(power_codes(6), (std::vector<uint8_t>{2}));
  EXPECT_FALSE(first->sleeping);

  // Self-calibration and delete go as submap commands; the add button asks for number 3.
  before = sim.net.request_count();
  main_submaps().show_submap_menu(first);
  main_submaps().submap_menu_chosen(tsubmap_menu::self_calibration);
  drain();
  main_submaps().submap_menu_chosen(tsubmap_menu::remove);
  drain();
  EXPECT_TRUE(main_submaps().send_add_submap());
  drain();
  EXPECT_EQ(journal_lines_starting("DEVICE-WRITE submap command: cpu=" + d0->mask_read_cpu + " cmd=5 submap=1"), 1);
  EXPECT_EQ(journal_lines_starting("DEVICE-WRITE submap command: cpu=" + d0->mask_read_cpu + " cmd=1 submap=1"), 1);
  EXPECT_EQ(journal_lines_starting("DEVICE-WRITE submap command: cpu=" + d0->mask_read_cpu + " cmd=0 submap=3"), 1);
  EXPECT_TRUE(first->calibration_message_pending);
}
