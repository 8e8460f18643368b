// A map view with fakes of everything around it: a panel of a chosen size, a device list
// whose devices the test sets, floors with an optional floor plan that fills its screen
// rectangle, a map window that records tints, notices and hints, and pictures drawn as
// plain symbols. The clock is the test's.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "map/engine/map_canvas.h"
#include "map/engine/repaint_request.h"
#include "map/view/map_buttons.h"
#include "map/view/map_view.h"
#include "support/fake_clock.h"
#include "support/qt_gui_app.h"

namespace maptest {

struct fake_panel : vz::map_panel {
  // Left writable so that map_view_test::resize can change the size of a panel the view already
  // points to.
  int w, h;
  fake_panel(int w, int h) : w(w), h(h) {}
  int client_width() const override { return w; }
  int client_height() const override { return h; }
  bool progress_tree_visible() const override { return false; }
  int progress_tree_left() const override { return 0; }
  int progress_tree_width() const override { return 0; }
};

struct fake_devices : vz::map_device_list {
  // An address without an entry counts as no device: device_state answers false and leaves the
  // caller's state as it was.
  std::map<int32_t, vz::map_device_state> states;
  bool selected_modem = true;
  bool grid = true, axes = true;
  std::vector<int32_t> left_map;
  bool exists() override { return true; }
  bool device_state(int32_t a, vz::map_device_state& out) override {
    auto it = states.find(a);
    if (it == states.end()) return false;
    out = it->second;
    return true;
  }
  bool selected_is_modem() override { return selected_modem; }
  void device_left_map(int32_t a) override { left_map.push_back(a); }
  // Fail marks of the position packs: address, first good, second good (-1 none).
  std::vector<std::array<int32_t, 3>> fail_marks;
  // The flag is stored as 0 or 1 beside the raw second mark, so address 5 with true and -1 becomes
  // {5, 1, -1}.
  void set_fail_marks(int32_t a, bool first, int second) override { fail_marks.push_back({a, first, second}); }
  bool grid_visible() override { return grid; }
  bool axes_visible() override { return axes; }
  // A stationary beacon of a type the beacon painter draws.
  void add_beacon(int32_t a) {
    // Starting from an empty state means that adding an address again drops the flags a test had
    // set on it. This describes the device only; its item on the map comes from
    // map_view_test::place.
    states[a] = {};
    states[a].active = states[a].beacon = true;
    states[a].type_code = kBeaconType;
  }
  static constexpr int32_t kBeaconType = 42;
  void add_modem(int32_t a) {
    states[a] = {};
    states[a].active = states[a].modem = true;
  }
};

// A floor plan that fills the panel rectangle it was given with one pixel value.
struct fake_floor_plan : vz::map_floor_plan {
  // The edges are inclusive: right 800 and bottom 600 go with a panel of 801 by 601.
  int left = 0, top = 0, right = 0, bottom = 0;
  vz::pixel_t pixel = 0xFF3060A0;
  int draws = 0;
  bool visible() override { return true; }
  void draw(vz::map_canvas& c) override {
    // Counted before the pixels are written, so an override that calls this first can tell the
    // first pass by draws == 1 and let a nested render in just once.
    ++draws;
    for (int y = top; y <= bottom; ++y) c.buf.plot_span(y, left, right, pixel);
  }
  // The transform is ignored, so the rectangle stays put on the screen while the map is zoomed or
  // panned.
  void screen_rect(const vz::taffine_transform_map_view&, int& l, int& t, int& r, int& b) override {
    l = left, t = top, r = right, b = bottom;
  }
};

struct fake_floors : vz::map_floors {
  // Not owned. Null stands for no floor plan; a plan set here has to outlive the renders that use
  // it.
  vz::map_floor_plan* plan = nullptr;
  int rescales = 0;
  bool exists() override { return true; }
  vz::map_floor_plan* top_floor_plan() override { return plan; }
  void request_rescale() override { ++rescales; }
  bool z_visible = true;
  // One answer for whatever is asked; the argument plays no part.
  bool z_range_visible(int32_t) override { return z_visible; }
};

struct fake_window : vz::map_window_link {
  bool shift = false, ctrl = false, left_down = false;
  std::vector<vz::color_t> tints;
  std::vector<std::string> notices;
  std::string hint;
  int hint_id = 0, cancels = 0;
  bool exists() override { return true; }
  bool shift_pressed() override { return shift; }
  bool ctrl_pressed() override { return ctrl; }
  bool panning() override { return false; }
  vz::color_t background_colour() override { return 0xFFFFFF; }
  void set_view_plane_tint(vz::color_t t) override { tints.push_back(t); }
  void view_plane_notice(const std::string& text) override { notices.push_back(text); }
  void show_map_hint(bool show, const std::string& text, int id) override {
    // The comma keeps both assignments under the condition, so a call that hides the hint leaves
    // the last text and id for the test to read.
    if (show) hint = text, hint_id = id;
  }
  void cancel_map_hint() override { ++cancels; }
  std::vector<std::string> shown_notices;
  // Only the text is kept, apart from the notices that come through view_plane_notice.
  void show_notice(const std::string& text, int, vz::color_t, int) override { shown_notices.push_back(text); }
  bool left_button_down() override { return left_down; }
  // Does nothing here; a test that cares about the steps overrides it and records them.
  void request_floor_plan_rebuild(int) override {}
};

struct fake_submap {
  bool mirror = false, service_zone_mirror = false, on_top = true, locked = false;
};

struct fake_submaps : vz::map_submaps {
  std::map<int, fake_submap> list;
  // -1 while no submap is selected. Tests set it directly, as select_submap only records the
  // number it was given.
  int sel = -1;
  bool map_frozen = false;
  int pairs_filled = 0;
  std::vector<int> selected_by_click;
  bool exists() override { return true; }
  int selected() override { return sel; }
  int count() override { return int(list.size()); }
  // The map is ordered by number, so with submaps 7 and 4 this answers 4; with none it answers -1.
  int first() override { return list.empty() ? -1 : list.begin()->first; }
  bool has(int n) override { return list.count(n) > 0; }
  bool frozen() override { return map_frozen; }
  // Indexing adds a default submap for an unknown number, here and in the other accessors that use
  // list[n]. After asking about submap 5 in an empty list, has(5) is true and count() is 1.
  bool locked(int n) override { return list[n].locked; }
  bool mirror(int n) override { return list[n].mirror; }
  void set_mirror(int n, bool on) override { list[n].mirror = on; }
  bool service_zone_mirror(int n) override { return list[n].service_zone_mirror; }
  void set_service_zone_mirror(int n, bool on) override { list[n].service_zone_mirror = on; }
  bool beacons_on_top(int n) override { return list[n].on_top; }
  void set_beacons_on_top(int n, bool on) override { list[n].on_top = on; }
  void fill_shown_pair() override { ++pairs_filled; }
  void select_submap(uint8_t n) override { selected_by_click.push_back(n); }
  std::map<int, vz::color_t> colours;
  std::map<int32_t, int32_t> attached;  // beacon -> mobile beacon its submap is attached to
  std::vector<int32_t> filtered_out;
  bool submap_colour(int n, vz::color_t& out) override {
    auto it = colours.find(n);
    if (it == colours.end()) return false;
    out = it->second;
    return true;
  }
  // Looking before indexing keeps a mere question from adding an entry; 0 means not attached.
  int32_t attached_rovik_of(int32_t b) override { return attached.count(b) ? attached[b] : 0; }
  bool beacon_passes_filter(int32_t a) override {
    // The list names the beacons to reject, so while it is empty each beacon passes.
    return std::find(filtered_out.begin(), filtered_out.end(), a) == filtered_out.end();
  }
};

struct fake_modem : vz::map_modem {
  bool active = false, mirror = false, two = false;
  // One list for all three kinds, so a test can check their order against each other. The mirror
  // and two-submap setters change their flags without a line here.
  std::vector<std::string> log;  // writes, commands and action-log lines in order
  bool exists() override { return true; }
  bool is_active_modem() override { return active; }
  bool map_mirror() override { return mirror; }
  void set_map_mirror(bool on) override { mirror = on; }
  void write_submap_params() override { log.push_back("write submap"); }
  void write_router_params() override { log.push_back("write router"); }
  void send_submap_command(int c, int n) override { log.push_back("command " + std::to_string(c) + " " + std::to_string(n)); }
  bool two_submap_mode() override { return two; }
  void set_two_submap_mode(bool on) override { two = on; }
  void action_log(const std::string& text, int n, bool v) override {
    // For example, text "mirror" with 2 and true is logged as "mirror 2 1".
    log.push_back(text + " " + std::to_string(n) + " " + (v ? "1" : "0"));
  }
};

// Each picture a filled square of its own colour on a white key.
struct fake_pictures : vz::map_picture_source {
  std::map<vz::map_picture, QImage> images;
  // A picture is built when first asked for and then kept. Entries of a std::map don't move, so a
  // returned pointer stays valid while further pictures are added.
  const QImage* picture(vz::map_picture id) override {
    if (id == vz::map_picture::none) return nullptr;
    auto it = images.find(id);
    if (it == images.end()) {
      // Relies on the order of the enum: whatever lies from view_xy to view_xy_submap gets the
      // wider image.
      const bool plane = id >= vz::map_picture::view_xy && id <= vz::map_picture::view_xy_submap;
      QImage img(plane ? 65 : 43, 40, QImage::Format_ARGB32);
      img.fill(Qt::white);
      // Red carries the id: picture 3 gets 30. qRgb keeps the low eight bits, so from 26 on it
      // wraps, 260 becoming 4.
      const QRgb c = qRgb(10 * int(id), 40, 200);
      // Fills pixels 10 to 29 both ways and leaves a white margin around the square.
      for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) img.setPixel(x, y, c);
      it = images.emplace(id, img).first;
    }
    return &it->second;
  }
};

