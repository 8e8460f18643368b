/*
 * Tests the rules behind the small map-side windows and the zone list as plain objects and
 * functions, with no window or timer. Time and input are passed in as calls, so a countdown moves
 * by tick() and a button by its reports, and the order of the calls is what is tested. The beacon
 * list and the zone list keep state between calls, and later checks build on earlier ones. The
 * zone list acts through solid_map_links, which a recording fake replaces, so the order of its
 * side effects can be compared.
 */
#include "map/window/map_side_rules.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

// The countdown runs only after the pointer has left. Coming back after four of the five ticks
// cancels it, and the next leave counts a full five instead of the one that was left.
TEST(RobotPopup, ClosesFiveTicksAfterThePointerLeftUnlessItComesBack) {
  popup_close_countdown c;
  c.start();
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(c.tick());  // the pointer never came: stays
  c.pointer_left();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(c.tick()) << i;
  c.pointer_entered();
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(c.tick());
  c.pointer_left();
  // The loop ends on the tick that returns true without counting it, hence the + 1: four false
  // ticks and the closing one.
  int ticks = 0;
  while (!c.tick()) ++ticks;
  EXPECT_EQ(ticks + 1, 5);
  // The closing tick is reported once, and then the countdown rests.
  EXPECT_FALSE(c.tick());
}

TEST(Obstacles, SizeInCentimetresGivesTheRadiusAndTheListLine) {
  // The size is taken as it stands, 35 / 100, and is not halved.
  EXPECT_DOUBLE_EQ(obstacle_radius(35), 0.35);
  EXPECT_EQ(obstacle_line(1.5, 2.0, obstacle_radius(35)), "X= 1.50; Y= 2.00; R= 0.35");
  // The 100 here is already a radius in metres, so the line shows it undivided.
  EXPECT_EQ(obstacle_line(-1.234, 10, 100), "X= -1.23; Y= 10.00; R= 100.00");
}

// The button acts when a true report follows a false one. In this sequence that is at index 1 and
// again at index 5, after the release at index 4.
TEST(RovikButton1, HeldOverSeveralReportsActsOnce) {
  rovik_button1_edge b;
  const bool reports[] = {false, true, true, true, false, true};
  const bool acts[] = {false, true, false, false, false, true};
  for (size_t i = 0; i < std::size(reports); ++i) EXPECT_EQ(b.report(reports[i]), acts[i]) << i;
}

TEST(BeaconsAutodetect, RunsOnlyForAnActiveResilientModemOtherThanHw27) {
  // The one false value is the hardware 2.7 flag, which must be unset; the others must be set.
  const beacons_autodetect_facts good{true, true, true, true, false, true};
  EXPECT_TRUE(beacons_autodetect_tick(good, 0).running);
  // The second argument decides when a search goes out: at 0 it is sent, at 1 detection runs on
  // without sending.
  EXPECT_TRUE(beacons_autodetect_tick(good, 0).send_search);
  EXPECT_FALSE(beacons_autodetect_tick(good, 1).send_search);
  EXPECT_TRUE(beacons_autodetect_tick(good, 1).running);
  struct {
    const char* name;
    // A pointer to member lets each row change one fact of the good set, which proves that this
    // fact alone stops both the running state and the search.
    bool beacons_autodetect_facts::*field;
    bool value;
  } off[] = {{"profile", &beacons_autodetect_facts::profile_allows, false},
             {"setting", &beacons_autodetect_facts::setting_on, false},
             {"inactive", &beacons_autodetect_facts::modem_active, false},
             {"no modem", &beacons_autodetect_facts::is_modem, false},
             {"hw 2.7", &beacons_autodetect_facts::is_modem_hw27, true},
             {"no resiliency", &beacons_autodetect_facts::resiliency_mode, false}};
  for (auto c : off) {
    beacons_autodetect_facts f = good;
    f.*c.field = c.value;
    const beacons_autodetect_step s = beacons_autodetect_tick(f, 0);
    EXPECT_FALSE(s.running) << c.name;
    EXPECT_FALSE(s.send_search) << c.name;
  }
}

TEST(ForcedBeaconSearch, OneLinePerBeaconWithTheNewerRssiSortedByAddress) {
  beacon_search_list list;
  EXPECT_TRUE(list.add(5, -60, false));
  EXPECT_TRUE(list.add(12, -70, false));
  EXPECT_TRUE(list.add(7, -80, false));
  // The index refers to the list sorted by address, 5, 7, 12, so 1 is beacon 7 although it was
  // added last.
  list.set_selected(1, false);
  EXPECT_FALSE(list.add(7, -55, true));  // found again: the newer RSSI, still unticked
  list.set_selected(9, true);             // out of range: ignored
  ASSERT_EQ(list.beacons().size(), 3u);
  std::vector<std::string> lines;
  for (const found_beacon& b : list.beacons()) lines.push_back(beacon_search_list::line(b));
  EXPECT_EQ(lines, (std::vector<std::string>{"Beacon n005   RSSI:-60 dBm",
                                             "Beacon n007   RSSI:-55 dBm  Already connected",
                                             "Beacon n012   RSSI:-70 dBm"}));
  // The update replaced the RSSI and the connected mark but kept the user's tick.
  EXPECT_FALSE(list.beacons()[1].selected);
  EXPECT_TRUE(list.beacons()[0].selected);
}

