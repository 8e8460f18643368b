// The robot test bench: made at start-up, opened from the main menu's "Devices multitest"
// and the map's test shortcut when the selected device is a robot. The Kubrel-2 payload
// handler hands it the robot's own test records, the receive oscilloscope runs its sound
// and omni stages and reports back, the main window's test-finish check keeps its print
// permission, and its rows go into the robot workbook and its CSV twin in the tests folder,
// asking with the copy dialog when a stored factory or band differs from the bench's.
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <QCheckBox>

#include "app/shell/window_registry.h"
#include "app/widgets/edit_wrappers.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "bench/results/robots_db.h"
#include "bench/results/window/setup_copy_dlg.h"
#include "bench/robot/robot_bench_devices.h"
#include "bench/robot/window/robot_bench_form.h"
#include "bench/run_folder.h"
#include "devices/params/identity_rows.h"
#include "devices/params/radio_register_rows.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "map/window/map_window.h"
#include "program/wiring/wiring.h"
#include "robots/payload/kubrel/kubrel_links.h"

namespace vz {

namespace {

QPointer<Tdevices_db_robot_form> g_robot_window;

trobot_bench* robot_bench() { return g_robot_window ? &g_robot_window->bench() : nullptr; }

// The receive oscilloscope in the robot bench's stages, and the map window's player.
class robot_bench_stage_windows final : public robot_bench_windows {
 public:
  void open_oscilloscope(const robot_oscilloscope_stage& s) override {
    Tusound_rx_form* w = receive_oscilloscope_window();
    if (!w) return;
    w->open_window(s.kind, true);
    w->set_bench_labels(s.picture_prefix, s.title);
    w->bench_stage = s.stage;
    w->clear_chart_series();
    if (s.amplifier) w->rx_amp_wrap().set_value(*s.amplifier);
    if (s.direction != 0) w->set_signal_direction(s.direction);
    if (const QScreen* screen = w->screen())
      w->move(screen->availableGeometry().right() + 1 - w->frameGeometry().width(), w->y());
    if (s.channel_test) w->test_chans_buttonClick();
  }
  robot_oscilloscope_reading oscilloscope() override {
    Tusound_rx_form* w = receive_oscilloscope_window();
    if (!w) return {};
    robot_oscilloscope_reading r;
    r.result_text = w->last_picture_name;
    // The link strength the modem reports for the device the oscilloscope read.
    if (trobot_vodudoduz_parameters* d = w->current_device(); d && d->rows.rssi) r.rssi = int32_t(d->rows.rssi->value());
    return r;
  }
  void set_single_tx(bool on) override {
    if (Tusound_rx_form* w = receive_oscilloscope_window(); w && w->single_tx_check) w->single_tx_check->setChecked(on);
  }
  int32_t reference_address() override {
    Tusound_rx_form* w = receive_oscilloscope_window();
    return w ? w->beacon_wrap().value() : -1;
  }
  void set_reference_address(int32_t address) override {
    if (Tusound_rx_form* w = receive_oscilloscope_window()) w->beacon_wrap().set_value(address);
  }
  void realtime_player_off() override {
    if (!gparams().realtime_player) return;
    gparams().realtime_player = false;
    write_settings_file();
    if (Tvodudoduz_graph_form* f = map_window_form()) f->update();
  }
};

// A selected robot's polling beat reaches the oscilloscope as the beat of the device the
// robot bench's stage reads, and no other window; without the bench's stage it reaches
// nothing.
class robot_bench_oscilloscope_turns final : public diagnostics_pass_on {
 public:
  using diagnostics_pass_on::diagnostics_pass_on;
  void selected_device_turn(trobot_vodudoduz_parameters& device) override {
    if (!dynamic_cast<trobot_vodudoduz_parameters_robot*>(&device)) return next_.selected_device_turn(device);
    Tusound_rx_form* w = receive_oscilloscope_window();
    trobot_bench* b = robot_bench();
    trobots_list* list = robots_list();
    if (!w || !w->isVisible() || !b || !robot_bench_shown() || !list) return;
    const int32_t address = b->oscilloscope_device(w->bench_stage);
    if (trobot_vodudoduz_parameters* d = address >= 0 ? list->device_by_address(address) : nullptr)
      w->selected_device_turn(*d);
  }
};

}  // namespace

void plug_robot_bench_oscilloscope_turns() {
  static robot_bench_oscilloscope_turns turns(*device_links().diagnostics);
  device_links().diagnostics = &turns;
}

bool robot_bench_shown() { return g_robot_window && g_robot_window->isVisible(); }

void robot_bench_check() {
  if (g_robot_window) g_robot_window->update_print_permission();
}

bool robot_bench_open() {
  if (!g_robot_window) return false;
  g_robot_window->show_bench();
  return true;
}

bool robot_bench_test_active() { return robot_bench() && robot_bench()->test_mode_active(); }

void robot_bench_stage_result(int32_t stage, bool passed, bool go_on) {
  if (trobot_bench* b = robot_bench()) b->stage_result(stage, passed, go_on);
}

void robot_bench_mark_test_done(int32_t stage) {
  if (trobot_bench* b = robot_bench(); b && robot_bench_shown()) b->mark_test_done(stage);
}

void robot_bench_refresh(bool force) {
  if (trobot_bench* b = robot_bench(); b && robot_bench_shown()) b->refresh_device_row(force);
}

void wire_bench_robot() {
  static bench_robot_devices devices;
  static robot_bench_stage_windows windows;
  static kubrel_to_robot_bench kubrel(robot_bench);
  robot_bench_links().devices = &devices;
  robot_bench_links().windows = &windows;
  robot_bench_links().copy_dialog = [](int32_t bits, std::function<void(int32_t)> answer) {
    if (auto* dialog = dynamic_cast<Tdevices_db_setup_copy_dlg_form*>(window_instance("Tdevices_db_setup_copy_dlg_form")))
      dialog->show_choice(bits, std::move(answer));
  };
  kubrel_links().bench = &kubrel;
  static trb_excel_devices_db results([] { return tests_folder(); }, [](const std::string& text) {
    if (trobot_bench* b = robot_bench()) b->notify(text, kResultRed);
  });
  register_window("Tdevices_db_robot_form", [](QWidget* main) -> QWidget* {
    g_robot_window = new Tdevices_db_robot_form(&results, main);
    return g_robot_window;
  });
}

}  // namespace vz
