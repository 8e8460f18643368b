// The map-build assistant's window in the program: made at start-up in its place of the
// window order, it becomes the assistant model's window (samples, restarts, the build's
// end), opens from the Tools menu's item and, in the automatic-map-build edition, by itself
// once the program runs. Its map side is plugged when the map window exists.

#include <typeinfo>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/state/build_profile.h"
#include "base/state/global_state.h"
#include "base/timers/action_timers.h"
#include "devices/blocks/network_blocks.h"
#include "devices/params/choice_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/assistant/abm_form.h"
#include "map/assistant/abm_instruction_steps.h"
#include "map/assistant/abm_located_track.h"
#include "map/assistant/abm_walking_checks.h"
#include "map/assistant/window/form/simulate_map_form.h"
#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/view/track_dots.h"
#include "map/window/map_window.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// The assistant's subscriber of action timer 6, which opens it after start-up.
constexpr int32_t kOpenDelayTimer = 6;
constexpr int32_t kOpenDelaySubscriber = 30;
// The view's ultrasound track path of the clusters' dots.
constexpr int kClusterTrackPath = 0;

Tsimulate_map_form* g_form = nullptr;

tsimulate_map_logic& logic() {
  static tsimulate_map_logic* l = new tsimulate_map_logic(make_abm_assistant());
  return *l;
}

class devices_for_abm_window final : public abm_window_devices {
 public:
  bool modem_active() override {
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d = list ? list->device(0) : nullptr;
    return d && d->active && device_type_is_modem(d->type_code);
  }
  void select_first_active_rovik() override {
    trobots_list* list = robots_list();
    if (!list) return;
    for (int a = 0; a < trobots_list::kDeviceCount; ++a)
      if (trobot_vodudoduz_parameters* d = list->device_record(a); d && d->active && device_type_is_rovik(d->type_code)) {
        list->set_selected_device(d);
        return;
      }
  }
  int32_t awake_rovik_count() override {
    trobots_list* list = robots_list();
    return list ? list->awake_rovik_count() : 0;
  }
  void refresh_selected_device() override {
    trobots_list* list = robots_list();
    if (trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr) d->update_applicability();
  }
  void enable_modem_auto_build() override {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d = list ? list->device(0) : nullptr;
    if (!d || !device_type_is_modem(d->type_code) || !d->rows.automatic_map_build_enabled) return;
    if (d->rows.automatic_map_build_enabled->is_enabled()) return;
    d->rows.automatic_map_build_enabled->set_enabled(true);
    write_router_params(*d, false, false);
  }
  bool device_inactive(int32_t address) override {
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
    return d && !d->active;
  }
  void make_demo_beacon(int32_t address) override {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
    if (!d) return;
    d->active = true;
    d->firmware_major = 9, d->firmware_minor = 20, d->firmware_build = 0;
    d->fill_demo_beacon();
    d->set_active(true);
    d->mark_identification_read();
    d->set_init_confirmed(true);
  }
  void set_absent(int32_t address) override {
    trobots_list* list = robots_list();
    if (trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr) d->set_active(false);
  }
};

class map_for_abm_window final : public abm_window_map {
 public:
  map_for_abm_window(trobot_map_view& view, Tvodudoduz_graph_form& form) : view_(view), form_(form) {}
  void show_notice(const std::string& line1, const std::string& line2, double seconds, int32_t colour,
                   int32_t font_size) override {
    form_.show_notice2(line1, line2, int(seconds), uint32_t(colour), font_size);
  }
  void post_message(const std::string&, double, int32_t) override {}
  bool fresh_notice_running() override { return form_.notice().changed && form_.notice().has_seconds(1); }
  void extend_notice(int32_t seconds) override { form_.extend_notice(seconds); }
  void request_redraw() override {}
  bool view_animating() override { return view_.view_animating(); }
  bool map_frozen() override { return main_submaps().map_frozen(); }
  bool item_at_edge(int32_t, bool&) override { return false; }
  std::vector<std::pair<int32_t, bool>> device_items() override {
    std::vector<std::pair<int32_t, bool>> out;
    for (const auto& item : view_.device_items)
      if (item && item->address() >= 1 && item->address() <= 255) out.emplace_back(item->address(), item->is_rovik);
    return out;
  }
  void set_item_height(int32_t address, double z) override {
    tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
    if (!item) return;
    tvector_3d p = item->map_position();
    p.z = z;
    item->set_position(p);
    item->set_map_position(p);
  }
  bool place_built_beacon(int32_t address, const tvector_3d& p) override {
    tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
    if (!item) return false;
    place(*item, p);
    return true;
  }
  void place_demo_beacon(int32_t address, const tvector_3d& p) override {
    if (address < 0 || address > 255) return;
    if (tdrawitem_ultrasound_beacon_calc* item = view_.get_or_create_device_item(address, 0)) {
      place(*item, p);
      item->is_rovik = false;
    }
  }
  void remove_device_item(int32_t address) override { view_.remove_device_item(address); }
  void clear_cluster_track() override {
    if (tdrawitem_dotted_path* path = view_.track_path(kClusterTrackPath)) path->clear();
  }

 private:
  static void place(tdrawitem_ultrasound_beacon_calc& item, const tvector_3d& p) {
    item.set_position(p);
    item.set_map_position(p);
    item.position_hidden = false;
    item.glide_end = 0;
    item.gliding = false;
  }
  trobot_map_view& view_;
  Tvodudoduz_graph_form& form_;
};

void open_delayed() {
  if (g_form) g_form->open_assistant_delayed(app_running());
}

}  // namespace

void wire_abm_window() {
  tsimulate_map_logic& l = logic();
  l.assistant.links.window = &l;
  static devices_for_abm_window devices;
  l.links.devices = &devices;
  static tabm_walking_checks checks;
  l.links.checks = &checks;
  static tabm_instruction_steps steps;
  l.links.steps = &steps;
  static tabm_located_track located(checks);
  l.links.located = &located;
  register_window("Tsimulate_map_form", [](QWidget* main) -> QWidget* {
    g_form = new Tsimulate_map_form(logic(), main);
    static abm_qt_gui_thread* gui = nullptr;
    if (!gui) gui = new abm_qt_gui_thread(g_form);
    logic().links.gui = gui;
    return g_form;
  });
  window_links().open_window["map_simulator_item"] = [] {
    if (g_form) g_form->open_assistant();
  };
  if (typeid(current_profile()) == typeid(tvodudoduz_profile_auto_map_build))
    action_timers().subscribe(kOpenDelayTimer, &open_delayed, kOpenDelaySubscriber, "Auto build map open delay");
}

void plug_abm_window_map(trobot_map_view& view, Tvodudoduz_graph_form& form) {
  static map_for_abm_window* map = nullptr;
  if (!map) map = new map_for_abm_window(view, form);
  logic().links.map = map;
}

void assistant_reactivate_current_cluster() {
  if (g_form) logic().reactivate_current_cluster();
}

void assistant_drop_beacon(int32_t address) {
  if (g_form) logic().drop_beacon(address);
}

}  // namespace vz