// Logs the calls in order, because a press has to select the zone before it opens the menu.
class recording_links : public solid_map_links {
 public:
  bool devices = true, modem = true;
  std::vector<std::string> calls;
  bool devices_exist() override { return devices; }
  bool modem_present() override { return modem; }
  void add_service_zone() override { calls.push_back("add"); }
  void select_zone(int32_t i) override { calls.push_back("select " + std::to_string(i)); }
  void clear_device_selection() override { calls.push_back("no device"); }
  void open_zone_menu() override { calls.push_back("menu"); }
  void redraw() override { calls.push_back("redraw"); }
};

TEST(ZoneList, CapacityAndPageCount) {
  struct {
    int left;
    bool window;
    // Without the window flag the same 260 pixels hold 5 instead of 2. The result stays between 1
    // and 100 however small or large the space is.
    int capacity;
  } caps[] = {{260, true, 2}, {10, true, 1}, {176, true, 1}, {260, false, 5}, {100000, true, 100}};
  for (auto c : caps) EXPECT_EQ(tsolid_map::capacity(c.left, c.window), c.capacity) << c.left;
  struct {
    int items, capacity, pages;
  } pages[] = {{9, 5, 2}, {10, 5, 3}, {0, 5, 1}, {4, 5, 1}};
  for (auto c : pages) EXPECT_EQ(tsolid_map::page_count(c.items, c.capacity), c.pages) << c.items;
}

TEST(ZoneList, PressesOnTheAddButtonAndOnItems) {
  recording_links links;
  tsolid_map m(links);
  // The numbers are left, right, top, bottom, and a point on an edge is outside.
  m.add_button = {100, 180, 10, 34};
  m.add_item(4).rect = {10, 90, 10, 34};
  m.add_item(6).rect = {10, 90, 10, 34};  // behind the first: never reached

  EXPECT_TRUE(m.mouse_down(120, 20, 1));  // a right press on add is taken but adds nothing
  EXPECT_TRUE(links.calls.empty());
  EXPECT_TRUE(m.mouse_down(120, 20, 0));
  EXPECT_EQ(links.calls, std::vector<std::string>{"add"});
  links.calls.clear();
  EXPECT_FALSE(m.mouse_down(100, 20, 0));  // on the edge: not inside
  EXPECT_TRUE(m.mouse_down(50, 20, 0));
  EXPECT_EQ(links.calls, (std::vector<std::string>{"select 4", "no device"}));
  EXPECT_EQ(m.selected, 4);
  links.calls.clear();
  EXPECT_TRUE(m.mouse_down(50, 20, 1));
  EXPECT_EQ(links.calls, (std::vector<std::string>{"select 4", "no device", "menu", "redraw"}));
  // menu_item is the position in the list, 0, while selected holds the zone's own index, 4.
  EXPECT_EQ(m.menu_item, 0);

  // Without a modem the press is refused before anything is selected.
  links.modem = false;
  links.calls.clear();
  EXPECT_FALSE(m.mouse_down(50, 20, 0));
  EXPECT_TRUE(links.calls.empty());
}

TEST(ZoneList, ScrollingKeepsTheFirstIndexAtZeroOrAbove) {
  recording_links links;
  tsolid_map m(links);
  for (int i = 0; i < 12; ++i) m.add_item(i);
  // Capacity 1 with the Map button: every page holds what fits; forward then back.
  m.first = 0, m.last = 3;
  m.scroll(1, 1, false);
  EXPECT_EQ(m.first, 1);
  EXPECT_EQ(m.last, 4);
  m.scroll(100, 1, false);
  EXPECT_EQ(m.last, 11);
  EXPECT_EQ(m.first, 11);
  m.scroll(-2, 5, false);  // back from the end
  // Paging back from first 11 with capacity 5 fits first - 9 and first - 1, that is 2 to 10. From
  // first 3 it would be -6 to 2, and adding 6 to both gives the 0 to 8 expected below.
  EXPECT_EQ(m.first, 2);
  EXPECT_EQ(m.last, 10);
  m.first = 3, m.last = 5;
  m.scroll(-2, 5, false);  // would start before 0: shifted to 0 together with last
  EXPECT_EQ(m.first, 0);
  EXPECT_EQ(m.last, 8);
  m.first = 2, m.last = 40;  // indexes beyond the items are cut to the last item
  m.scroll(7, 5, false);     // an unknown kind changes nothing else
  EXPECT_EQ(m.first, 2);
  EXPECT_EQ(m.last, 11);
  links.calls.clear();
  m.first = 0, m.last = 3;
  m.scroll(-1, 5, false);  // at the start: nothing
  EXPECT_TRUE(links.calls.empty());
}

}  // namespace
}  // namespace vz
