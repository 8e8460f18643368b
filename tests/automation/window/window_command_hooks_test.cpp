// What the commands reach in the map window, offscreen: before the window exists nothing is
// ready, nothing is clicked and the notices go nowhere; once it exists a settled view move
// stops the running pan, zoom and fit while an unsettled one leaves them; each notice kind
// stands in its own list; a device's heading facts come from its map item, made when missing.
#include "automation/window/window_command_hooks.h"

#include <gtest/gtest.h>

#include "automation/links/command_notices_on_map_window.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "tests/map/window/looked_up_window.h"

namespace vz {
namespace {

using maptest::form_of_test;
using maptest::view_of_test;

// The list is rebuilt before it is read, so the answer covers notices shown or taken away since
// the last rebuild. The whole text must match: "notice 1" is not found in "notice 12".
bool shows(tmessages_list& list, const std::string& text) {
  list.rebuild();
  for (const tmessages_list_item* m : list.visible())
    if (m->text == text) return true;
  return false;
}

// Plugs the hooks in the constructor, while no window exists yet, and hands them the addresses of
// form_of_test and view_of_test rather than a window. That lets one fixture serve tests with and
// without a window, since the same plugged hooks are called before and after make_window().
class window_command_hooks_test : public ::testing::Test {
 protected:
  window_command_hooks_test() {
    plug_window_command_hooks(hooks, &form_of_test, &view_of_test);
    plug_map_view_command_hooks(view_hooks, &form_of_test, &view_of_test);
  }
  // Runs before the members are destroyed, so the looked-up window is dropped while form and view
  // still exist. In a test that never calls make_window(), form is still null here.
  ~window_command_hooks_test() override {
    maptest::drop_looked_up_window(form);
  }
  // Left to each test to call, because the first test needs the state in which no window has been
  // made.
  void make_window() {
    form = maptest::looked_up_window(view);
  }
  trobot_map_view view;
  // Declared after view, so it is destroyed first; the window is made from view and must not
  // outlive it.
  std::unique_ptr<Tvodudoduz_graph_form> form;
  command_hooks hooks;
  map_view_hooks view_hooks;
  command_notices_on_map_window notices{&form_of_test};
};

TEST_F(window_command_hooks_test, without_the_window_nothing_is_ready_or_reached) {
  EXPECT_FALSE(view_hooks.ready());
  EXPECT_EQ(view_hooks.panel_client().width, 0);
  EXPECT_FALSE(view_hooks.click(10, 10, false));
  EXPECT_TRUE(view_hooks.geometry_report().empty());
  view_hooks.apply(2, 0, 0, true);
  view_hooks.reset_view();
  EXPECT_FALSE(hooks.map_view_exists());
  EXPECT_EQ(hooks.heading_of(5), std::nullopt);
  EXPECT_EQ(hooks.view_plane(), std::nullopt);
  EXPECT_EQ(hooks.map_frames().painted, 0u);
  // This call and the two notices below return nothing to compare. The test only needs them to
  // come back without a window.
  hooks.clear_map_silent();
  notices.post_notice(notice_slot::time_sync, "lost", 5, kNoticeGreen);
  notices.show_notice(true, notice_slot::duplicate_address, "lost", 5, kNoticeRed);
}

TEST_F(window_command_hooks_test, a_settled_move_stops_the_running_pan_zoom_and_fit) {
  make_window();
  ASSERT_TRUE(view_hooks.ready());
  for (bool settle : {false, true}) {
    // Set afresh in each pass, so both start with a pan, a zoom and a fit running. The unsettled
    // pass must leave 100, 100 and true; the settled one must leave 0, 0 and false. The scale
    // becomes 4.0 in both.
    view.pan_start_time = 100, view.zoom_start_time = 100, view.fit_active = true;
    view_hooks.apply(4.0, 10, -20, settle);
    EXPECT_DOUBLE_EQ(view.transform().scale(), 4.0);
    EXPECT_EQ(view.pan_start_time, settle ? 0 : 100) << "settle " << settle;
    EXPECT_EQ(view.zoom_start_time, settle ? 0 : 100) << "settle " << settle;
    EXPECT_EQ(view.fit_active, !settle) << "settle " << settle;
  }
  EXPECT_GT(view_hooks.panel_client().width, 0);
  EXPECT_FALSE(view_hooks.geometry_report().empty());
}

TEST_F(window_command_hooks_test, each_notice_kind_stands_in_its_own_list) {
  make_window();
  const struct {
    notice_slot slot;
    bool right;
  } cases[] = {{notice_slot::duplicate_address, false},
               {notice_slot::firmware_older, false},
               {notice_slot::firmware_older_right, true},
               {notice_slot::rhu_fusion_paused, true},
               {notice_slot::rhu_hears_nothing, false}};
  for (const auto& c : cases) {
    // The slot number makes the text differ from case to case, so a notice left over from an
    // earlier case cannot satisfy a later check.
    const std::string text = "notice " + std::to_string(int(c.slot));
    notices.show_notice(true, c.slot, text, 30, kNoticeOrange);
    // Both lists are checked, so a notice that stands in the wrong list, or in both, fails.
    EXPECT_EQ(shows(form->messages_right(), text), c.right) << text;
    EXPECT_EQ(shows(form->messages_left(), text), !c.right) << text;
    notices.show_notice(false, c.slot, text, 30, kNoticeOrange);
    EXPECT_FALSE(shows(c.right ? form->messages_right() : form->messages_left(), text)) << text << " taken away";
  }
  // A newer notice of a kind replaces the older.
  notices.post_notice(notice_slot::time_sync, "first", 30, kNoticeGreen);
  notices.post_notice(notice_slot::time_sync, "second", 30, kNoticeGreen);
  EXPECT_TRUE(shows(form->messages_left(), "second"));
  EXPECT_FALSE(shows(form->messages_left(), "first"));
}

TEST_F(window_command_hooks_test, heading_facts_come_from_the_devices_map_item) {
  make_window();
  EXPECT_TRUE(hooks.map_view_exists());
  // The lookup alone makes no item. It is heading_of() below that adds one, which is why the same
  // lookup succeeds afterwards.
  EXPECT_EQ(view.find_device_item(9), nullptr);
  const std::optional<heading_facts> none_yet = hooks.heading_of(9);
  ASSERT_TRUE(none_yet.has_value()) << "the item is made when missing";
  EXPECT_FALSE(none_yet->captured);
  tdrawitem_ultrasound_beacon_calc* item = view.find_device_item(9);
  ASSERT_NE(item, nullptr);
  // Changed directly on the item, so the second heading_of() must read the existing item again:
  // imu_reverse comes back as captured and the 3 as take_backs.
  item->imu_reverse = true;
  item->control_returns_seen = 3;
  const std::optional<heading_facts> f = hooks.heading_of(9);
  ASSERT_TRUE(f.has_value());
  EXPECT_TRUE(f->captured);
  EXPECT_EQ(f->take_backs, 3);
}

}  // namespace
}  // namespace vz
