// The map window's bottom button rows and top buttons offscreen, with a fake submap list
// and robot window.
#include "map/window/map_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QToolButton>

#include "base/settings/global_params.h"
#include "app/widgets/page_switch.h"
#include "base/util/switches.h"
#include "offscreen_form.h"
#include "support/qt_app.h"

namespace vz {
namespace {

// The painter pulls its facts from here on each paint, so a test changes a field and paints again
// to see the effect. What comes back, such as the drawn layout, the messages and the page steps,
// is stored for comparison.
struct fake_rows : map_rows_source {
  submap_bar_facts facts;
  bar_layout drawn;
  std::vector<std::string> messages;
  notice_facts n;
  bool shown = true, tarnex = false;
  supermap_bar_facts maps;
  bool submap_bar_shown() override { return shown; }
  bool tarnex_modem() override { return tarnex; }
  submap_bar_facts submaps() override { return facts; }
  void submap_bar_drawn(const bar_layout& l) override { drawn = l; }
  supermap_bar_facts supermap() override { return maps; }
  void map_bar_drawn(const bar_layout&) override {}
  notice_facts notice() override { return n; }
  void post_submap_message(const std::string& t) override { messages.push_back(t); }
  // Both bars report the same left edge for their page control, which is why the paging test can
  // expect the two controls at equal x.
  int submap_page_left() override { return 960; }
  int map_page_left() override { return 960; }
  std::vector<int> submap_pages, map_pages;
  void page_submaps(int step) override { submap_pages.push_back(step); }
  void page_maps(int step) override { map_pages.push_back(step); }
};

// Stands in for the robot window behind the panels: the facts are plain fields that a test sets
// before painting, and the calls made by panel buttons are recorded.
struct fake_panels : robot_panels_source_stand_in {
  bool edition = false;
  robot_wizard_facts wizard;
  std::vector<std::string> uploaded;
  auto_zone_facts zone;
  std::vector<tvector_3d> applied;
  int cancels = 0;
  bool robot_edition() override { return edition; }
  robot_wizard_facts wizard_facts() override { return wizard; }
  // Gives the same two positions, (0, 0) and (4, 0), that the assistant test puts in its wizard
  // facts.
  bool test_program_beacons(tvector_2d& s, tvector_2d& o, bool& m) override {
    s = {0, 0}, o = {4, 0}, m = false;
    return true;
  }
  void upload_program(const std::vector<std::string>& lines) override { uploaded = lines; }
  auto_zone_facts zone_facts() override { return zone; }
  void apply_service_zone(const std::vector<tvector_3d>& p) override { applied = p; }
  void cancel_service_zone_offer() override { ++cancels; }
};

// Settings and switches are shared by the whole process, so they are reset before the form is
// built, and the switches once more afterwards. The form gets pointers to the fakes, so the fakes
// have to outlive it.
class MapRowsOverlayTest : public ::testing::Test {
 protected:
  MapRowsOverlayTest() {
    testsupport::qt_app();
    gparams() = global_params();
    reset_switches();
    map_window_links links;
    links.rows = &rows;
    links.panels = &panels;
    form = maptest::offscreen_form(view, links);
  }
  ~MapRowsOverlayTest() override { reset_switches(); }
  // Paints the map offscreen. Many tests ignore the image and call this only because a paint makes
  // the overlay read its facts and lay out its bars.
  QImage picture() { return maptest::map_picture(*form); }

