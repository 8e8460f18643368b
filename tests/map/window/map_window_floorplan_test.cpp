// The floor plan under the offscreen map window's mouse, with a real floors list and picture
// layer, and the submaps nailed to it going through the program's queue and the library to
// the simulated modem: a press picks an unglued floor plan up and the drag moves it under a
// still view; a glued one leaves the view to pan and is selected by the click; a selected
// one scales by its handles; the two-point scaling takes two clicks and the distance typed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/util/data_folders.h"
#include "map/data/beacon_drag.h"
#include "map/data/floors_model.h"
#include "map/data/submap_geometry.h"
#include "map/data/submap_model.h"
#include "map/layers/floor_plan_layer.h"
#include "map/links/map_floor_plans_on_floors_list.h"
#include "map/view/polled_positions.h"
#include "map/window/map_window.h"
#include "support/fake_clock.h"
#include "support/qt_app.h"
#include "tests/devices/blocks/network_fixture.h"
#include "tests/map/data/quiet_submaps_links.h"
#include "tests/map/window/main_list_blocks.h"
#include "tests/map/window/offscreen_form.h"

using namespace vz;
using testsupport::word_at;

namespace {

// Modem beacons 21 and 23 are confirmed with this type in the submap test.
constexpr uint8_t kBeaconType = 30;
// Submap n is read back from register 0x6000 + n, so submap 1 is the block at 0x6001.
constexpr uint16_t kSubmapRegister = 0x6000;
// With the offset (-100, 400) a world point lands at panel x = 50 * wx + 100 and y = 400 - 50 *
// wy. A drag of 50 pixels is thus 1 m, and a drag up the panel raises world y.
constexpr double kViewScale = 50;  // panel pixels a metre

// A floor plan is shown, so a device's nail to it counts.
struct plan_shown_view : testsupport::info_capture {
  bool floor_plan_shown() override { return true; }
};

// The layer's questions: the device list exists, its nailed beacons are the test's.
struct plan_links : floor_plan_links {
  // Read by the picture layer alone. The window's own check before scaling asks window_plans
  // instead, so filling one list does not fill the other.
  std::vector<int> nailed;
  std::vector<std::string> messages;
  bool device_list_exists() override { return true; }
  std::vector<int> nailed_beacons() override { return nailed; }
  bool device_map_position(int, tvector_3d&) override { return false; }
  bool submaps_exist() override { return true; }
  void shift_submap_of_beacon(int, int, int) override {}
  void post_message(const std::string& t, int, color_t) override { messages.push_back(t); }
};

// The floor plans' pictures as layers of the window's map view.
struct plan_host : floor_plan_host {
  trobot_map_view* view = nullptr;
  Tvodudoduz_graph_form* form = nullptr;
  plan_links* links = nullptr;
  // Dereferences view and links, so the fixture must fill both before the first picture is loaded.
  // The layer is built on the view's transform and on these links, not on private ones.
  std::unique_ptr<tdrawitem_raster_layer> make_layer(QImage picture, int version) override {
    return std::make_unique<tdrawitem_raster_layer>(view, view->transform(), form, *links, std::move(picture),
                                                    version, 0xE0E0E0);
  }
  // The key changes with a zoom (scale), a pan (offset) and a switch of the view plane, which is
  // cast to double to share one array with the rest.
  std::array<double, 4> view_key() override {
    const taffine_transform_screen& t = view->transform();
    return {t.scale(), t.offset().x, t.offset().y, double(t.view_plane())};
  }
  void redraw() override {}
  void report(const std::string&) override {}
  // Acts on the program's real submaps, so the tests can see through main_submaps().selected()
  // whether a floor plan has ended the submap selection.
  void deselect_submap() override { main_submaps().deselect_submap(); }
};

struct window_plans : map_floor_plans_on_floors_list {
  using map_floor_plans_on_floors_list::map_floor_plans_on_floors_list;
  // Two or more beacons here refuse the scaling, one or none lets it start.
  std::vector<int> nailed;
  std::vector<int> nailed_beacons() override { return nailed; }
};

struct device_list_there : map_window_devices_stand_in {
  bool exists() override { return true; }
};

struct zones_opened : map_file_commands_stand_in {
  int opened = 0;
  void open_zones_editor() override { ++opened; }
};

// A file that cannot be opened gives an empty string, so a search for a saved setting fails as an
// ordinary expectation.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class map_window_floorplan : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    testsupport::qt_app();
    // The flag is global and outlives the fixture, and one test switches it on, so each test has
    // to start from a known value.
    gparams().floorplan_glued = false;
    vz::network_submaps_link() = &blocks;
    masks_known();
    device_links().map_view = &shown;
    // The form gets the addresses of fixture members, which therefore have to live as long as it
    // does. Links not named here keep their defaults.
    form = maptest::offscreen_form(view, map_window_links{.devices = &devices, .floors = &plans, .map_files = &zones});
    // The moves link is global. The previous value is kept so that TearDown can hand it back, and
    // the form must exist before its own moves can take the place.
    saved_moves = submap_moves_link();
    submap_moves_link() = &form->submap_moves();
    view.transform().set_scale(kViewScale);
    view.transform().set_offset({-100, 400, 0});  // world (1, 2) at panel (150, 300)
    // Submaps and the beacon drag are shared by the whole program, so whatever an earlier test
    // left in them is dropped before this one adds its own.
    main_submaps().clear(false);
    main_submaps().set_links(&submap_links);
    beacon_drag().stop();
    host.view = &view;
    host.form = form.get();
    host.links = &links;
    floors.set_host(&host);
    // A 400 x 200 picture, 100 picture pixels a metre, its corner at world (1, 2): 200 x 100
    // panel pixels from (150, 300).
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(0xFF3060A0);
    const std::string file = floorplans_folder() + "plan.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    ASSERT_TRUE(floors.floor(1)->plan().load_image(file));
    // Fetched only after the picture is loaded, as a plain pointer that owns nothing. The scale
    // and shifts below are bare fields, and update_transform must follow them before any panel
    // position is asked for.
    layer = floors.floor(1)->plan().layer();
    layer->pixels_per_m = 100;
    layer->shift_x_m = 1;
    layer->shift_y_m = 2;
    layer->update_transform();
  }
  void TearDown() override {
    testsupport::close_window_drags(form, saved_moves);
    network_test::TearDown();
  }
  // The picture's top left pixel on the panel, found through the layer's current transform, so it
  // follows pans, moves and scaling. Rounding to nearest keeps a result such as 149.9999 from
  // turning into 149.
  QPoint corner() const {
    double x, y;
    layer->image_to_screen(0, 0, x, y);
    return {int(std::lround(x)), int(std::lround(y))};
  }
  tfloorplan_item& plan() { return floors.floor(1)->plan(); }
  std::string saved_file() { return read_file(floors.floor(1)->last_file_path()); }
  // A press far enough in time from the last one that it is never taken for a double click.
  void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(form->map_image(), button, {}, at, QApplication::doubleClickInterval() + 10);
  }
  void click(QPoint at) {
    press(at);
    QTest::mouseRelease(form->map_image(), Qt::LeftButton, {}, at);
  }
  // The first move goes half way and is ticked; the second goes to the end and is followed by the
  // release with no tick between. For {50, -25} the half is (25, -12) by integer division, but the
  // second move uses the full distance, so no pixel is lost.
  void drag(QPoint from, QPoint by) {
    press(from);
    form->map_mouse_move(from.x() + by.x() / 2, from.y() + by.y() / 2, Qt::LeftButton);
    form->timer_100ms_tick();  // half the way applied by the tick
    form->map_mouse_move(from.x() + by.x(), from.y() + by.y(), Qt::LeftButton);
    QTest::mouseRelease(form->map_image(), Qt::LeftButton, {}, from + by);
  }
  // The map menu after a right press at a point.
  QAction* map_menu_item(QPoint at, const char* name) {
    // The menu is built by a direct call after the right press, so nothing has to be shown or
    // closed. The returned action belongs to that menu: the next call deletes it, and an action
    // kept from before must not be used again. An unknown name gives null.
    press(at, Qt::RightButton);
    QTest::mouseRelease(form->map_image(), Qt::RightButton, {}, at);
    delete menu;
    menu = form->build_map_popup();
    return menu->findChild<QAction*>(name);
  }

  testsupport::fake_clock clock{500.0};
  plan_shown_view shown;
  testsupport::main_list_blocks blocks;
  testsupport::quiet_submaps_links submap_links;
  trobot_map_view view;
  // Declared before plans, which is constructed from it. Members are destroyed in reverse order,
  // so the form goes before the view and the links it was given.
  tfloors floors;
  window_plans plans{floors};
  zones_opened zones;
  device_list_there devices;
  plan_links links;
  plan_host host;
  std::unique_ptr<Tvodudoduz_graph_form> form;
  QPointer<QMenu> menu;  // the window owns it
  tdrawitem_raster_layer* layer = nullptr;
  submap_moves_links* saved_moves = nullptr;
};

}  // namespace

