// Drags on the offscreen map window, through the program's queue and the library to the
// simulated modem: a beacon held and dragged moves the submaps that share it and every one
// of them is written to the modem; Ctrl and a drag on the map move the current submap's
// chain; the Ctrl-wheel leaves a submap alone while a beacon is dragged; a right or left
// click on a stationary beacon selects it in the device list and comes back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/tools/coord_enter_form.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/util/bytes.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/robots_list.h"
#include "map/data/beacon_drag.h"
#include "map/data/submap_block.h"
#include "map/data/submap_geometry.h"
#include "map/data/submap_model.h"
#include "map/links/coord_enter_map_on_map_window.h"
#include "map/links/auto_build_links_on_device_list.h"
#include "map/view/device_item.h"
#include "map/view/polled_positions.h"
#include "map/links/map_device_commands_on_device_list.h"
#include "map/window/map_window.h"
#include "support/fake_clock.h"
#include "support/qt_app.h"
#include "tests/devices/blocks/network_fixture.h"
#include "tests/map/data/quiet_submaps_links.h"
#include "tests/map/window/main_list_blocks.h"
#include "tests/map/window/offscreen_form.h"
#include "tools/devsim/command_registers.h"
#include "wire/registers.h"

using namespace vz;
using testsupport::main_list_blocks;
using testsupport::word_at;

