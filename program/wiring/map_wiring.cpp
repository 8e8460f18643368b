// The map: the one map view and the map window, made at the start-up's post-creation step
// and docked into the main window's workspace; the window serves what the main window and
// the start-up ask of it, and reads the device list for the state of the device it shows.

#include <algorithm>

#include "app/shell/main_menu.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "app/shell/shell_stand_ins.h"
#include "app/shell/startup.h"
#include "app/widgets/device_bar_widget.h"
#include "base/state/stand_ins.h"
#include "base/util/open_hook.h"
#include "devices/links/map_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/live_links.h"
#include "map/view/map_view.h"
#include "map/view/polled_positions.h"
#include "map/window/map_window.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

struct map_parts {
  // Never destroyed: the window, the device code and the live data refer to it until exit,
  // and the transforms it listens to are gone before a static owner would free it.
  trobot_map_view* view = nullptr;
  Tvodudoduz_graph_form* form = nullptr;  // owned by the main window's dock site
};

map_parts& parts() {
  static map_parts p;
  return p;
}

// The device the map looks at, from the device list.
class devices_for_map_window : public map_window_devices {
 public:
  bool exists() override { return robots_list() != nullptr; }
  reference_device reference() override {
    trobots_list* list = robots_list();
    if (!list) return {};
    trobot_vodudoduz_parameters* d = list->selected_device();
    if (!d) d = list->device(0);
    if (!d) return {};
    return {.exists = true,
            .active = d->active,
            .intermediate_firmware = (d->hardware_code & 0x80) != 0,
            .bootloader = d->is_in_bootloader(),
            .sleeping = d->sleeping};
  }
  // The beacon pressed on the map is chosen by the drag service, which the map has not yet.
  void select_pressed_device() override {}
  // The track dots belong to the device items of the map view, which clear their own.
  void clear_device_tracks() override {}
  std::vector<robot_sleep_facts> robots() override { return {}; }
  bool modem_active() override {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d = list ? list->device(0) : nullptr;
    return d && d->is_active_modem();
  }
  void write_robots_sleeping(const std::array<uint8_t, 32>&) override {}
};

class shell_for_map_window : public map_window_shell {
 public:
  void show_request_counters(const std::string& text) override {
    if (Tmainform* f = main_form()) f->set_status_panel(3, QString::fromStdString(text));
  }
  void open_product_site() override {
    if (open_document_hook()) open_document_hook()(help_page_address("menu_help_korvane_item"));
  }
};

// What the main window asks of the map window; what the window has not yet (stream
// capture, the curve buttons, robot control, the virtual pen) keeps the stand-in's answer.
class map_window_for_shell : public map_window_stand_in {
 public:
  map_window_for_shell() : map_window_stand_in("main window -> map window: stream capture, curves, robots, pen") {}
  int32_t view_plane() override { return parts().view ? parts().view->transform().view_plane() : 0; }
  void post_message(int slot, const std::string& text, double seconds, uint32_t colour) override {
    if (auto* f = parts().form) f->post_status(slot, text, seconds, colour);
  }
  void show_notice(const std::string& line1, double seconds, uint32_t colour) override {
    if (auto* f = parts().form) f->show_notice2(line1, "", int(seconds), colour, 12);
  }
  void redraw() override {
    if (auto* f = parts().form) f->repaint_requested = true;
  }
  void recalc_left_buttons() override {
    if (auto* f = parts().form) f->repaint_requested = true;
  }
  bool panel_shown(int panel) override {
    auto* f = parts().form;
    return !f || !f->slides()[side_of(panel)].hidden();
  }
  void set_panel_shown(int panel, bool shown) override {
    if (auto* f = parts().form) f->set_panel_hidden(side_of(panel), !shown);
  }

 private:
  static side_panel side_of(int panel) {
    return panel == 1 ? side_panel::right : panel == 2 ? side_panel::bottom : side_panel::top;
  }
};

// The start-up's map steps: the window is made and docked at the second one; the floors,
// the map pages and the saved view are the map data's, which keeps the stand-in's answers.
class map_startup : public startup_map_stand_in {
 public:
  map_startup() : startup_map_stand_in("start-up -> map data: floors, map pages, saved view") {}
  void map_post_init_2() override {
    map_parts& p = parts();
    Tmainform* main = main_form();
    if (p.form || !main) return;
    p.view = new trobot_map_view();
    set_current_map_view(p.view);
    p.form = new Tvodudoduz_graph_form(*p.view, map_window_links{&devices_, &shell_});
    p.view->links().window = p.form;
    main->dock_site()->dock(p.form);
    p.form->finish_creation();
    if (trobots_list* devices = robots_list()) p.form->set_device_bar(new device_bar_widget(*devices));
  }

 private:
  devices_for_map_window devices_;
  shell_for_map_window shell_;
};

// The device code's link to the map view: the coordinates packs reach the map's device
// items; what the map window answers still comes from its stand-in, until that window
// is plugged.
class map_view_for_devices : public map_view_stand_in {
 public:
  void apply_devices_coordinates_pack(const devices_coordinates_pack& pack) override {
    if (trobot_map_view* view = current_map_view()) vz::apply_devices_coordinates_pack(*view, pack);
  }
};

// The live data's positions reach the map view's device items. The window's message lists,
// the modem's position reports and the own fixes keep the stand-in's answers.
class map_for_live : public live_map {
 public:
  bool view_exists() override { return current_map_view() != nullptr; }
  bool update_device_position(int32_t address, const map_position_update& u) override {
    tdrawitem_ultrasound_beacon_calc* item = item_of(address);
    if (!item) return false;
    if (u.stamp != 0) item->set_pending_stream_time(u.stamp, u.kind);
    const uint32_t flags = uint32_t(u.kind) | (u.invalid ? kFixNotNew : 0);
    item->update_device_position(float(u.x), float(u.y), float(u.z), uint8_t(u.style),
                                 uint8_t(std::clamp(u.quality, 0, 100)), flags, false);
    return true;
  }
  void set_heading(int32_t address, bool valid, double degrees) override {
    if (auto* item = item_of(address)) item->set_heading(float(degrees), valid);
  }
  void add_restored_point(int32_t address, double x, double y, double z, int64_t stamp) override {
    if (auto* item = item_of(address)) item->update_device_position_gap_filled(float(x), float(y), float(z), stamp);
  }
  void mark_repaint() override {
    if (auto* f = parts().form) f->repaint_requested = true;
  }
  void apply_position_report(int32_t, double, double, double) override {}
  void apply_own_fix(const own_fix&) override {}
  void post_message(message_list, int32_t, const std::string&, int32_t, uint32_t) override {}

 private:
  static tdrawitem_ultrasound_beacon_calc* item_of(int32_t address) {
    trobot_map_view* view = current_map_view();
    if (!view || address < 0 || address > 255) return nullptr;
    return view->get_or_create_device_item(address, 0);
  }
};

}  // namespace

map_view_link& devices_map_view_link() {
  static map_view_for_devices link;
  return link;
}

void wire_map() {
  static map_for_live live_positions;
  live_links().map = &live_positions;
  note_stand_in("live data -> map window: message lists, modem position reports, own fixes");
  static map_window_for_shell window;
  static map_startup startup;
  window_links().map = &window;
  start_links().map = &startup;
  // The window's own links still standing in (the two above are noted with the others).
  note_stand_in("map window -> device list: pressed-beacon selection, track clearing, robots' sleeping list");
}

}  // namespace vz