TEST_F(map_window_floorplan, a_press_picks_an_unglued_floor_plan_up_a_glued_one_leaves_the_view_to_pan) {
  for (bool glued : {false, true}) {
    SCOPED_TRACE(glued);
    // The first pass moves the picture, selects it and writes its file, so all of that is put
    // back. Without removing the file, the glued pass could not show that a pan saves nothing.
    plan().glued = glued;
    plan().selected = false;
    view.transform().set_offset({-100, 400, 0});
    layer->shift_x_m = 1, layer->shift_y_m = 2;
    layer->update_transform();
    std::filesystem::remove(floors.floor(1)->last_file_path());
    // The picture covers 200 x 100 panel pixels, so this is its centre, panel (250, 350).
    const QPoint inside = corner() + QPoint(100, 50);
    drag(inside, {40, -30});  // 0.8 m right, 0.6 m up
    form->timer_100ms_tick();
    if (!glued) {
      // 40 / 50 = 0.8 m added to 1, and 30 / 50 = 0.6 m added to 2.
      EXPECT_NEAR(layer->shift_x_m, 1.8, 1e-9);
      EXPECT_NEAR(layer->shift_y_m, 2.6, 1e-9);
      EXPECT_EQ(view.transform().offset().x, -100) << "the view stays put under a dragged floor plan";
      EXPECT_EQ(corner(), QPoint(190, 270));
      EXPECT_TRUE(plan().selected);
      EXPECT_NE(saved_file().find("shift_x_m= 1.800"), std::string::npos) << saved_file();
    } else {
      EXPECT_EQ(layer->shift_x_m, 1);
      EXPECT_EQ(layer->shift_y_m, 2);
      // The content follows the mouse 40 pixels right, so the offset falls by 40. The corner ends
      // at the same (190, 270) as in the unglued pass, this time because the view moved and not
      // the picture.
      EXPECT_EQ(view.transform().offset().x, -140) << "the view pans";
      EXPECT_EQ(corner(), QPoint(190, 270)) << "the picture keeps its world place";
      EXPECT_FALSE(plan().selected);
      EXPECT_FALSE(std::filesystem::exists(floors.floor(1)->last_file_path()));
      // A click on it selects it, once no double click came.
      click(corner() + QPoint(20, 20));
      clock.advance(0.06);
      form->timer_30ms_tick();
      EXPECT_TRUE(plan().selected);
      EXPECT_EQ(form->dragged_floorplan(), 1);
    }
  }
}

