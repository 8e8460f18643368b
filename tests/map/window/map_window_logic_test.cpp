/*
 * Checks the map window's decision rules without a window: each test builds a small value object
 * or calls a function with plain numbers, flags and texts, then compares the answer. Times are
 * passed in as arguments, so delays are tested without waiting. Stateful helpers such as the
 * slide, freeze, notice and hint objects depend on call order, and their tests walk one object
 * through a sequence. The stateless rules run from tables, where a failed row prints its name or
 * input and the remaining rows usually still run.
 */
#include "map/window/map_window_logic.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

// The interval is cut to whole milliseconds, so 1000 / 3 gives 333. A rate of 0 must not reach the
// division; it yields the one-second interval.
TEST(MapRefreshInterval, WholeMillisecondsOfTheRate) {
  struct {
    int rate, ms;
  } cases[] = {{1, 1000}, {3, 333}, {10, 100}, {100, 10}, {0, 1000}};
  for (auto c : cases) EXPECT_EQ(map_refresh_interval_ms(c.rate), c.ms) << c.rate;
}

// The position is the percentage slid away. It grows by 29 a step and is capped at 100, and the
// visible size is the rounded rest: at 29, 143 * 71 / 100 = 101.53 gives 102.
TEST(SidePanelSlide, HidesInFourStepsAndComesBack) {
  tshowhide_panel p;
  EXPECT_FALSE(p.step());  // shown and at rest
  // Despite its name, passing true starts hiding the panel: the position then runs to 100 and the
  // width to 0. The result tells whether the state changed, which is why the repeated call further
  // down returns false.
  ASSERT_TRUE(p.set_shown(true));
  // The resting values go in first because step() moves before the loop records anything.
  std::vector<int> positions{p.position()}, widths{p.visible_size(143)};
  while (p.step()) positions.push_back(p.position()), widths.push_back(p.visible_size(143));
  EXPECT_EQ(positions, (std::vector<int>{0, 29, 58, 87, 100}));
  EXPECT_EQ(widths, (std::vector<int>{143, 102, 60, 19, 0}));
  EXPECT_FALSE(p.set_shown(true));
  p.toggle();
  int steps = 0;
  while (p.step()) ++steps;
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(p.visible_size(143), 143);
}

// The switch shows all panels as soon as the left, right or bottom one is hidden; otherwise its
// next use hides them. As above, set_shown(true) hides.
TEST(SidePanelSlide, FullMapSwitchLooksAtLeftRightAndBottom) {
  side_panels s;
  EXPECT_FALSE(full_map_shows_all(s));
  s.top.set_shown(true);  // the top one alone does not count
  EXPECT_FALSE(full_map_shows_all(s));
  for (auto p : {side_panel::left, side_panel::right, side_panel::bottom}) {
    // A fresh set for each pass leaves one panel hidden at a time, so each of the three is proved
    // to be enough alone.
    side_panels one;
    one[p].set_shown(true);
    EXPECT_TRUE(full_map_shows_all(one));
  }
}

TEST(ScreenFreeze, DrawsOnceMoreThenStaysPut) {
  screen_freeze f;
  EXPECT_TRUE(f.on_repaint_request().invalidate);
  // The argument picks the zoomable kind of freeze, and the result is the new frozen state: true
  // here, false at the second toggle.
  ASSERT_TRUE(f.toggle(false));
  auto first = f.on_repaint_request();
  EXPECT_TRUE(first.invalidate);
  EXPECT_EQ(first.notice, "SCREEN IS FROZEN");
  // The request just granted still has to paint the picture with its notice. Reusing the old
  // picture now would leave the notice off the screen.
  EXPECT_FALSE(f.reuse_picture());
  for (int i = 0; i < 5; ++i) {
    auto r = f.on_repaint_request();
    EXPECT_FALSE(r.invalidate) << i;
    // The granted request was the first of the three with a notice, so i = 0 and 1 are the second
    // and third, and from i = 2 the text is empty.
    EXPECT_EQ(r.notice.empty(), i >= 2) << i;  // the notice on the first three requests only
  }
  EXPECT_TRUE(f.reuse_picture());
  EXPECT_FALSE(f.toggle(false));
  EXPECT_TRUE(f.on_repaint_request().invalidate);
  EXPECT_FALSE(f.reuse_picture());
}

