#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include <QCursor>

#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "app/shell/modifier_keys.h"
#include "app/shell/port_connection.h"
#include "app/shell/shell_stand_ins.h"
#include "app/shell/startup.h"
#include "app/tools/distance_correction.h"
#include "app/tools/input_box_form.h"
#include "base/state/stand_ins.h"
#include "devices/blocks/address_dialogs.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/debug_block.h"
#include "devices/blocks/fusion_params.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_rows_link.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/loaded_defaults_portions.h"
#include "devices/links/device_links.h"
#include "devices/ports/port_units.h"
#include "devices/records/applicability.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_model.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "live/trackers/recorder.h"
#include "map/view/polled_positions.h"
#include "app/shell/device_rates_for_shell.h"
#include "program/wiring/wiring.h"
#include "tessaro.h"

namespace vz {

namespace {

// A mobile beacon's IMU answer gives the on-device recorder its episode settings. The
// recorder has no use for the shortest episode, so it is not passed on.
class live_recorder_episodes : public fusion_recorder_link {
 public:
  void set_episode_params(int32_t address, double move_m, double quiet_s, double, double margin_s) override {
    recorder().set_device_params(address, move_m, quiet_s, margin_s);
  }
};

// The pen of a device driven by the mouse follows the main window's mouse buttons.
class shell_desktop : public shell_link {
 public:
  bool main_window_exists() override { return main_form() != nullptr; }
  bool left_mouse_held() override { return left_mouse_down(); }
  bool right_mouse_held() override { return right_mouse_down(); }
};

// The address dialogs ask through the shell's input box, placed beside the pointer.
class shell_integer_box : public integer_input_box {
 public:
  void ask_int(const std::string& caption, int32_t value, int32_t min, int32_t max,
               std::function<void(int32_t)> confirmed) override {
    Tinputbox_adv_form* box = inputbox_adv_form();
    if (!box) return;
    const QPoint at = QCursor::pos();
    form_set_pos(box, pack_point(at.x() + 2, at.y() + 2));
    box->ask_int(QString::fromStdString(caption), value, min, max, [box, confirmed = std::move(confirmed)] {
      if (box->confirmed) confirmed(box->int_value());
    });
  }
};

// A link whose area is not built yet gets the area's stand-in.
template <class StandIn, class Link>
void plug_stand_in(Link*& slot) {
  static StandIn stand_in_object;
  slot = &stand_in_object;
}

// What the connection text says of the units: device 0 on the main port and the units
// on ports of their own, by their model captions, and whether device 0 is the main modem.
void fill_connection_facts(connection_facts& facts) {
  facts.port_open = robot_port_opened() != 0;
  trobots_list* list = robots_list();
  if (!list) return;
  facts.device_list = true;
  const trobot_vodudoduz_parameters* main_unit = list->device0();
  facts.device0 = true;
  facts.device0_caption = device_button_caption(*main_unit);
  facts.device0_type = main_unit->type_code;
  facts.modem_port_name = modem_port_name();
  facts.not_main_modem = !check_main_modem_changed();
  facts.main_modem_id = main_modem_guard().main_modem_cpu;
  for (const auto& unit : list->units()) {
    const auto* usb = dynamic_cast<const trobot_vodudoduz_parameters_ext_usb*>(unit.get());
    if (!usb) continue;
    connection_unit entry;
    entry.caption = device_button_caption(*usb);
    entry.port_name = usb->port_name;
    entry.is_rhu = device_is_rhu(usb);
    facts.ext_units.push_back(std::move(entry));
  }
}

// The main window's connection text reads the device list.
class device_list_connection : public connection_view {
 public:
  void fill_connection(connection_facts& facts) override { fill_connection_facts(facts); }
};

// The device list's part in the main window: its existence, its selection, its bar,
// device 0's state and its rate rows, the deactivation and the units on ports of their own.
class device_list_existence : public device_list_view {
 public:
  bool exists() override { return robots_list() != nullptr; }
  std::optional<int32_t> location_update_mode() override { return rates_.location_update_mode(); }
  void set_system_rate_row(double rate) override { rates_.set_system_rate_row(rate); }
  void set_rovik_rate_row(double rate, bool no_data) override { rates_.set_rovik_rate_row(rate, no_data); }
  void show_rovik_fix_rate_row(bool has, double rate) override { rates_.show_rovik_fix_rate_row(has, rate); }
  void update_selected_applicability() override {
    trobots_list* list = robots_list();
    if (trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr) d->update_applicability();
  }
  bool high_resolution_mode() override { return vz::high_resolution_mode(robots_list()); }
  bool beacons_autodetect() override { return beacons_autodetect_enabled(); }
  void set_beacons_autodetect(bool on) override { vz::set_beacons_autodetect(on); }
  void relayout_device_buttons() override {
    if (trobots_list* list = robots_list()) list->layout_device_buttons(0, true);
  }
  bool selected_is_robot() override { return robots_list() && robots_list()->selected_is_robot(); }
  bool selected_is_device0() override {
    trobots_list* list = robots_list();
    return list && list->selected_device() && list->selected_device() == list->device0();
  }
  std::optional<uint8_t> selected_type_code() override {
    trobots_list* list = robots_list();
    if (!list || !list->selected_device()) return std::nullopt;
    return list->selected_device()->type_code;
  }
  bool device0_active() override {
    trobots_list* list = robots_list();
    return list && list->device0() && list->device0()->active;
  }
  bool device0_link_stale() override {
    trobots_list* list = robots_list();
    return list && list->device0() && list->device0()->is_link_stale();
  }
  bool port_opened() override { return robot_port_opened() != 0; }
  void deactivate_all() override {
    if (trobots_list* list = robots_list()) list->deactivate_all();
  }
  bool usb_ports_list_changed() override { return kv_ports_list_changed() != 0; }
  void refresh_ext_usb_units() override {
    if (tport_units* units = port_units()) units->refresh_ext_usb_units();
  }
  void set_tx_radio_block_policy(bool on, bool persist, const std::string& source) override {
    vz::set_tx_radio_block_policy(on, persist, source);
  }

