// The map window as the device code, the periodic checks and the main window ask it: before
// the window exists the checks keep their own lists and the device code's messages and
// questions go nowhere; once it exists they reach its lists; a robot-mode modem keeps only
// the top panel; the screen is unfrozen only when frozen; a hidden device item loses its
// dots; the main window's panel numbers name the right sides.
#include "map/window/map_window_answers.h"

#include <gtest/gtest.h>

#include <tuple>

#include "live/curves/track_curves.h"
#include "live/trackers/fix_buffers.h"
#include "map/editors/map_editors.h"
#include "map/layers/setup_items.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/view/track_visibility.h"
#include "map/window/map_window.h"
#include "looked_up_window.h"
#include "support/fix_batch_packet.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

using maptest::form_of_test;
using maptest::view_of_test;
trobots_list* no_list() { return nullptr; }

std::vector<std::string> texts(const tmessages_list& list) {
  std::vector<std::string> out;
  for (const tmessages_list_item* m : list.visible()) out.push_back(m->text);
  return out;
}

bool has(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

class map_window_answers_test : public ::testing::Test {
 protected:
  void make_window() {
    form = maptest::looked_up_window(view);
  }
  void TearDown() override {
    maptest::drop_looked_up_window(form);
  }
  trobot_map_view view;
  std::unique_ptr<Tvodudoduz_graph_form> form;
  map_view_link_on_map_window devices{&form_of_test, &view_of_test};
  check_window_on_map_window checks{&form_of_test};
  map_window_view_on_map_window main{&form_of_test, &view_of_test, &no_list};
};

TEST_F(map_window_answers_test, messages_wait_in_the_checks_lists_until_the_window_exists) {
  tmessages_list_item early(7, 0, false);
  checks.left().put_message(&early, "before the window", 5, 0);
  EXPECT_TRUE(has(texts(checks.left()), "before the window"));
  devices.left_panel_message("lost", 5, 0);  // nowhere to go: no crash, nothing kept
  EXPECT_FALSE(devices.stream_capture_on());
  EXPECT_EQ(devices.current_robot_number(), -1);
  EXPECT_EQ(devices.popup_device_address(), -1);
  EXPECT_TRUE(main.panel_shown(1)) << "no window: its panels count as shown";
  EXPECT_EQ(map_window_page_left(form_of_test(), true), -1);

  make_window();
  EXPECT_EQ(&checks.left(), &form->messages_left());
  EXPECT_EQ(&checks.right(), &form->messages_right());
  devices.left_panel_message("beacon 5 moved", 5, 0);
  devices.right_panel_message("right side", 5, 0);
  EXPECT_TRUE(has(texts(form->messages_left()), "beacon 5 moved"));
  EXPECT_FALSE(has(texts(form->messages_left()), "lost"));
  EXPECT_TRUE(has(texts(form->messages_right()), "right side"));

  // Gone at exit: back to the checks' own lists.
  form.reset();
  EXPECT_NE(&checks.left(), nullptr);
  EXPECT_TRUE(has(texts(checks.left()), "before the window"));
}

TEST_F(map_window_answers_test, panels_by_number_and_the_robot_mode_lock) {
  make_window();
  struct row {
    int panel;
    side_panel side;
  };
  for (const row& r : {row{0, side_panel::top}, row{1, side_panel::right}, row{2, side_panel::bottom}}) {
    main.set_panel_shown(r.panel, false);
    EXPECT_TRUE(form->slides()[r.side].hidden()) << r.panel;
    EXPECT_FALSE(main.panel_shown(r.panel)) << r.panel;
    main.set_panel_shown(r.panel, true);
    EXPECT_FALSE(form->slides()[r.side].hidden()) << r.panel;
  }

  main.set_panel_shown(0, false);
  devices.lock_side_panels();
  for (side_panel p : {side_panel::left, side_panel::right, side_panel::bottom})
    EXPECT_TRUE(form->slides()[p].hidden()) << int(p);
  EXPECT_FALSE(form->slides()[side_panel::top].hidden());
}

TEST_F(map_window_answers_test, only_a_frozen_screen_is_unfrozen) {
  make_window();
  devices.unfreeze_screen();
  EXPECT_FALSE(form->freeze().frozen()) << "an unfrozen screen stays unfrozen";
  form->toggle_screen_freeze(false);
  ASSERT_TRUE(form->freeze().frozen());
  devices.unfreeze_screen();
  EXPECT_FALSE(form->freeze().frozen());
}

TEST_F(map_window_answers_test, a_hidden_device_item_loses_its_dots) {
  make_window();
  tdrawitem_ultrasound_beacon_calc* item = view.get_or_create_device_item(12, 0);
  item->position_hidden = false;
  item->dot_ring.add(1, nullptr);
  item->dot_ring.add(2, nullptr);
  devices.hide_device_item(40);  // no item: nothing happens
  EXPECT_FALSE(item->position_hidden);
  devices.hide_device_item(12);
  EXPECT_TRUE(item->position_hidden);
  EXPECT_EQ(item->dot_ring.write_pos(), 0);
}

// A mobile beacon's record tells its track flag at every periodic check. Only a flag that
// changes asks the map for a frame; one told again leaves the map as it is drawn.
TEST_F(map_window_answers_test, a_track_flag_asks_for_a_frame_only_when_it_changes) {
  make_window();
  struct step {
    int32_t address;
    bool shown;
    bool frame_asked;
  };
  const step steps[] = {
      {7, true, false},   // shown from the start: told again
      {7, false, true},   // hidden by the robot check
      {7, false, false},  // told again
      {8, false, true},   // another beacon's own entry
      {7, true, true},    // shown again
      {7, true, false},
  };
  for (const step& s : steps) {
    form->repaint_requested = false;
    devices.show_on_map_flag(s.address, s.shown);
    EXPECT_EQ(track_visible(s.address), s.shown) << s.address << " " << s.shown;
    EXPECT_EQ(form->repaint_requested, s.frame_asked) << s.address << " " << s.shown;
  }
  set_track_visible(8, true);
}

// When no device has been awake a while the check clears the map: the first two ultrasound
// tracks and the odometry track, every device's own ring of dots and its timed marks go; the
// third track is kept. The device counters land in the window's two labels. Before the
// window exists neither reaches anything.
TEST_F(map_window_answers_test, the_checks_clear_tracks_and_marks_and_show_the_device_counters) {
  checks.clear_tracks_and_marks();
  checks.device_counters("1/1", "2/2");
  make_window();
  tdrawitem_ultrasound_beacon_calc* items[] = {view.get_or_create_device_item(5, 0),
                                               view.get_or_create_device_item(9, 0)};
  for (tdrawitem_ultrasound_beacon_calc* item : items) {
    const uint8_t address = uint8_t(item->address());
    item->set_timed_mark(0, 1, 0, 0, 1, 1, 1e9, 0xFF, "a", "", "", 1);
    item->set_timed_mark(9, 1, 0, 0, 1, 1, 1e9, 0xFF, "b", "", "", 1);
    for (const int path : {0, 1, 2, trobot_map_view::kOdometryPath})
      item->dot_ring.add(int64_t(path),
                         view.track_path(path)->add_dot(address, {1, 2, 0}, 0xFF0000, 999, 0, -1, 0, 1, 0, 0));
  }
  ASSERT_EQ(view.track_path(0)->record_count(), 2u);
  ASSERT_EQ(items[0]->dot_ring.write_pos(), 4);

  checks.clear_tracks_and_marks();
  for (const int path : {0, 1, trobot_map_view::kOdometryPath})
    EXPECT_EQ(view.track_path(path)->record_count(), 0u) << path;
  EXPECT_EQ(view.track_path(2)->record_count(), 2u) << "the third track is kept";
  for (tdrawitem_ultrasound_beacon_calc* item : items) {
    EXPECT_EQ(item->dot_ring.write_pos(), 0);
    for (int i = 0; i < item->dot_ring.length(); ++i) EXPECT_EQ(item->dot_ring.at(i).dot, nullptr);
    for (const auto& mark : item->timed_marks) EXPECT_EQ(mark.expiry, 0);
  }

  checks.device_counters("3/4", "5/6");
  EXPECT_EQ(form->awake_devices_text(), "3/4");
  EXPECT_EQ(form->active_devices_text(), "5/6");
}

// The operator's Clear starts the debug labels, the fix batches and the track curves afresh
// as well; the checks' idle clear leaves them.
TEST_F(map_window_answers_test, the_clear_button_also_empties_the_labels_and_the_curves) {
  make_window();
  ASSERT_TRUE(view.editors && view.editors->labels);
  track_curve_clear_all();
  fix_buffers().clear_all();
  auto fill = [&] {
    view.editors->labels->add_label("label", {1, 1, 0}, 0xFF);
    track_curve_record_frame(7, 1000, 1, 2, 0, 0, 0, 0);
    const std::vector<uint8_t> p = testsupport::fix_batch_packet({});
    std::string text;
    bool three_d = false;
    ASSERT_TRUE(fix_buffers().decode_packet(text, three_d, p.data(), int32_t(p.size()), 0));
  };
  auto kept = [&] {
    return std::make_tuple(view.editors->labels->count(), track_curve_device_count(), fix_buffers().has_samples(7));
  };
  fill();
  checks.clear_tracks_and_marks();
  EXPECT_EQ(kept(), std::make_tuple(1, 1, true)) << "the idle clear keeps them";
  form->clear_map(false);
  EXPECT_EQ(kept(), std::make_tuple(0, 0, false));
  fill();
  form->clear_map(true);
  EXPECT_EQ(kept(), std::make_tuple(0, 0, false)) << "the silent clear as well";
}

TEST_F(map_window_answers_test, a_zone_editors_slot_keeps_one_line) {
  zone_edit_links_on_map_window zones{&form_of_test, &view_of_test, &no_list};
  zones.post_message(1, "before the window", 5, 0);  // dropped
  EXPECT_FALSE(zones.shift_pressed());
  EXPECT_EQ(zones.background_colour(), 0xFFFFFFu);
  make_window();
  zones.post_message(1, "zone 3: first", 5, 0);
  zones.post_message(1, "zone 3: second", 5, 0);
  zones.post_message(2, "other slot", 5, 0);
  form->messages_left().rebuild();
  const std::vector<std::string> lines = texts(form->messages_left());
  EXPECT_FALSE(has(lines, "before the window"));
  EXPECT_FALSE(has(lines, "zone 3: first")) << "the slot's second line replaces its first";
  EXPECT_TRUE(has(lines, "zone 3: second"));
  EXPECT_TRUE(has(lines, "other slot"));
  EXPECT_FALSE(zones.active_robot_exists()) << "no device list";
}

TEST_F(map_window_answers_test, the_history_and_the_player_reach_the_window_once_it_exists) {
  map_state_view_on_map_window history{&form_of_test, &view_of_test};
  player_map_window_on_map_window picture{&form_of_test};
  testsupport::temp_folder folder;
  const std::string png = folder.path() + "/map.png";
  tmove_program_item point{};
  point.x = 150;
  history.set_waypoint_path({point});  // no view: nothing kept, nothing breaks
  EXPECT_TRUE(history.waypoint_path().empty());
  EXPECT_FALSE(picture.save_map_picture(png));

  make_window();
  ASSERT_TRUE(view.editors);
  history.set_waypoint_path({point, point});
  ASSERT_EQ(history.waypoint_path().size(), 2u);
  EXPECT_EQ(history.waypoint_path()[1].x, 150);
  EXPECT_TRUE(picture.save_map_picture(png));
  EXPECT_TRUE(QImage(QString::fromStdString(png)).width() > 0);
}

}  // namespace
}  // namespace vz