// A zoomable freeze has to redraw on each request because the view may change scale, so the notice
// stays and the picture is not reused.
TEST(ScreenFreeze, ZoomableKeepsDrawingWithItsNotice) {
  screen_freeze f;
  f.toggle(true);
  for (int i = 0; i < 5; ++i) {
    auto r = f.on_repaint_request();
    EXPECT_TRUE(r.invalidate);
    EXPECT_EQ(r.notice, "SCREEN IS FROZEN (ZOOMABLE)");
  }
  EXPECT_FALSE(f.reuse_picture());
}

TEST(DelayedClick, SelectsAfterFiftyMillisecondsUnlessDoubleClicked) {
  delayed_click c;
  c.click(10.0);
  EXPECT_FALSE(c.due(10.030));
  // 45 ms after the click is still too early; the look at 60 ms is past the limit. A due click is
  // used up by the call that reports it, so one click cannot select twice.
  EXPECT_FALSE(c.due(10.045));
  EXPECT_TRUE(c.due(10.060));
  EXPECT_FALSE(c.due(10.090));  // once
  c.click(20.0);
  c.cancel();
  EXPECT_FALSE(c.due(20.100));
}

// The changed flag compares a new notice with the one before: equal arguments clear it, one
// different line sets it. Each count_down() takes half a second and returns true on the call that
// ends the notice.
TEST(MapNotice, ChangedFlagCountdownAndExtend) {
  map_notice n;
  n.show("a", "b", 1, 0xFF, 12);
  EXPECT_TRUE(n.changed);
  n.show("a", "b", 1, 0xFF, 12);
  EXPECT_FALSE(n.changed);
  n.show("a", "c", 1, 0xFF, 12);
  EXPECT_TRUE(n.changed);
  EXPECT_FALSE(n.count_down());
  // The new time replaces the remainder instead of adding to it: 3 s are 6 counts, five false and
  // the sixth true. Added to the one count left, it would have taken seven.
  n.extend(3);
  EXPECT_TRUE(n.has_seconds(2));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(n.count_down());  // 3 s from 0.5 s left
  EXPECT_TRUE(n.count_down());
  EXPECT_FALSE(n.showing());
  n.extend(3);  // a notice that is off stays off
  EXPECT_FALSE(n.showing());
}

// Lines indented by two blanks are table rows. They are joined into one line with bars, losing
// numbering such as "1)", and the current row, marked by an arrow, ">" or "(now)", gets brackets.
// Blank lines are dropped and at most three lines remain. Rows are gathered before the cut, so in
// the first case four input lines become three and the closing line survives.
TEST(HintText, TableRowsGatheredMarkedAndCut) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Channels\n  1) 12 <- current\n  2) 15\nClick to select", "Channels\r\n[12] | 15\r\nClick to select"},
      {"  > 7\n  8 (now)\n  9", "[7] | [8] | 9"},
      {"one\n\n \ntwo\nthree\nfour", "one\r\ntwo\r\nthree"},
      {"title\n  \nend", "title\r\nend"},  // two blanks only are no table row
  };
  for (auto c : cases) EXPECT_EQ(reformat_hint_text(c.in), c.out) << c.in;
}

TEST(HintService, WithdrawOnlyTheOwnHint) {
  map_hint_service h;
  h.show(true, "five", 5, 100.0);
  // Key 7 does not own the waiting hint, so this withdrawal must leave it alone. Otherwise leaving
  // one item could wipe the hint another has just requested.
  h.show(false, "", 7, 100.1);
  EXPECT_FALSE(h.tick(100.2));
  EXPECT_EQ(h.tick(100.31).value_or(""), "five");
  EXPECT_FALSE(h.tick(100.5));  // shown once
  h.show(true, "five", 5, 101.0);
  // The same key withdraws its own hint before the delay has passed, so nothing appears even a
  // full second later.
  h.show(false, "", 5, 101.1);
  EXPECT_FALSE(h.tick(102.0));
}