 private:
  device0_rate_rows rates_{&robots_list};
};

// The device list takes the IMU records of the position pack, the wake that an
// address change gated by CPU id asks for and the panel's "Keep radio" box, re-checks the
// modem after a failed exchange and tells a lost device; the rest of its handling (device
// 0's map-erase and submap-pending marks, the radio-to-USB unit's refresh) still stands in.
class device_list_services : public device_list_stand_in {
 public:
  // Device 0's version read is made when missing and moved up, or started.
  void restart_modem_version_read() override {
    trobots_list* list = robots_list();
    if (trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr)
      d0->request<trobot_async_getversion>().start();
  }
  bool device_is_lost(const trobot_vodudoduz_parameters* device) override { return device && device->is_lost(); }
  void coordinates_pack_imu_answer(const imu_via_modem& imu) override {
    static_assert(sizeof(imu_via_modem) == kImuPackRecordSize);
    trobots_list* list = robots_list();
    if (!list) return;
    std::array<uint8_t, kImuPackRecordSize> bytes;
    std::memcpy(bytes.data(), &imu, bytes.size());
    list->take_pack_imu_record(bytes.data());
  }
  void cpu_gated_command_done(uint8_t address) override {
    if (trobots_list* list = robots_list()) list->schedule_wake(address);
  }
  // The hold of the position packs is the map's: the packs' applier reads the same count.
  int32_t submap_countdown() override { return coordinates_pack_state().hold; }
  void set_submap_countdown(int32_t checks) override { hold_coordinates_packs(checks); }
  void lower_submap_countdown() override { lower_coordinates_pack_hold(); }
  bool keep_radio_option() override { return keep_radio(); }
  void run_system_check() override { run_system_check_now(); }
};

// The start-up's device steps: the model start, where the defaults (shipped files, radio
// system profiles, supported versions) start first, as the records use them; and device 0
// showing a made-up modem until a unit answers. The distance table's three handlers and the
// IMU angle-lock default name neither the handlers nor a setting or mode, so they stay with
// the stand-in.
class device_model_start_step : public startup_device_stand_in {
 public:
  device_model_start_step()
      : startup_device_stand_in("start-up -> device model: distance-table handlers, IMU angle-lock default") {}
  void device_model_start() override {
    defaults_unit_start();
    vz::device_model_start();
    start_device_model_beats();
  }
  void fill_demo_modem() override {
    trobots_list* list = robots_list();
    if (trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr) d0->fill_demo_modem(false);
  }
};

// A measured distance gradient is reduced by the program's distance-correction fit: the
// first number of a point is the reference, the second the measured distance.
class program_grad_fit : public grad_table_builder {
 public:
  std::vector<uint8_t> build(const std::vector<tcal_line>& sorted_points) override {
    std::vector<correction_pair> pairs;
    pairs.reserve(sorted_points.size());
    for (const auto& p : sorted_points) pairs.push_back({p.value, p.distance});
    return distance_correction_fit(pairs);
  }
};

}  // namespace

void wire_devices() {
  static tessaro_port library_port;
  static shell_desktop desktop;
  device_link_set& links = device_links();
  links.port = &library_port;
  links.shell = &desktop;
  links.map_view = &devices_map_view_link();
  links.map_data = &devices_map_data_link();
  plug_stand_in<firmware_stand_in>(links.firmware);
  plug_stand_in<diagnostics_stand_in>(links.diagnostics);
  plug_stand_in<robots_stand_in>(links.robots);
  plug_stand_in<bench_stand_in>(links.bench);
  static device_list_services list_services;
  links.device_list = &list_services;
  // The network blocks carry the radio and routed-device actions; names and captions
  // stay with the stand-in part until the device list's rows link exists.
  static network_record_rows network_rows;
  links.rows = &network_rows;
  static loaded_defaults_portions loaded_defaults;
  links.defaults = &loaded_defaults;
  static program_grad_fit grad_fit;
  defaults_settings().grad_builder = &grad_fit;
  static shell_integer_box integer_box;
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
  // The block answers' diagnostic windows and the RHU post-processing rows.
  note_if_stand_in(block_windows_link());
  note_if_stand_in(rhu_rows());
  static live_recorder_episodes recorder_episodes;
  fusion_recorder() = &recorder_episodes;

  static device_model_start_step model_start;
  start_links().devices = &model_start;
  add_port_opened_listener(&device_model_port_opened);
  add_port_health_check(&device_model_modem_watchdog);
  wire_device_model_hooks();

  static device_list_existence list_view;
  static device_list_connection connection;
  auto& window = window_links();
  window.devices = &list_view;
  window.connection = &connection;

  // An interface-mode switch re-runs every record's applicability rules.
  static applicability_mode_refresh applicability_refresh;
  set_mode_refresh_hook(mode_refresh_slot::devices, &applicability_refresh);
}

}  // namespace vz
