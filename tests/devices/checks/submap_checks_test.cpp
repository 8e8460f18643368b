// The submap part of the system check: the 2D fallback, the same-frequency pairs of IA
// submaps and the list of submaps not frozen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/checks/check_fixture.h"
#include "devices/params/number_rows.h"

using namespace vz;

namespace {

// Each test fills the fixture's device list and map, runs one step of the check or the whole run,
// and reads back a problem list or the panel texts. The last test needs no check and calls
// select_submap_of_device on the map directly. The list, map and window outlive the rows of a
// table, so each loop sets up or takes away whatever would carry over into its next row.
class submap_checks_test : public testsupport::check_test {
 protected:
  check_submap submap(int number, std::vector<int> members) {
    check_submap s;
    s.number = number;
    for (int a : members) s.members.push_back({a, 1.0, true});
    return s;
  }
};

TEST_F(submap_checks_test, tracking_falls_back_to_2d_when_exactly_two_members_are_awake) {
  struct row {
    std::vector<int> members;
    std::vector<int> asleep;
    bool listed;
  };
  // What counts is two awake out of more: {1, 2, 3} with 3 asleep is listed, while {1, 2} with
  // nobody asleep also has two awake and is not.
  const row rows[] = {{{1, 2, 3}, {3}, true}, {{1, 2, 3, 4}, {3, 4}, true}, {{1, 2}, {}, false}, {{1, 2, 3}, {}, false}};
  for (const row& r : rows) {
    // Wakes all four again, since the row before may have put 3 and 4 to sleep and the last row
    // needs 3 awake.
    for (int a = 1; a <= 4; ++a) device(a, kBeacon).sleeping = false;
    for (int a : r.asleep) list.device(a)->sleeping = true;
    map.list = {submap(1, r.members)};
    tsystem_check check(list, links());
    check.submap_scan();
    EXPECT_EQ(!check.list(problem::tracking_2d).empty(), r.listed) << r.members.size();
  }
}

TEST_F(submap_checks_test, same_frequency_pairs_follow_the_first_reference) {
  struct fake_env : check_environment_stand_in {
    bool test_database_exists_hidden() override { return true; }
  } env;
  struct row {
    std::vector<int32_t> hz;
    std::string listed;  // "" none
  };
  // A difference of 2000 is listed and one of 3000 is not, so the limit lies between them. In the
  // third row n3 and n4 are only 1000 apart and still stay out of the text.
  const row rows[] = {
      {{31000, 33000}, "n1, n2"},
      {{31000, 34000}, ""},
      {{30000, 31000, 40000, 41000}, "n1, n2"},  // the reference 31000 leaves 40000/41000 out
  };
  for (const row& r : rows) {
    window.left().rebuild();
    trobot_vodudoduz_parameters& d0 = device(0, kModem);
    d0.ia_flag = true;
    std::vector<int> members;
    for (size_t i = 0; i < r.hz.size(); ++i) {
      // Beacon addresses start at 1 because 0 is the modem, so the first frequency belongs to n1.
      device(int(i) + 1, kBeacon).rows.ultrasonic_frequency->set_value(r.hz[i]);
      members.push_back(int(i) + 1);
    }
    map.list = {submap(7, members)};
    check_links l = links();
    // The links hold only the address of env, which therefore stands outside the loop and outlives
    // each check.
    l.environment = &env;
    tsystem_check check(list, l);
    check.same_frequency_check();
    const auto texts = left_texts();
    if (r.listed.empty()) {
      EXPECT_TRUE(texts.empty()) << r.hz.size();
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0], "Same ultrasonic frequency in submap 7 beacons: " + r.listed +
                              " - use beacons with different frequencies in IA submaps");
    }
    // Without this the first row's message would still be in the left list when the second row
    // expects it empty.
    window.left().remove(message_slot(1, 7));
  }
}

TEST_F(submap_checks_test, submaps_not_frozen_with_a_rovik_active) {
  device(0, kModem);
  device(9, kRovik);
  map.list = {submap(1, {}), submap(2, {})};
  tsystem_check check(list, links());
  check.run();
  check.run();  // posted: shown by the next rebuild
  const auto texts = right_texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Submaps not frozen: 1,2"), texts.end());
}

}  // namespace

// A selected device brings the submaps along: the selected submap stays while it holds the
// device, else the first submap holding it is selected; a device in no submap changes
// nothing.
TEST_F(submap_checks_test, the_selected_device_selects_a_submap_that_holds_it) {
  struct select_case {
    const char* name;
    int address;
    int32_t selected_before, selected_after;
  };
  // Submap 2 comes before submap 3 in the list and both hold device 5, so the first case shows
  // that a fitting selection wins over list order.
  const select_case cases[] = {
      {"the selected submap holds it", 5, 3, 3},
      {"another selection: the first holding it", 5, 7, 2},
      {"nothing selected", 5, -1, 2},
      {"in no submap", 9, 7, 7},
  };
  map.list = {submap(1, {3, 4}), submap(2, {5, 6}), submap(3, {5, 7}), submap(7, {8})};
  for (const select_case& c : cases) {
    SCOPED_TRACE(c.name);
    map.selected = c.selected_before;
    select_submap_of_device(map, device(c.address, kBeacon));
    EXPECT_EQ(map.selected, c.selected_after);
  }
}