TEST(MapBackground, YzTintBlendsNineToOne) {
  // The colour word holds blue in its high byte, while the pixel holds it in the low one, hence
  // the conversion before blending.
  const pixel_t tint = color_to_dib(0xFF0000);  // the YZ view's blue
  const pixel_t c = map_background_color(kDefaultMapBackground, tint);
  // Blue ends at 0xE3 = 227 against 0xCA = 202 for red and green, a lead of 25, about a tenth of
  // the tint's 255. The top byte is masked off because it has a value of its own, checked next.
  EXPECT_EQ(c & 0xFFFFFF, 0xCACAE3u);
  EXPECT_EQ(c >> 24, 0x1Au);
  // A tint of 0 means no tint: the background comes back unchanged, not darkened by a tenth of
  // black.
  EXPECT_EQ(map_background_color(kDefaultMapBackground, 0), kDefaultMapBackground);
}

// Growing by 100 pixels each way moves the offset by -50 in x and +50 in y, which keeps the same
// map point in the middle. The signs differ because the two offsets run in opposite senses.
TEST(ResizeShift, HalfTheChangeAboveFiftyPixels) {
  auto s = resize_offset_shift(800, 600, 900, 700);
  ASSERT_TRUE(s);
  EXPECT_DOUBLE_EQ(s->dx, -50);
  EXPECT_DOUBLE_EQ(s->dy, 50);
  // No shift comes from an old size that is too small, from an unchanged size, or from a new width
  // of exactly 50: the size must exceed the limit.
  EXPECT_FALSE(resize_offset_shift(40, 40, 800, 600));
  EXPECT_FALSE(resize_offset_shift(800, 600, 800, 600));
  EXPECT_FALSE(resize_offset_shift(800, 600, 50, 700));
}

TEST(DeviceStateLabel, IntermediateFirmwareKeepsTheMapHidden) {
  reference_device d{.exists = true, .active = true};
  EXPECT_FALSE(device_state_label(d));
  d.intermediate_firmware = true;  // no bootloader flag
  ASSERT_TRUE(device_state_label(d));
  EXPECT_NE(device_state_label(d)->find("INTERMEDIATE"), std::string::npos);
  // Assigning a whole new value also clears the intermediate flag set above, so the bootloader
  // text is tested alone.
  d = {.exists = true, .active = true, .bootloader = true};
  EXPECT_EQ(device_state_label(d).value_or(""), "Bootloader. Use \"Firmware\" menu.");
  // The bootloader flag is still set here; an inactive device gets no label whatever its other
  // flags say.
  d.active = false;
  EXPECT_FALSE(device_state_label(d));
}