namespace {

constexpr uint8_t kBeaconType = 30;
constexpr uint16_t kSubmapRegister = 0x6000;

// A call that never comes back (the GUI thread waiting for itself) ends the test run with
// a message instead of hanging it.
class hang_watch {
 public:
  hang_watch(const char* what, int seconds)
      : thread_([this, what, seconds] {
          std::unique_lock lock(m_);
          if (cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) return;
          std::fprintf(stderr, "%s never came back\n", what);
          std::_Exit(1);
        }) {}
  ~hang_watch() {
    {
      std::lock_guard lock(m_);
      done_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

// Every address of the test is an active stationary beacon on the map.
struct beacons_on_map : map_device_list_stand_in {
  bool exists() override { return true; }
  bool device_state(int32_t, map_device_state& out) override {
    out = {};
    out.active = out.beacon = out.identified = true;
    out.init_confirmed = out.ready = true;
    out.type_code = kBeaconType;
    return true;
  }
};

// The device facts the submaps read, and the map items' places.
struct list_and_view : testsupport::quiet_submaps_links {
  trobot_map_view* view = nullptr;
  device_facts device(uint8_t) override {
    return {.present = true, .robot = false, .sleeping = false, .beacon = true, .channel_count = 1};
  }
  bool map_position(uint8_t a, tvector_3d& out) override {
    tdrawitem_ultrasound_beacon_calc* item = view ? view->find_device_item(a) : nullptr;
    if (!item) return false;
    out = item->map_position();
    return true;
  }
};

// The parameter panel's commit countdown, raised as the real panel raises it.
struct countdown_panel : map_parameter_panel {
  int32_t countdown = 0;
  int holds = 0;
  void hold_commit_countdown(int32_t ticks) override {
    ++holds;
    countdown = std::max(countdown, ticks);
  }
  void default_settings(int32_t) override {}
};

class map_window_drags : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    testsupport::qt_app();
    vz::network_submaps_link() = &blocks;
    masks_known();
    view.links().devices = &devices;
    form = maptest::offscreen_form(view, {.panel = &panel});
    view.links().actions = &form->device_actions();
    saved_moves = submap_moves_link();
    submap_moves_link() = &form->submap_moves();
    view.transform().set_scale(20);  // pixels a metre
    links.view = &view;
    main_submaps().clear(false);
    main_submaps().set_links(&links);
    coordinates_pack_state() = {};
    beacon_drag().stop();
    // Beacons 21..24 on a line 2 m apart, 200 pixels in from the map's corner; submaps 1
    // and 2 share 22, submap 3 stands apart.
    for (uint8_t a = 21; a <= 24; ++a) {
      confirmed(a, kBeaconType);
      tdrawitem_ultrasound_beacon_calc* item = view.get_or_create_device_item(a, 0);
      item->set_map_position({10 + double(a - 21) * 2, -10, 0});
      item->set_position(item->map_position());
      item->hit_position = item->map_position();
      item->icon_size = 0.5;  // metres
      item->fresh = true;
      item->position_hidden = false;
    }
    submap(1, {21, 22});
    submap(2, {22, 23});
    submap(3, {24});
  }
  void TearDown() override {
    testsupport::close_window_drags(form, saved_moves);
    coordinates_pack_state() = {};
    network_test::TearDown();
  }
  void submap(int32_t id, std::initializer_list<uint8_t> members) {
    tsubmap* s = main_submaps().add_submap(id, false);
    for (uint8_t a : members) s->add_beacon(a);
    s->read_pending = false;
  }
  // The window made again with these device and command links; the view lets go of the
  // first window before it goes.
  void reopen_window(map_window_devices& devices_of_window, map_device_commands& commands) {
    view.links().actions = &shared_stand_in<map_device_actions_stand_in>();
    submap_moves_link() = saved_moves;
    form.reset();
    form = maptest::offscreen_form(view, map_window_links{.devices = &devices_of_window, .commands = &commands});
    view.links().actions = &form->device_actions();
    submap_moves_link() = &form->submap_moves();
  }
  QPoint screen_of(uint8_t a) {
    const tvector_3d s = view.transform().forward_point(view.find_device_item(a)->map_position());
    return {int(std::lround(s.x)), int(std::lround(s.y))};
  }
  // The writes the drop queued, the apply pump stepping through every submap.
  void write_everything() {
    for (int step = 0; step < 8; ++step) {
      drain();
      submap_write_pump(*d0);
    }
    drain();
  }
  std::vector<uint8_t> block(uint8_t n) { return sim.net.modem().get_register(uint16_t(kSubmapRegister + n)); }
  // Pixels of the painted map within 12 pixels of a point (about an icon): pure green ones,
  // or any but the background's.
  int pixels_near(QPoint c, bool green) {
    QImage picture(form->map_image()->size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    form->paint_map(painter);
    const QRgb background = picture.pixel(picture.width() - 2, picture.height() - 2);
    int n = 0;
    for (int y = c.y() - 12; y <= c.y() + 12; ++y)
      for (int x = c.x() - 12; x <= c.x() + 12; ++x) {
        if (!picture.rect().contains(x, y)) continue;
        const QRgb px = picture.pixel(x, y);
        n += green ? (px & 0xFFFFFF) == 0x00FF00 : px != background;
      }
    return n;
  }

  testsupport::fake_clock clock{500.0};
  countdown_panel panel;
  beacons_on_map devices;
  main_list_blocks blocks;
  list_and_view links;
  trobot_map_view view;
  std::unique_ptr<Tvodudoduz_graph_form> form;
  submap_moves_links* saved_moves = nullptr;
};

}  // namespace

TEST_F(map_window_drags, a_held_beacon_dragged_moves_the_submaps_sharing_it_on_the_modem) {
  const QPoint p = screen_of(23);
  QTest::mousePress(form->map_image(), Qt::LeftButton, {}, p);
  ASSERT_EQ(beacon_drag().pressed, 23);
  clock.advance(0.35);
  const QPoint to = p + QPoint(40, -20);  // 2 m right, 1 m up
  form->map_mouse_move(to.x(), to.y(), Qt::LeftButton);
  ASSERT_TRUE(beacon_drag().is_dragging());
  // The dragged beacon shows green under the pointer.
  EXPECT_GT(pixels_near(to, true), 0);
  EXPECT_EQ(pixels_near(screen_of(21), true), 0);
  form->map_mouse_up(to.x(), to.y());
  form->timer_100ms_tick();  // the drop waits a moment after the release
  EXPECT_TRUE(beacon_drag().is_dragging());
  clock.advance(0.35);
  form->timer_100ms_tick();
  EXPECT_FALSE(beacon_drag().is_dragging());
  EXPECT_EQ(coordinates_pack_state().hold, kChainMoveHoldChecks);
  write_everything();
  for (uint8_t n : {1, 2}) {
    EXPECT_EQ(word_at(block(n), 16), 200) << "submap " << int(n) << " x shift, cm";
    EXPECT_EQ(word_at(block(n), 18), 100) << "submap " << int(n) << " y shift, cm";
  }
  EXPECT_EQ(word_at(block(3), 16), 0);  // written with the others, not moved
  EXPECT_NEAR(view.find_device_item(21)->map_position().x, 12, 1e-6);
  EXPECT_NEAR(view.find_device_item(21)->map_position().y, -9, 1e-6);
  EXPECT_NEAR(view.find_device_item(24)->map_position().x, 16, 1e-6);
}

// A click on a beacon selects it 50 ms later and reports it to the modem at the next
// half-second tick when the submap rule lets it (24 stands alone; 21 shares its submap's
// 22 with another); a double click within a second of a press puts the beacon to sleep.
TEST_F(map_window_drags, a_clicked_beacon_is_selected_and_reported_and_a_double_click_puts_it_to_sleep) {
  struct window_devices : map_window_devices_stand_in {
    std::vector<int32_t> selected;
    bool exists() override { return true; }
    void select_pressed_device() override { selected.push_back(beacon_drag().pressed); }
  } devices_of_window;
  map_position_rules_stand_in rules;
  map_device_commands_on_device_list commands{rules};
  reopen_window(devices_of_window, commands);
  const auto accepted = [&](uint8_t address, uint16_t reg) {
    std::vector<devsim::command_registers::command> out;
    for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(address))
      if (c.reg == reg) out.push_back(c);
    return out;
  };
  for (const auto [beacon, reported] : {std::pair<uint8_t, bool>{24, true}, std::pair<uint8_t, bool>{21, false}}) {
    SCOPED_TRACE(int(beacon));
    const size_t reports = accepted(255, tessaro::protocol::kRegMisc).size();  // device 0, as the unit on the port
    QTest::mouseClick(form->map_image(), Qt::LeftButton, {}, screen_of(beacon));
    EXPECT_EQ(form->pending_device_press(), beacon);
    EXPECT_TRUE(form->delayed_click_pending());
    EXPECT_TRUE(form->click_timer()->isActive());  // the click's timer runs only while it waits
    clock.advance(0.06);
    form->timer_30ms_tick();
    EXPECT_FALSE(form->click_timer()->isActive());
    ASSERT_FALSE(devices_of_window.selected.empty());
    EXPECT_EQ(devices_of_window.selected.back(), beacon);
    form->timer_500ms_tick();
    drain();
    const auto misc = accepted(255, tessaro::protocol::kRegMisc);
    ASSERT_EQ(misc.size(), reports + (reported ? 1 : 0));
    if (reported) {
      EXPECT_EQ(misc.back().code, 33);
      EXPECT_EQ(misc.back().args.at(0), beacon);
    }
    clock.advance(1);
  }
  const QPoint p = screen_of(24);
  QTest::mouseClick(form->map_image(), Qt::LeftButton, {}, p);
  clock.advance(0.3);
  form->map_double_click(p.x(), p.y(), Qt::NoModifier);
  drain();
  const auto powers = accepted(24, tessaro::protocol::kRegSleep);
  ASSERT_EQ(powers.size(), 1u);
  EXPECT_EQ(powers[0].code, 0);
  EXPECT_FALSE(form->slides()[side_panel::left].hidden());  // no clean-map switch
}

TEST_F(map_window_drags, ctrl_and_a_drag_on_the_map_move_the_current_submaps_chain) {
  main_submaps().select_submap(main_submaps().find_submap(2));
  const QPoint p(500, 500);  // away from every beacon
  QTest::mousePress(form->map_image(), Qt::LeftButton, Qt::ControlModifier, p);
  ASSERT_TRUE(form->submap_dragging());
  form->map_mouse_move(p.x() + 200, p.y(), Qt::LeftButton);  // 10 m right
  EXPECT_EQ(main_submaps().pending_move.drag_x, 200);
  // Until the commit the chain's devices show where they are going,
  double x = 0, y = 0;
  ASSERT_TRUE(form->pending_screen_point(21, view.find_device_item(21)->map_position(), x, y));
  EXPECT_NEAR(x, screen_of(21).x() + 200, 1);
  EXPECT_FALSE(form->pending_screen_point(24, view.find_device_item(24)->map_position(), x, y));
  // and are drawn there, not where they stand.
  const QPoint was = screen_of(21);
  EXPECT_GT(pixels_near(was + QPoint(200, 0), false), 0);
  EXPECT_EQ(pixels_near(was, false), 0);
  form->map_mouse_up(p.x() + 200, p.y());
  EXPECT_TRUE(form->submap_dragging());  // committed by the next paint
  pixels_near(p, false);
  EXPECT_FALSE(form->submap_dragging());
  write_everything();
  for (uint8_t n : {1, 2}) EXPECT_EQ(word_at(block(n), 16), 1000) << "submap " << int(n);
  EXPECT_EQ(word_at(block(3), 16), 0);
  EXPECT_NEAR(view.find_device_item(23)->map_position().x, 24, 1e-6);
  EXPECT_NEAR(view.find_device_item(24)->map_position().x, 16, 1e-6);
}

// A value typed into the parameter panel is not written under a submap being dragged: each
// half-second tick of the drag keeps the panel's commit countdown at 10 ticks or more.
TEST_F(map_window_drags, the_panels_commit_countdown_is_held_while_a_submap_is_dragged) {
  main_submaps().select_submap(main_submaps().find_submap(2));
  form->timer_500ms_tick();
  EXPECT_EQ(panel.holds, 0);  // no drag
  const QPoint p(500, 500);
  QTest::mousePress(form->map_image(), Qt::LeftButton, Qt::ControlModifier, p);
  ASSERT_TRUE(form->submap_dragging());
  panel.countdown = 3;  // a value typed a moment ago, about to be written
  form->timer_500ms_tick();
  EXPECT_EQ(panel.countdown, 10);
  panel.countdown = 25;  // a longer wait is left as it is
  form->timer_500ms_tick();
  EXPECT_EQ(panel.countdown, 25);
  EXPECT_EQ(panel.holds, 2);  // on every tick, the once-a-second ones and the others
  form->map_mouse_move(p.x() + 40, p.y(), Qt::LeftButton);
  form->map_mouse_up(p.x() + 40, p.y());
  pixels_near(p, false);  // the paint commits the drag
  ASSERT_FALSE(form->submap_dragging());
  form->timer_500ms_tick();
  EXPECT_EQ(panel.holds, 2);
}

TEST_F(map_window_drags, the_ctrl_wheel_leaves_the_submap_alone_while_a_beacon_is_dragged) {
  struct turns : map_window_map_edits_stand_in {
    std::vector<int32_t> steps;
    void rotate_current_submap(int32_t step) override { steps.push_back(step); }
  } edits;
  struct one_submap : map_submaps_stand_in {
    bool exists() override { return true; }
    int selected() override { return 1; }
    int count() override { return 3; }
  } view_submaps;
  form.reset();
  view.links().submaps = &view_submaps;
  form = std::make_unique<Tvodudoduz_graph_form>(view, map_window_links{.edits = &edits});
  view.links().actions = &form->device_actions();
  submap_moves_link() = &form->submap_moves();
  main_submaps().select_submap(main_submaps().find_submap(1));
  beacon_drag().dragged = 21;
  form->map_wheel(10, 10, 120, Qt::ControlModifier);
  EXPECT_TRUE(edits.steps.empty());
  beacon_drag().stop();
  form->map_wheel(10, 10, 120, Qt::ControlModifier);
  EXPECT_EQ(edits.steps.size(), 1u);
  view.links().submaps = &shared_stand_in<map_submaps_stand_in>();
}

// The press on a beacon selects it in the device list, and the list brings the selected
// device's item to the front of the map, as the program's map link does: that must not wait
// for the map's own dispatch of the press. Either button, on two beacons; each click comes
// back and leaves its beacon selected and in front.
TEST_F(map_window_drags, a_right_or_left_click_on_a_stationary_beacon_selects_it_and_comes_back) {
  struct front_of_this_map : testsupport::info_capture {
    trobot_map_view* view = nullptr;
    void bring_device_to_front(int32_t address) override { view->bring_device_to_front(address); }
  } map_link;
  map_link.view = &view;
  device_links().map_view = &map_link;  // the fixture puts its own back
  struct list_devices : map_window_devices_stand_in {
    bool exists() override { return true; }
    void select_pressed_device() override {
      if (trobot_vodudoduz_parameters* d = list.device(beacon_drag().pressed)) list.set_selected_device(d);
    }
    trobots_list& list;
    explicit list_devices(trobots_list& l) : list(l) {}
  } devices_of_window{list};
  map_position_rules_stand_in rules;
  map_device_commands_on_device_list commands{rules};
  reopen_window(devices_of_window, commands);
  for (const auto [beacon, button] : {std::pair<uint8_t, Qt::MouseButton>{22, Qt::RightButton},
                                      std::pair<uint8_t, Qt::MouseButton>{23, Qt::RightButton},
                                      std::pair<uint8_t, Qt::MouseButton>{21, Qt::LeftButton},
                                      std::pair<uint8_t, Qt::MouseButton>{24, Qt::LeftButton}}) {
    SCOPED_TRACE(int(beacon));
    {
      hang_watch watch("a click on a stationary beacon", 20);
      QTest::mouseClick(form->map_image(), button, {}, screen_of(beacon));
      clock.advance(0.06);
      form->timer_30ms_tick();  // a left click selects 50 ms later
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMenu")) w->close();  // the right click's device menu
    }
    ASSERT_NE(list.selected_device(), nullptr);
    EXPECT_EQ(list.selected_device()->radio_address, beacon);
    EXPECT_EQ(view.device_items.back()->address(), beacon);
    beacon_drag().stop();
    clock.advance(1);
  }
}

namespace {

// The floor plan shows: beacons nailed to it stay with it.
struct floor_plan_on_map : testsupport::info_capture {
  bool floor_plan_shown() override { return true; }
};

Tvodudoduz_graph_form* g_drag_form = nullptr;
trobot_map_view* g_drag_view = nullptr;
Tvodudoduz_graph_form* drag_form() { return g_drag_form; }
trobot_map_view* drag_view() { return g_drag_view; }

}  // namespace

// A beacon of a chain that holds a beacon nailed to the floor plan is dropped alone, and takes
// its place as the coordinates dialog sets one: its location goes to it in millimetres with
// its height kept, and the actions log names it. In a frozen submap it is refused with the
// dialog's message, nothing is written and it stays where it stood.
TEST_F(map_window_drags, a_beacon_dropped_in_a_chain_nailed_to_the_floor_plan_is_placed_through_the_coordinates_dialog) {
  floor_plan_on_map plan;
  device_links().map_view = &plan;
  list.device(21)->nailed_to_floorplan = true;  // in the chain of 23 through 22
  g_drag_form = form.get();
  g_drag_view = &view;
  create_coord_enter_form();
  Tcoord_enter_form* dialog = coord_enter_form();
  ASSERT_NE(dialog, nullptr);
  coord_enter_devices_on_device_list devices_of_dialog(&list_of_test);
  coord_enter_map_on_map_window map_of_dialog(&drag_form, &drag_view, main_submaps());
  std::vector<std::string> logged;
  dialog->links.devices = &devices_of_dialog;
  dialog->links.map = &map_of_dialog;
  dialog->links.log_position_setup = [&](int32_t a, const std::string& text) {
    logged.push_back(std::to_string(a) + " " + text);
  };
  auto drag_23_by = [&](QPoint by) {
    const QPoint p = screen_of(23);
    QTest::mousePress(form->map_image(), Qt::LeftButton, {}, p);
    clock.advance(0.35);
    const QPoint to = p + by;
    form->map_mouse_move(to.x(), to.y(), Qt::LeftButton);
    form->map_mouse_up(to.x(), to.y());
    clock.advance(0.35);
    form->timer_100ms_tick();
    drain();
  };
  // A write to 23 whose data holds the millimetres, as the device takes them (little-endian).
  auto location_writes = [&](int32_t x_mm, int32_t y_mm) {
    int n = 0;
    for (const auto& rq : sim.net.requests()) {
      const uint8_t fn = rq.function & ~0x20;
      if (rq.address != 23 || (fn != 0x10 && fn != 0x11)) continue;
      const std::vector<uint8_t>& d = rq.data;
      for (size_t i = 0; i + 8 <= d.size(); ++i)
        if (get_i32_at(d.data(), int(i)) == x_mm && get_i32_at(d.data(), int(i) + 4) == y_mm) {
          ++n;
          break;
        }
    }
    return n;
  };

  drag_23_by({40, -20});  // 2 m right, 1 m up: from (14, -10) to (16, -9)
  EXPECT_EQ(location_writes(16000, -9000), 1);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].rfind("23 ", 0), 0u) << logged[0];
  EXPECT_NEAR(view.find_device_item(23)->map_position().x, 16, 1e-6);
  EXPECT_NEAR(view.find_device_item(22)->map_position().x, 12, 1e-6) << "the chain stays";

  main_submaps().find_submap(2)->set_frozen(true);
  drag_23_by({-40, 0});
  EXPECT_EQ(location_writes(14000, -9000), 0);
  EXPECT_EQ(logged.size(), 1u);
  EXPECT_NEAR(view.find_device_item(23)->map_position().x, 16, 1e-6) << "refused: it stays";
  device_links().map_view = &info;
  g_drag_form = nullptr;
  g_drag_view = nullptr;
}