TEST_F(map_window_floorplan, the_submaps_nailed_to_a_dragged_floor_plan_follow_it_on_the_modem) {
  // Only beacon 21 is nailed. Submap 1 holds it and should move; submap 2 holds 23 and shows that
  // the drag does not shift every submap.
  confirmed(21, kBeaconType)->nailed_to_floorplan = true;
  confirmed(23, kBeaconType);
  for (auto [id, member] : {std::pair{1, 21}, std::pair{2, 23}}) {
    tsubmap* s = main_submaps().add_submap(id, false);
    s->add_beacon(uint8_t(member));
    // No read of the submaps is played before the drag, so the flag is cleared by hand.
    s->read_pending = false;
  }
  drag(corner() + QPoint(100, 50), {50, -25});  // 1 m right, 0.5 m up
  // Each round empties the queue and then lets the submap writer add its next work. The drain
  // after the loop carries out what the last round queued.
  for (int step = 0; step < 8; ++step) {
    drain();
    submap_write_pump(*d0);
  }
  drain();
  const auto block = [&](uint8_t n) { return sim.net.modem().get_register(uint16_t(kSubmapRegister + n)); };
  // The 50 pixel drag is 1 m, or 100 cm, and the 25 pixels up are 50 cm. The two shifts are
  // neighbouring 16-bit words at bytes 16 and 18.
  EXPECT_EQ(word_at(block(1), 16), 100) << "x shift, cm";
  EXPECT_EQ(word_at(block(1), 18), 50) << "y shift, cm";
  EXPECT_EQ(word_at(block(2), 16), 0) << "a submap without a nailed beacon stays";
  EXPECT_EQ(coordinates_pack_state().hold, kChainMoveHoldChecks);
}