class map_view_test : public ::testing::Test {
 protected:
  // Wires the fakes but makes no view, so a test can still swap a link, such as the window, before
  // it calls make_view.
  map_view_test() : panel(801, 601) {
    testsupport::qt_gui_app();
    // The parameters are global, so they are reset here to keep one test's changes from reaching
    // the next.
    vz::set_global_params_defaults();
    links.devices = &devices;
    links.floors = &floors;
    links.window = &window;
    links.pictures = &pictures;
    links.submaps = &submaps;
    links.modem = &modem;
    resize(801, 601);
  }
  void make_view() {
    // May be called again within a test: the new view starts without the old one's items, while
    // the transform, clock and fakes keep their state.
    view = std::make_unique<vz::trobot_map_view>(links, transform);
    view->set_panel(&panel);
    view->create_map_items();
  }
  void resize(int w, int h) {
    // Panel, buffer and clip change together so that the view lays out for the same area it draws
    // into.
    panel.w = w;
    panel.h = h;
    buf.resize(w, h);
    buf.set_clip(w, h);
  }
  void render() {
    // Clears the last frame, so a pixel read afterwards comes from this pass or is the background.
    // Buttons get their places while drawing, so render before pressing one.
    buf.fill(0, 0, kBackground);
    view->render_map_view(buf, 0);
  }
  // A device of the address with its drawn and map position at the world point.
  vz::tdrawitem_ultrasound_beacon_calc* place(int32_t address, double x, double y) {
    // Uses key 0, so placing an address again moves the same item. The view must exist by now.
    auto* item = view->get_or_create_device_item(address, 0);
    item->set_position({x, y, 0});
    // Both positions start equal; a test that needs them apart sets one again afterwards.
    item->set_map_position({x, y, 0});
    item->position_hidden = false;
    item->fresh = true;
    return item;
  }

  static constexpr vz::pixel_t kBackground = 0xFFFFFFFF;
  testsupport::fake_clock clock;
  fake_panel panel;
  fake_devices devices;
  fake_floors floors;
  fake_window window;
  fake_pictures pictures;
  fake_submaps submaps;
  fake_modem modem;
  vz::map_view_links links;
  vz::taffine_transform_screen transform;
  vz::tbmp_buf buf{801, 601};
  // Declared last and so destroyed first, while the fakes, links and transform above still exist.
  std::unique_ptr<vz::trobot_map_view> view;
};

}  // namespace maptest