// Two separate reasons count as lost. A closed main port does so even without a device or under a
// floor plan. A stale link does so for an awake device with no floor plan, except for a stationary
// beacon streaming positions while a bench is shown. Being busy silences both.
TEST(ReferenceLinkLost, StaleAwakeUnitsWithoutFloorPlanBeaconsInTheStreamAndAClosedPort) {
  const reference_device stale{.exists = true, .active = true, .link_stale = true, .main_port_open = true};
  reference_device streaming_beacon = stale;
  streaming_beacon.stationary_beacon = streaming_beacon.stream_positions = true;
  reference_device quiet_beacon = stale;
  quiet_beacon.stationary_beacon = true;  // no positions in the stream yet
  // Streaming but not stationary: the exception for streaming beacons must not cover it.
  reference_device streaming_rovik = stale;
  streaming_rovik.stream_positions = true;
  reference_device asleep = stale;
  asleep.sleeping = true;
  reference_device fresh = stale;
  fresh.link_stale = false;
  // Built from the fresh device, so the closed port is the sole reason left for a lost link.
  reference_device port_closed = fresh;
  port_closed.main_port_open = false;
  reference_device nothing_port_closed{};
  struct {
    const char* name;
    reference_device device;
    bool floorplan, benches_hidden, busy;
    bool lost;
  } cases[] = {
      {"stale", stale, false, true, false, true},
      {"stale, a bench shown", stale, false, false, false, true},
      {"stale under a floor plan", stale, true, true, false, false},
      {"stale while busy", stale, false, true, true, false},
      {"asleep", asleep, false, true, false, false},
      {"fresh", fresh, false, true, false, false},
      {"streaming beacon, benches hidden", streaming_beacon, false, true, false, true},
      {"streaming beacon, a bench shown", streaming_beacon, false, false, false, false},
      {"beacon not in the stream, a bench shown", quiet_beacon, false, false, false, true},
      {"streaming mobile beacon, a bench shown", streaming_rovik, false, false, false, true},
      {"fresh, main port closed", port_closed, false, true, false, true},
      {"port closed under a floor plan", port_closed, true, false, false, true},
      {"port closed while busy", port_closed, false, true, true, false},
      {"no device, port closed", nothing_port_closed, false, true, false, true},
      {"no device, port open", reference_device{.main_port_open = true}, false, true, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reference_link_lost(c.device, c.floorplan, c.benches_hidden, c.busy), c.lost) << c.name;
}

TEST(RobotsSleepingList, LooksAtTheRobotsOwnAddress) {
  // Robot 0 sleeps at address 7; the device at address 0 (the modem) is awake.
  std::vector<robot_sleep_facts> robots{
      {.record_active = true, .record_sleeping = true, .address = 7, .device_exists = true, .device_sleeping = true},
      {.record_active = true, .record_sleeping = true, .address = 9, .device_exists = true, .device_sleeping = false},
      {.record_active = true, .record_sleeping = false, .address = 10, .device_exists = true, .device_sleeping = true},
      {.record_active = true, .record_sleeping = true, .address = 12, .device_exists = true, .device_sleeping = true},
  };
  // Robot i sets bit i + 1, whatever its address, and needs both its record and its device asleep.
  // Robot 1 fails on the device and robot 2 on the record.
  const auto bits = robots_sleeping_bits(robots);
  EXPECT_EQ(bits[0], 0b00010010);  // bits 1 (robot 0) and 4 (robot 3)
  for (size_t i = 1; i < bits.size(); ++i) EXPECT_EQ(bits[i], 0);
}

// Blanks around the number are dropped and anything else that is not a whole number gives -1.
// Range is the caller's matter: 1000 passes here although the dots timeout cell refuses it.
TEST(CellValue, WholeNumbersOnly) {
  struct {
    const char* text;
    int value;
  } cases[] = {{"25", 25}, {" 25 ", 25}, {"", -1}, {"abc", -1}, {"12x", -1}, {"0", 0}, {"1000", 1000}};
  for (auto c : cases) EXPECT_EQ(parse_cell_value(c.text), c.value) << c.text;
}

TEST(RequestCounters, StatusText) {
  EXPECT_EQ(request_counters_text(0, 0), "0 total, 0 failed (0%)");
  // 3 of 200 is 1.5 %, rounded to 2. With no requests at all, the share is given as 0 instead of
  // dividing by zero.
  EXPECT_EQ(request_counters_text(200, 3), "200 total, 3 failed (2%)");
  EXPECT_EQ(request_counters_text(3, 1), "3 total, 1 failed (33%)");
}

// The wait runs from the look that first sees a new text. In the second case "500" appears at 2 s,
// so 4.9 is too early and 5.1 applies it. Text equal to the starting one counts as untouched,
// unless forced.
TEST(TypedValueCommit, AppliedOnLeavingOrThreeSecondsAfterTheLastKeystroke) {
  using V = typed_value_commit::verdict;
  // One box followed from t = 0 with the text "5"; each step is a look of the 100 ms tick.
  struct step {
    double at;
    const char* text;
    bool focus, force;
    // apply_and_move is expected when the box still has the focus, plain apply when the focus has
    // already left.
    V verdict;
  };
  struct {
    const char* name;
    std::vector<step> steps;
  } cases[] = {
      {"untouched text is never applied while focused", {{1, "5", true, false, V::none}, {9, "5", true, false, V::none}}},
      {"quiet 3 s after the last change",
       {{1, "50", true, false, V::none}, {2, "500", true, false, V::none}, {4.9, "500", true, false, V::none},
        {5.1, "500", true, false, V::apply_and_move}, {6, "500", true, false, V::none}}},
      {"typed back to the first text stays", {{1, "7", true, false, V::none}, {2, "5", true, false, V::none},
                                              {6, "5", true, false, V::none}}},
      {"leaving the box applies at once", {{0.5, "9", false, false, V::apply}, {0.6, "9", false, false, V::none}}},
      {"force applies and moves on", {{0.5, "5", true, true, V::apply_and_move}}},
  };
  for (const auto& c : cases) {
    typed_value_commit t;
    EXPECT_EQ(t.check("5", true, false, 0), V::none) << c.name;  // nothing followed yet
    t.track(1, "5", 0);
    for (const step& s : c.steps) EXPECT_EQ(t.check(s.text, s.focus, s.force, s.at), s.verdict) << c.name << " @" << s.at;
  }
}

// The turn is in hundredths of a degree, so 100 is one degree. The sign of the delta sets the
// direction, and 0 falls on the negative side.
TEST(SubmapWheelTurn, OneDegreeOrATenthWithShift) {
  struct {
    int delta;
    bool shift;
    int32_t turn;
  } cases[] = {{120, false, 100}, {-120, false, -100}, {120, true, 10}, {-120, true, -10}, {0, false, -100}};
  for (auto c : cases) EXPECT_EQ(submap_wheel_turn(c.delta, c.shift), c.turn) << c.delta << c.shift;
}

// The index is a choice in a list, not a rate, and the tolerance is a percentage. For 2.0 Hz and
// 10 % the margin is 0.2: 2.1 passes, 2.3 and 1.79 are reported. An empty text means nothing to
// report, also for an unknown choice or rate.
TEST(LocationRateCheck, MessageOnlyBeyondTheTolerance) {
  struct {
    int index;
    double actual;
    int tolerance;
    const char* text;
  } cases[] = {
      {2, 2.1, 10, ""},
      {2, 2.3, 10,
       "Location update rate: requested 2.0 Hz, actual 2.3 Hz - rounded to the fusion cycle (see Help)"},
      {2, 1.79, 10, "Location update rate: requested 2.0 Hz, actual 1.8 Hz - rounded to the fusion cycle (see Help)"},
      {0, 0.5, 0, ""},
      {7, 12.0, 10, ""},
      {7, 11.9, 10, "Location update rate 16+: as fast as content allows, actual 11.9 Hz"},
      {8, 3, 10, ""},   // an unknown choice
      {-1, 3, 10, ""},  // no choice read yet
      {2, 0, 10, ""},   // no actual rate known
  };
  for (auto c : cases) EXPECT_EQ(location_rate_text(c.index, c.actual, c.tolerance), c.text) << c.index << " " << c.actual;
}

// Difference and alarm are in milliseconds, the text in seconds. The size must exceed the alarm,
// so 500 is silent and 501 is not; the sign is kept. An alarm of 0 switches the check off.
TEST(ClockMismatchCheck, SignedSecondsBeyondTheAlarm) {
  struct {
    double d;
    int alarm;
    const char* text;
  } cases[] = {
      {500, 500, ""},
      {501, 500, "Clock mismatch: rovik frames vs modem fixes +0.50 s - curves and player invalid"},
      {-1234, 500, "Clock mismatch: rovik frames vs modem fixes -1.23 s - curves and player invalid"},
      {99999, 0, ""},  // the check is off
  };
  for (auto c : cases) EXPECT_EQ(clock_mismatch_text(c.d, c.alarm), c.text) << c.d;
}

// A unit that is neither mobile nor stationary gets no hint even when awake. The level is rounded,
// not cut: -88.6 reads -89.
TEST(DeviceHoverHint, AwakeBeaconsOnly) {
  struct hint_case {
    device_hint_facts facts;
    std::string text;
  };
  const hint_case cases[] = {
      {{.known = true, .awake = true, .mobile = true, .address = 7, .voltage = 4.004, .rssi = -60},
       "Mobile beacon n7, Voltage= 4.00 V, RSSI= -60 dBm. Click to select"},
      {{.known = true, .awake = true, .stationary = true, .address = 120, .voltage = 3.3, .rssi = -88.6},
       "Stationary beacon n120, Voltage= 3.30 V, RSSI= -89 dBm. Click to select"},
      {{.known = true, .awake = false, .stationary = true, .address = 5}, ""},
      {{.known = true, .awake = true, .address = 0}, ""},  // the modem
      {{}, ""},
  };
  for (const hint_case& c : cases) EXPECT_EQ(device_hover_hint(c.facts), c.text) << c.facts.address;
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

TEST(TestUnitChoice, SelectedOfTheKindElseFirstAwakeInOrder) {
  const test_unit modem{.address = 0, .awake = true, .type_code = 24};
  const test_unit asleep_lumetor{.address = 2, .awake = false, .type_code = 42};
  const test_unit lumetor{.address = 4, .awake = true, .type_code = 43};
  const test_unit lumetor_coded{.address = 3, .awake = true, .type_code = 56, .hardware_code = 0x40};
  const test_unit gravik{.address = 7, .awake = true, .type_code = 44};
  const test_unit gravik_rx{.address = 8, .awake = true, .type_code = 59, .receiver_only = true};
  // Shares address 2 with the sleeping lumetor, so the robot flag must tell them apart.
  const test_unit robot{.address = 2, .robot = true, .awake = true, .type_code = 100};
  // Order matters: the sleeping and the coded lumetor stand before the plain one, so picking the
  // first of the kind without those checks would give the wrong address.
  const std::vector<test_unit> units{modem, asleep_lumetor, lumetor_coded, lumetor, gravik, gravik_rx, robot};
  struct {
    const char* name;
    test_unit_kind kind;
    std::optional<test_unit> selected;
    std::vector<test_unit> units;
    std::optional<int32_t> address;
    bool robot;
  } cases[] = {
      {"the first awake modem", test_unit_kind::modem, std::nullopt, units, 0, false},
      {"a lumetor with a code byte is skipped, a sleeping one too", test_unit_kind::lumetor, std::nullopt, units, 4,
       false},
      {"the selected lumetor, asleep or not", test_unit_kind::lumetor, asleep_lumetor, units, 2, false},
      {"a selected unit of another kind does not count", test_unit_kind::lumetor, gravik, units, 4, false},
      {"gravik lumetor: not receiver-only", test_unit_kind::gravik_lumetor, std::nullopt, units, 7, false},
      {"gravik RX: receiver-only", test_unit_kind::gravik_rx, std::nullopt, units, 8, false},
      {"a robot record, never a device of that address", test_unit_kind::robot, std::nullopt, units, 2, true},
      {"no robot awake", test_unit_kind::robot, std::nullopt, {modem, test_unit{.address = 1, .robot = true}},
       std::nullopt, false},
      {"nothing known", test_unit_kind::modem, std::nullopt, {}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const std::optional<test_unit> got = choose_test_unit(c.kind, c.selected, c.units);
    // A fatal check, because the lines below read both optionals; going on with just one of them
    // filled would read an empty one.
    ASSERT_EQ(got.has_value(), c.address.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->address, *c.address) << c.name;
    EXPECT_EQ(got->robot, c.robot) << c.name;
  }
  // The leading blank is part of this text, while the modem's has none; both are compared exactly.
  EXPECT_STREQ(test_unit_missing_text(test_unit_kind::gravik_rx), " Gravik RX for test not found");
  EXPECT_STREQ(test_unit_missing_text(test_unit_kind::modem), "Modem for test not found");
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// Addresses up to 255 are each granted once. 256 and -1 are refused, and a reset makes a used
// address available again.
TEST(AccumulatedLogDownloads, OncePerAddressUntilAReset) {
  accumulated_log_downloads d;
  EXPECT_TRUE(d.take(7));
  EXPECT_FALSE(d.take(7));
  EXPECT_TRUE(d.take(255));
  EXPECT_FALSE(d.take(256));
  EXPECT_FALSE(d.take(-1));
  d.request_reset();
  EXPECT_TRUE(d.take(7));
  EXPECT_FALSE(d.take(7));
}

}  // namespace
}  // namespace vz