TEST_F(map_window_floorplan, a_selected_floor_plan_scales_by_its_handles_unless_it_is_glued) {
  for (bool glued : {false, true}) {
    SCOPED_TRACE(glued);
    plan().selected = true;
    plan().glued = glued;
    // The unglued pass leaves the picture 300 panel pixels wide, which would put the east handle
    // away from the point computed below. The view's offset needs no reset, since neither pass
    // pans.
    layer->pixels_per_m = 100;
    layer->shift_x_m = 1, layer->shift_y_m = 2;
    layer->update_transform();
    // The middle of the east edge, panel (350, 350).
    const QPoint east = corner() + QPoint(200, 50);
    QTest::mouseMove(form->map_image(), east - QPoint(30, 0));
    EXPECT_EQ(form->map_image()->cursor().shape(), Qt::ArrowCursor) << "inside, away from the handles";
    QTest::mouseMove(form->map_image(), east);
    // Expected in both passes: a glued floor plan still shows the handle's cursor, and the refusal
    // comes only with the attempt to drag it.
    EXPECT_EQ(form->map_image()->cursor().shape(), Qt::SizeHorCursor);
    press(east);
    form->map_mouse_move(east.x() + 100, east.y(), Qt::LeftButton);
    EXPECT_EQ(view.transform().offset().x, -100) << "the handle's drag does not pan";
    QTest::mouseRelease(form->map_image(), Qt::LeftButton, {}, east + QPoint(100, 0));
    if (!glued) {
      // 200 panel pixels became 300: the picture holds two thirds of its pixels a metre.
      EXPECT_NEAR(layer->pixels_per_m, 100 * 2.0 / 3, 1e-6);
      EXPECT_EQ(corner(), QPoint(150, 300)) << "the west edge stays";
      EXPECT_NE(saved_file().find("scale_pixels_per_m= 66.667"), std::string::npos) << saved_file();
    } else {
      EXPECT_EQ(layer->pixels_per_m, 100);
      EXPECT_EQ(form->message_texts(true), std::vector<std::string>{"Floorplan is glued. Can't scale"});
    }
    EXPECT_EQ(layer->active_handle, kHandleNone);
  }
}

TEST_F(map_window_floorplan, two_clicks_and_the_distance_typed_set_the_scale_keeping_the_first_point) {
  QAction* scale = map_menu_item(corner() + QPoint(10, 10), "floorplan_scale_item");
  ASSERT_TRUE(scale);
  EXPECT_FALSE(scale->isEnabled()) << "only a selected floor plan scales";
  plan().selected = true;
  // The menu is built anew after the selection, and the action from the first menu is gone with
  // it.
  scale = map_menu_item(corner() + QPoint(10, 10), "floorplan_scale_item");
  ASSERT_TRUE(scale->isEnabled());
  scale->trigger();
  ASSERT_EQ(form->scaling().state(), 0);
  const QPoint first = corner() + QPoint(20, 30), second = first + QPoint(150, 0);
  // Panel (120, 270) lies outside the picture, so the click is not taken as the first point and
  // the state stays at 0.
  click(corner() - QPoint(30, 30));  // off the picture
  EXPECT_EQ(form->scaling().state(), 0);
  click(first);
  click(second);
  EXPECT_EQ(form->scaling().state(), 2);
  EXPECT_EQ(view.transform().offset().x, -100) << "the clicks do not pan";
  {
    // The step from state 2 to 3 happens in painting, so the map is painted by hand into an image.
    // The inner block ends the painter before the image it draws on goes away.
    QImage image(form->map_image()->size(), QImage::Format_RGB32);
    QPainter p(&image);
    form->paint_map(p);
  }
  EXPECT_EQ(form->scaling().state(), 3);
  form->timer_500ms_tick();
  form->timer_500ms_tick();
  // The box is opened from the timer ticks and does not block them, so the test can find it by its
  // object name and answer it.
  auto* box = form->findChild<QInputDialog*>("scaling_distance_box");
  ASSERT_TRUE(box);
  double u0, v0;
  // The picture point under the first click is taken before the scale changes. Afterwards the same
  // picture point must still fall on the same panel point.
  layer->screen_to_image(first.x(), first.y(), u0, v0);
  box->setDoubleValue(1.5);
  box->accept();
  // 150 pixels are 3 m of the view and 1.5 m of the building: twice the picture's pixels a metre.
  EXPECT_NEAR(layer->pixels_per_m, 200, 1e-6);
  double x, y;
  layer->image_to_screen(u0, v0, x, y);
  EXPECT_NEAR(x, first.x(), 1e-6);
  EXPECT_NEAR(y, first.y(), 1e-6);
  EXPECT_EQ(form->scaling().state(), -1);
  EXPECT_NE(saved_file().find("scale_pixels_per_m= 200.000"), std::string::npos);
}