  trobot_map_view view;
  fake_rows rows;
  fake_panels panels;
  // Declared last and so destroyed first, while the view and the fakes it points to still exist.
  std::unique_ptr<Tvodudoduz_graph_form> form;
};

TEST_F(MapRowsOverlayTest, TheSubmapBarIsPaintedAndItsRectanglesHandedToTheList) {
  rows.facts.submaps = {{.number = 1, .frozen = true}, {.number = 7}};
  const QImage image = picture();
  // Two submaps and the add button, which stands last and carries kAddButton in place of a list
  // index.
  ASSERT_EQ(rows.drawn.buttons.size(), 3u);
  const bar_button& empty = rows.drawn.buttons[1];
  EXPECT_EQ(empty.text, "Submap 07");
  EXPECT_EQ(empty.y, form->map_image()->height() - 35);
  // The sample lies 3 pixels in and 20 down, on the button's fill. Submap 07 is expected in the
  // pale green, and the pixel at x 93 of the same row in the dark green.
  EXPECT_EQ(image.pixelColor(empty.x + 3, empty.y + 20), QColor(0xB2, 0xD9, 0xB2));
  EXPECT_EQ(image.pixelColor(90 + 3, empty.y + 20), QColor(0x00, 0x80, 0x00));
  EXPECT_EQ(rows.drawn.buttons[2].index, kAddButton);
}

TEST_F(MapRowsOverlayTest, TheBottomTextsSitAboveTheBarsOfTheLastPaint) {
  // The distances are sums of bar heights: no bar and one row both give 64, a second row adds 26
  // and gives 90, and the super-map bar gives 100.
  struct {
    const char* name;
    bool shown, tarnex;
    int submaps;
    int above_bottom;  // the base line's distance from the map's bottom
  } const cases[] = {
      {"no bar", false, false, 0, 26 + 38},
      {"one row", true, false, 3, 26 + 38},
      {"two rows", true, false, 20, 52 + 38},
      // The super-map bar stands on one submap row: its top 35 above the submap row's.
      {"super-map bar", true, true, 3, 35 + 35 + 30},
  };
  for (const auto& c : cases) {
    rows.shown = c.shown, rows.tarnex = c.tarnex;
    rows.facts.submaps.assign(size_t(c.submaps), submap_button_facts{});
    rows.maps.maps.assign(c.tarnex ? 2 : 0, {});
    // The base line comes from the layout of the last paint, so the new facts count only after
    // this call.
    picture();
    const int h = form->map_image()->height();
    EXPECT_EQ(form->rows_overlay().base_line(h), h - c.above_bottom) << c.name;
  }
}

TEST_F(MapRowsOverlayTest, TheNoticeOfBadDistancesPostsItsMessageEveryPaint) {
  rows.n.selected_unfrozen = true;
  rows.n.state = submap_notice_state::bad_distances;
  rows.n.number = 4;
  picture();
  picture();
  ASSERT_EQ(rows.messages.size(), 2u);
  // rfind with start 0 can match only at the beginning, so this checks the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(rows.messages[0].rfind("Check table of distances for submap 4;", 0), 0u);
}

// "Freeze submap!" waits until the selected submap's distances have been complete for two
// of the window's once-a-second steps; before, and however often the map is painted, it
// asks to check the distances. Any other state starts the count again.
TEST_F(MapRowsOverlayTest, FreezeSubmapWaitsTwoSecondsOfCompleteDistances) {
  rows.n.selected_unfrozen = true;
  rows.n.state = submap_notice_state::complete;
  rows.n.number = 4;
  // Empties the messages, paints once and tells whether that paint posted one. It runs no timer,
  // so calling it must not bring the freeze notice any nearer.
  const auto check_asked = [this] {
    rows.messages.clear();
    picture();
    return !rows.messages.empty();
  };
  // Twenty paints without a tick: a count driven by paints would run out here.
  for (int paint = 0; paint < 20; ++paint) ASSERT_TRUE(check_asked()) << paint;
  form->timer_500ms_tick();
  form->timer_500ms_tick();  // one second
  EXPECT_TRUE(check_asked());
  form->timer_500ms_tick();
  form->timer_500ms_tick();  // two
  EXPECT_FALSE(check_asked());
  // No tick runs between this paint and the next complete one, so the paint in the other state
  // must itself restart the count.
  rows.n.state = submap_notice_state::bad_distances;
  EXPECT_TRUE(check_asked());
  rows.n.state = submap_notice_state::complete;
  EXPECT_TRUE(check_asked());  // counted from 0 again
  // Four ticks of 500 ms are two one-second steps, just enough when counting from 0.
  for (int i = 0; i < 4; ++i) form->timer_500ms_tick();
  EXPECT_FALSE(check_asked());
}

// The page controls of the submap tabs and of the super-map's tiles stand over the map's
// bottom right, 61 pixels up and just above, show only while their bar holds more than it
// shows, and page their bar back (up) or forward (down).
TEST_F(MapRowsOverlayTest, PageControlsShowForFullBarsAndPageThem) {
  const int h = form->map_image()->height();
  page_switch& submaps = form->submaps_page();
  page_switch& maps = form->maps_page();
  struct {
    const char* name;
    int submaps, maps;
    bool submaps_page, maps_page;
  } const cases[] = {
      {"few submaps", 3, 0, false, false},
      {"more submaps than two rows hold", 30, 0, true, false},
      {"a full super-map bar", 3, 30, false, true},
  };
  for (const auto& c : cases) {
    // The super-map bar goes with the Tarnex modem, so the flag is on only in the row that has
    // maps.
    rows.tarnex = c.maps > 0;
    rows.facts.submaps.assign(size_t(c.submaps), submap_button_facts{});
    rows.maps.maps.assign(size_t(c.maps), {});
    // Paint first, then tick: the paint settles how much each bar holds, and the visibility is
    // read after the tick.
    picture();
    form->timer_100ms_tick();
    EXPECT_EQ(submaps.isVisible(), c.submaps_page) << c.name;
    EXPECT_EQ(maps.isVisible(), c.maps_page) << c.name;
  }
  EXPECT_EQ(submaps.y(), h - 61);
  // QRect's bottom() is the last row inside the rectangle, so y - 3 leaves two free pixel rows
  // between the controls.
  EXPECT_EQ(maps.geometry().bottom(), submaps.y() - 3);
  EXPECT_EQ(maps.x(), submaps.x());
  EXPECT_LE(submaps.geometry().right(), form->map_image()->width());
  // Cleared so that a true value at the end can only come from the clicks.
  form->repaint_requested = false;
  // After the last case the submap control is hidden. click() still works, since Qt asks only
  // whether the button is enabled.
  submaps.down()->click();
  submaps.up()->click();
  maps.down()->click();
  EXPECT_EQ(rows.submap_pages, (std::vector<int>{1, -1}));
  EXPECT_EQ(rows.map_pages, (std::vector<int>{1}));
  EXPECT_TRUE(form->repaint_requested);
}

TEST_F(MapRowsOverlayTest, TheAssistantWritesTheTestProgramOnceAndStartEndsIt) {
  panels.edition = true;
  // With the wizard facts still empty, this paint cannot carry the assistant past the map step.
  set_robot_first_start_test_state(kWizardMap);
  picture();
  EXPECT_EQ(form->rows_overlay().panel_mode(), 2);  // still at the map: Skip robot test
  // Every condition is met at once, so a single paint takes the assistant from the map step to the
  // last one, where it uploads the program.
  panels.wizard = {.modem_active = true, .has_submap = true, .members = 2, .member0 = tvector_2d{0, 0},
                   .member1 = tvector_2d{4, 0}, .map_frozen = true, .awake_robot = true, .robot_identified = true};
  picture();
  EXPECT_EQ(form->rows_overlay().panel_mode(), 3);
  ASSERT_EQ(panels.uploaded.size(), 6u);
  EXPECT_EQ(panels.uploaded[0], "W01(100,-200,27)");
  panels.uploaded.clear();
  picture();
  EXPECT_TRUE(panels.uploaded.empty());  // once per entry into the last step
  // Switched on just before the press, so that finding it off afterwards proves the press cleared
  // it.
  gparams().robot_first_start_test = true;
  // The rectangle comes from the last paint. The press lands 5 pixels inside its corner, clear of
  // the edge.
  const panel_rect r = form->rows_overlay().panels().button1.rect;
  form->map_mouse_down(r.left + 5, r.top + 5, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(form->click_taken());
  EXPECT_EQ(get_robot_first_start_test_state(), 0);
  EXPECT_FALSE(gparams().robot_first_start_test);
}

TEST_F(MapRowsOverlayTest, TheServiceZoneOfferAppliesItsPointsOrIsCancelled) {
  // The offer appears with all of these facts set, and no robot edition or wizard state is needed
  // for it.
  panels.zone.submaps_exist = panels.zone.submap_selected = panels.zone.distances_good = true;
  panels.zone.first_is_starting_beacon = true;
  panels.zone.members = {tvector_2d{0, 0}, tvector_2d{4, 0}};
  picture();
  ASSERT_EQ(form->rows_overlay().panel_mode(), 4);
  const panel_rect apply = form->rows_overlay().panels().button1.rect;
  form->map_mouse_down(apply.left + 5, apply.top + 5, Qt::LeftButton, Qt::NoModifier);
  // Two beacons are enough for a zone of four points.
  EXPECT_EQ(panels.applied.size(), 4u);
  // Read without painting again after the first press: the layout of the last paint still holds
  // the cancel button, and a press on it still counts.
  const panel_rect cancel = form->rows_overlay().panels().button2->rect;
  form->map_mouse_down(cancel.left + 5, cancel.top + 5, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(panels.cancels, 1);
}

}  // namespace
}  // namespace vz
