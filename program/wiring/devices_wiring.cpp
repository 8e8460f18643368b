#include <vector>

#include "app/shell/device_list_for_shell.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "app/shell/modifier_keys.h"
#include "app/shell/port_connection.h"
#include "app/shell/shell_stand_ins.h"
#include "app/shell/startup.h"
#include "app/tools/color_dialog_form.h"
#include "app/tools/distance_correction.h"
#include "app/tools/input_box_form.h"
#include "base/device_helpers/raw_distances.h"
#include "base/state/stand_ins.h"
#include "devices/blocks/address_dialogs.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/debug_block.h"
#include "devices/blocks/fusion_params.h"
#include "devices/blocks/network_rows_link.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/loaded_defaults_portions.h"
#include "devices/links/device_links.h"
#include "devices/records/applicability.h"
#include "devices/records/device_model.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "live/links/fusion_recorder_link_on_recorder.h"
#include "live/trackers/recorder.h"
#include "map/data/range_matrix.h"
#include "map/links/device_list_link_on_map_window.h"
#include "map/links/range_matrix_listener_on_raw_distances.h"
#include "program/wiring/wiring.h"
#include "tessaro.h"

namespace vz {

namespace {

// The pen of a device driven by the mouse follows the main window's mouse buttons.
class shell_desktop : public shell_link {
 public:
  bool main_window_exists() override { return main_form() != nullptr; }
  bool left_mouse_held() override { return left_mouse_down(); }
  bool right_mouse_held() override { return right_mouse_down(); }
};

// A link whose area is not built yet gets the area's stand-in.
template <class StandIn, class Link>
void plug_stand_in(Link*& slot) {
  static StandIn stand_in_object;
  slot = &stand_in_object;
}

class device_model_start_step final : public startup_device_steps {
 public:
  void device_model_start() override {
    defaults_unit_start();
    vz::device_model_start();
    start_device_model_beats();
  }
  void raw_distances_start() override {
    static range_matrix_listener_on_raw_distances collector;
    static bool subscribed = false;
    if (!subscribed) main_range_matrix().subscribe(&collector);
    subscribed = true;
  }
  void fill_demo_modem() override {
    trobots_list* list = robots_list();
    if (trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr) d0->fill_demo_modem(false);
  }
  void distance_table_handlers() override {}
  void imu_angle_lock_default() override {}
};

}  // namespace

void wire_devices() {
  static tessaro_port library_port;
  static shell_desktop desktop;
  device_link_set& links = device_links();
  links.port = &library_port;
  links.shell = &desktop;
  links.map_view = &devices_map_view_link();
  note_stand_in("devices -> map view and map window: beacon hold-off");
  links.map_data = &devices_map_data_link();
  plug_stand_in<firmware_stand_in>(links.firmware);
  plug_stand_in<robots_stand_in>(links.robots);
  // The device list's handling the device code asks for.
  static device_list_link_on_map_window list_services(&robots_list, &run_system_check_now);
  links.device_list = &list_services;
  // The network blocks carry the radio and routed-device actions, names and captions; a
  // record whose colour the colour dialog picks shows the pick.
  static network_record_rows network_rows;
  network_rows.colour_pick = [](const trobot_vodudoduz_parameters* d) -> std::optional<uint32_t> {
    Tmy_color_dialog_form* dialog = my_color_dialog_form();
    trobots_list* list = robots_list();
    const int32_t picked = dialog ? dialog->picked_device() : -1;
    if (!list || picked < 0) return std::nullopt;
    const trobot_vodudoduz_parameters* shown =
        dialog->picked_robot() ? list->robot_record(picked) : list->device_record(picked);
    if (shown != d) return std::nullopt;
    return dialog->selected_color();
  };
  links.rows = &network_rows;
  static loaded_defaults_portions loaded_defaults;
  links.defaults = &loaded_defaults;
  static distance_correction_grad_fit grad_fit;
  defaults_settings().grad_builder = &grad_fit;
  static integer_box_at_pointer integer_box(&inputbox_adv_form);
  integer_input_box_link() = &integer_box;
  plug_supervisor_devices();
  // Every link still served by a stand-in, including one this file forgot to plug, is
  // named in the events log at start-up. The live data's and the firmware update's links
  // are plugged whole later (wire_live, wire_firmware_write): the program's wiring names
  // them once every area is wired. The others are passed on by later areas, each over the
  // one before, so what stands in at the bottom of them is named here.
  for (const stand_in* s : device_stand_ins_in_use())
    if (s != dynamic_cast<const stand_in*>(links.live) && s != dynamic_cast<const stand_in*>(links.firmware))
      note_stand_in(*s);
  // The RHU post-processing rows: the later windows lay their shares over these, so what
  // stands at the bottom is named now.
  note_if_stand_in(rhu_rows());
  static fusion_recorder_link_on_recorder recorder_episodes;
  fusion_recorder() = &recorder_episodes;

  static device_model_start_step model_start;
  start_links().devices = &model_start;
  note_stand_in("start-up -> device model: distance-table handlers, IMU angle-lock default");
  add_port_opened_listener(&device_model_port_opened);
  add_port_health_check(&device_model_modem_watchdog);
  wire_device_model_hooks();

  static device_list_view_on_device_list list_view(&robots_list);
  static connection_view_on_device_list connection(&robots_list);
  auto& window = window_links();
  window.devices = &list_view;
  window.connection = &connection;

  // An interface-mode switch re-runs every record's applicability rules.
  static applicability_mode_refresh applicability_refresh;
  set_mode_refresh_hook(mode_refresh_slot::devices, &applicability_refresh);
}

}  // namespace vz