TEST_F(map_window_floorplan, the_scaling_is_refused_for_a_glued_floor_plan_or_two_nailed_beacons) {
  plan().selected = true;
  struct refusal {
    bool glued;
    std::vector<int> nailed;
    const char* message;
  };
  // The accepted case stands last because it leaves a scaling running. The traces read 0, 2 and 1,
  // the number of nailed beacons, which tells the cases apart.
  for (const refusal& c : {refusal{true, {}, "Floorplan is glued. Can't scale"},
                           refusal{false, {21, 22}, "More than one beacon nailed to floorplan: 21, 22. Unnail for scaling"},
                           refusal{false, {21}, nullptr}}) {
    SCOPED_TRACE(c.nailed.size());
    plan().glued = c.glued;
    plans.nailed = c.nailed;
    form->scaling().escape();
    form->start_floorplan_scaling();
    if (c.message) {
      EXPECT_EQ(form->scaling().state(), -1);
      EXPECT_EQ(form->message_texts(true), std::vector<std::string>{c.message});
    } else {
      EXPECT_EQ(form->scaling().state(), 0) << "one nailed beacon follows the picture";
    }
  }
}

TEST_F(map_window_floorplan, the_map_menu_opens_the_zones_window_and_switches_the_floor_plan) {
  floors.floor(1)->set_visible(false);
  // Panel (600, 100) is clear of the picture, which spans 150 to 350 across and 300 to 400 down.
  QAction* zones_item = map_menu_item({600, 100}, "zones_item");
  ASSERT_TRUE(zones_item);
  EXPECT_EQ(zones_item->text(), "Zones setup");
  EXPECT_FALSE(menu->findChild<QAction*>("floorplan_glued_item")->isEnabled()) << "no floor plan shown";
  zones_item->trigger();
  EXPECT_EQ(zones.opened, 1);
  floors.floor(1)->set_visible(true);

  QAction* glued = map_menu_item(corner() + QPoint(5, 5), "floorplan_glued_item");
  ASSERT_TRUE(glued->isEnabled());
  EXPECT_FALSE(glued->isChecked());
  glued->trigger();
  EXPECT_TRUE(plan().glued);
  EXPECT_TRUE(gparams().floorplan_glued) << "kept for the floor plans loaded later";
  QAction* selected = map_menu_item(corner() + QPoint(5, 5), "floorplan_selected_item");
  EXPECT_TRUE(menu->findChild<QAction*>("floorplan_glued_item")->isChecked());
  main_submaps().add_submap(4, false);
  // A submap is selected first; otherwise the null selection expected below would hold without the
  // floor plan doing anything.
  main_submaps().select_submap(main_submaps().find_submap(4));
  selected->trigger();
  EXPECT_TRUE(plan().selected);
  EXPECT_EQ(main_submaps().selected(), nullptr) << "a selected floor plan ends the submap selection";
  gparams().floorplan_glued = false;
}

TEST_F(map_window_floorplan, a_ctrl_drag_of_the_current_submap_over_the_floor_plan_keeps_the_submap) {
  tsubmap* s = main_submaps().add_submap(3, false);
  s->read_pending = false;
  main_submaps().select_submap(s);
  const QPoint inside = corner() + QPoint(100, 50);
  // Written out because the press helper takes no keyboard modifier. It keeps the same delay, so
  // the press is not read as a double click.
  QTest::mousePress(form->map_image(), Qt::LeftButton, Qt::ControlModifier, inside,
                    QApplication::doubleClickInterval() + 10);
  ASSERT_TRUE(form->submap_dragging());
  EXPECT_FALSE(plan().selected);
  EXPECT_EQ(main_submaps().selected(), s);
  form->map_mouse_move(inside.x() + 50, inside.y(), Qt::LeftButton);
  QTest::mouseRelease(form->map_image(), Qt::LeftButton, Qt::ControlModifier, inside + QPoint(50, 0));
  EXPECT_EQ(layer->shift_x_m, 1) << "the floor plan stays";
  // The drag is kept in panel pixels: 50 as moved by the mouse, although at this scale it stands
  // for 1 m.
  EXPECT_EQ(main_submaps().pending_move.drag_x, 50);
}
