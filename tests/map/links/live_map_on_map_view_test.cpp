// The live data and the log player reaching the map through the map's own adapter: a live
// fix moves its device item unless the replay holds the map, the replay's beacons show at
// once, and without a view or a window nothing is touched.
#include "map/links/live_map_on_map_view.h"

#include <gtest/gtest.h>

#include <cstring>

#include <fstream>
#include <map>
#include <set>

#include "live/live_links.h"
#include "live/playback/log_player.h"
#include "live/playback/playback_fixture.h"
#include "live/playback/playback_links.h"
#include "live/log/loggers.h"
#include "live/stream/stream_processor.h"
#include "base/util/date_time.h"
#include "map/engine/bmp_buf.h"
#include "map/view/device_item.h"
#include "map/view/track_dots.h"
#include "tests/map/window/replay_map_fixture.h"

namespace vz {
namespace {

trobot_map_view* g_view = nullptr;
Tvodudoduz_graph_form* g_form = nullptr;
trobot_map_view* the_view() { return g_view; }
Tvodudoduz_graph_form* the_form() { return g_form; }

class live_map_on_map_view_test : public maptest::replay_map_test {
 protected:
  void SetUp() override {
    replay_map_test::SetUp();
    g_view = &view;
    g_form = form.get();
  }
  void TearDown() override {
    g_view = nullptr;
    g_form = nullptr;
    replay_map_test::TearDown();
  }
  static map_position_update fix(double x, double y) {
    map_position_update u;
    u.x = x;
    u.y = y;
    return u;
  }
  live_map_on_map_view live{&the_view, &the_form};
};

}  // namespace

TEST_F(live_map_on_map_view_test, live_fixes_move_their_item_unless_the_replay_holds_the_map) {
  ASSERT_TRUE(live.view_exists());
  ASSERT_TRUE(live.update_device_position(kRovik, fix(2, 3)));
  tdrawitem_ultrasound_beacon_calc* item = view.find_device_item(kRovik);
  ASSERT_NE(item, nullptr);
  EXPECT_FLOAT_EQ(float(item->map_position().x), 2);

  facts.player = true;
  clock.advance(0.1);
  EXPECT_FALSE(live.update_device_position(kRovik, fix(9, 9)));
  live.show_sample({.address = kRovik, .x = 4, .y = 5, .z = 0});
  EXPECT_FLOAT_EQ(float(item->map_position().x), 4) << "the replay's sample";
  facts.player = false;
  clock.advance(0.1);
  EXPECT_TRUE(live.update_device_position(kRovik, fix(6, 1)));
  EXPECT_FLOAT_EQ(float(item->map_position().x), 6);
}

TEST_F(live_map_on_map_view_test, a_replayed_beacon_shows_at_once_and_addresses_past_255_make_no_item) {
  live.place_beacon(40, 1.5f, -2, 0.5f);
  tdrawitem_ultrasound_beacon_calc* beacon = view.find_device_item(40);
  ASSERT_NE(beacon, nullptr);
  EXPECT_FALSE(beacon->no_fix_yet || beacon->position_hidden);
  EXPECT_FLOAT_EQ(float(beacon->map_position().y), -2);
  const size_t items = view.device_items.size();
  live.place_beacon(256, 1, 1, 0);
  live.place_beacon(-1, 1, 1, 0);
  EXPECT_EQ(view.device_items.size(), items);
}

// A modem's position report (address byte, then x, y, z in millimetres as signed 32-bit
// little-endian words) reaches the device's item, which moves there only when drawn next; a
// report while the replay holds the map makes no item, and a payload too short is dropped.
TEST_F(live_map_on_map_view_test, a_position_report_places_its_item_when_drawn_next) {
  live_map* saved = live_links().map;
  live_links().map = &live;
  auto report = [](uint8_t address, int32_t x, int32_t y, int32_t z, int n) {
    uint8_t p[13] = {address};
    std::memcpy(p + 1, &x, 4);
    std::memcpy(p + 5, &y, 4);
    std::memcpy(p + 9, &z, 4);
    apply_position_report(p, n);
  };
  tbmp_buf buf(300, 300);
  report(40, 1500, -2250, 250, 13);
  report(41, 1500, -2250, 250, 7);  // too short
  tdrawitem_ultrasound_beacon_calc* item = view.find_device_item(40);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(view.find_device_item(41), nullptr);
  EXPECT_TRUE(item->report_pending);
  EXPECT_FLOAT_EQ(float(item->map_position().x), 0) << "not before it is drawn";
  view.render_map_view(buf, 0);
  EXPECT_FALSE(item->report_pending);
  EXPECT_FLOAT_EQ(float(item->map_position().x), 1.5f);
  EXPECT_FLOAT_EQ(float(item->map_position().y), -2.25f);
  EXPECT_FLOAT_EQ(float(item->map_position().z), 0.25f);

  facts.player = true;
  report(42, 1000, 1000, 0, 13);
  EXPECT_EQ(view.find_device_item(42), nullptr);
  live_links().map = saved;
}

TEST_F(live_map_on_map_view_test, without_a_view_or_a_window_nothing_is_touched) {
  g_view = nullptr;
  g_form = nullptr;
  EXPECT_FALSE(live.view_exists());
  EXPECT_FALSE(live.update_device_position(kRovik, fix(1, 1)));
  live.place_beacon(40, 1, 1, 0);
  live.set_heading(kRovik, true, 90);
  live.place_tarnex_rovik(kRovik, 1, 1, 0, false);
  live.mark_repaint();
  live.show_notice("played", 3, 0);
  live.clear_map(true);
  EXPECT_EQ(view.find_device_item(40), nullptr);
  EXPECT_EQ(view.find_device_item(kRovik), nullptr);
}

// The player's fade reaches the window's back buffer: a dot in the played colour is shaded
// towards the background by the hits it gets in one frame, where without the fade it is
// drawn in its own colour.
TEST_F(live_map_on_map_view_test, the_players_fade_shades_the_played_dots_of_the_map) {
  const auto pure_blue_pixels = [&] {
    view.track_path(0)->clear();
    view.track_path(0)->add_dot(uint8_t(kRovik), {0, 0, 0}, 0xFF0000, 999, kDotNormal, -1, kDotAlwaysShown, 0.3f, 0, 0);
    const QImage image = maptest::map_picture(*form);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == 0x0000FF;
    return count;
  };
  live.set_fade(false, 100);
  ASSERT_GT(pure_blue_pixels(), 0) << "without the fade the dot is drawn blue";
  live.set_fade(true, 50);
  EXPECT_EQ(pure_blue_pixels(), 0) << "at 50 % a pixel needs many hits to reach the full colour";
  live.set_fade(false, 100);
  EXPECT_GT(pure_blue_pixels(), 0);
}

// A model run that draws puts the fixes (26), the reference (30) and the predictions (40 +
// mode) on the map's first track path, after emptying it: each dot in its device's marker
// colour, except the first dot of every new second after the first reference dot, which
// takes its stream's colour and the second as its label. An address the device list lacks
// gets no dot; the window keeps its picture only while the run draws.
TEST_F(live_map_on_map_view_test, an_extrapolation_run_draws_its_streams_on_the_map) {
  playback_map* saved = playback_links().map;
  playback_links().map = &live;
  for (const int32_t a : {26, 30}) {
    devices.states[a] = {};
    devices.states[a].active = devices.states[a].rovik = true;
    devices.states[a].marker_colour = a == 26 ? 0x123456 : 0x654321;
  }
  testsupport::temp_folder dir;
  const std::string log = dir.file("walk.csv");
  {
    std::ofstream out(log, std::ios::binary);
    for (int i = 0; i < 40; ++i) {
      out << playtest::rovik_line(playtest::stamp_at(i * 100), 26, i * 0.1, 1.0) << "\r\n";
      out << playtest::rovik_line(playtest::stamp_at(i * 100 + 50), 30, i * 0.1 + 0.05, 1.0) << "\r\n";
    }
  }
  view.track_path(0)->add_dot(uint8_t(kRovik), {9, 9, 0}, 0xFF0000, 999, kDotNormal, -1, kDotAlwaysShown, 0, 1, 0);
  playtest::test_player player(nullptr);
  ASSERT_TRUE(player.load_log_for_search(log, kLoadSilent));
  form->keep_picture = false;
  player.extrapolate_track(1, false, true, {1, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3});
  EXPECT_FALSE(form->keep_picture) << "left at the run's end";

  struct stream_dots {
    int count = 0;
    std::map<int32_t, color_t> labelled;  // second -> colour
    std::set<color_t> plain;
  };
  std::map<int, stream_dots> by_source;
  for (const track_dot* dot : view.track_path(0)->stamped_dots()) {
    stream_dots& s = by_source[dot->source];
    ++s.count;
    if (dot->label >= 0) s.labelled[dot->label] = dot->colour;
    else s.plain.insert(dot->colour);
  }
  EXPECT_EQ(by_source.count(kRovik), 0u) << "the path was emptied first";
  EXPECT_EQ(by_source.count(41), 0u) << "no device at the predictions' address";
  ASSERT_GE(by_source[26].count, 35);
  ASSERT_GE(by_source[30].count, 35);
  EXPECT_EQ(by_source[26].plain, (std::set<color_t>{0x123456}));
  EXPECT_EQ(by_source[30].plain, (std::set<color_t>{0x654321}));
  // The reference's first dot starts the clock: seconds 0 to 3 are marked once each.
  EXPECT_EQ(by_source[30].labelled, (std::map<int32_t, color_t>{{0, 0x000000}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(by_source[26].labelled.size(), 4u);
  for (const auto& [second, colour] : by_source[26].labelled) EXPECT_EQ(colour, 0x0000FFu) << second;

  devices.states[41] = devices.states[26];
  player.extrapolate_track(1, false, true, {1, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3});
  int predictions = 0;
  for (const track_dot* dot : view.track_path(0)->stamped_dots()) predictions += dot->source == 41;
  EXPECT_EQ(predictions, player.numbered_list(1).count());
  playback_links().map = saved;
}

tstream_process_main* g_processor = nullptr;
tstream_process_main* the_processor() { return g_processor; }

// The heading payload counts while the processor had it within the last 5 s.
TEST(map_heading_source_on_stream_processor,
     the_processors_imu_lock_record_is_the_heading_while_it_is_fresh) {
  tstream_process_main processor;
  map_heading_source_on_stream_processor heading(&the_processor);
  map_heading_payload out;
  EXPECT_FALSE(heading.heading_payload(out)) << "no processor";
  g_processor = &processor;
  EXPECT_FALSE(heading.heading_payload(out)) << "no payload yet";
  EXPECT_EQ(out.address, -1);

  const struct {
    double age_s;
    bool fresh;
  } rows[] = {{0, true}, {4.5, true}, {5.5, false}, {60, false}};
  for (const auto& r : rows) {
    processor.set_imu_lock(now_local_days() - r.age_s / 86400, 21, -40, {1, 2, 3});
    map_heading_payload got;
    ASSERT_EQ(heading.heading_payload(got), r.fresh) << r.age_s;
    if (!r.fresh) continue;
    EXPECT_EQ(got.address, 21);
    EXPECT_DOUBLE_EQ(got.heading_deg, -40);
    EXPECT_EQ(got.next_states, (std::array<uint8_t, 2>{2, 3})) << "the next two addresses' bits";
  }
  g_processor = nullptr;
}

}  // namespace vz
