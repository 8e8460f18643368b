/*
 * Keeps one record per window name with its factory, its instance and the number of factory runs.
 * Factories are registered first; create_registered_windows then walks the fixed order, makes the
 * windows through create_window and grows the fitted ones around their children. The lookups by
 * name read the same records.
 */
#include "app/shell/window_registry.h"

#include <QPointer>
#include <QWidget>

#include <map>

namespace vz {

namespace {

// "not fitted" marks the windows whose own layout decides their size.
constexpr window_slot kOrder[] = {
    {1, "Tvodudoduz_symb_form", true},
    {2, "Tvodudoduz_graph_form", true},
    {3, "Tusound_rx_form", true},
    {4, "Tusound_rx_ai_form", true},
    {5, "Tfw_update_form", true},
    {6, "Trobot_shortinf_form", true},
    {7, "Tgyro_data_form", true},
    {8, "Tcompass_data_form", true},
    {9, "Tradio_scan_form", true},
    {10, "Trange_graph_form", true},
    {11, "Tdev_err_form", true},
    {12, "Tradio_stat_form", false},
    {13, "Tparams_form", true},
    {14, "Thubrex_udp_form", true},
    {15, "Tobstacles_form", true},
    {16, "Tpower_monitor_form", true},
    {17, "Taccel_data_form", true},
    {18, "Taccel_cal_form", true},
    {19, "Timu_3d_form", true},
    {20, "Thotkeys_form", true},
    {21, "Tradio_regs_form", true},
    {22, "Trf_scan_form", true},
    {23, "Tlog_beacon_pos_form", true},
    {24, "Tus_selfcal_form", true},
    {25, "Tbeacons_list_form", true},
    {26, "Tradio_test_form", true},
    {27, "Trovik_buttons_form", true},
    {28, "Tusound_rxself_form", true},
    {29, "Tuser_payload_form", true},
    {30, "Tplayer_new_form", false},
    {31, "Tplay_log_form", true},
    {32, "Tprogress_form", true},
    {33, "Tdatetime_form", true},
    {34, "Tauto_gain_form", true},
    {35, "Tdevices_db_form", true},
    {36, "Tdevices_db_robot_form", true},
    {37, "Tdevices_db_setup_copy_dlg_form", true},
    {38, "Trssi_test_form", true},
    {39, "Tzones_form", true},
    {40, "Tupload_zones_form", true},
    {41, "Tinputbox_adv_form", true},
    {42, "Tfloor_form", true},
    {43, "Tcoord_enter_form", true},
    {44, "Tbattery_test_form", true},
    {45, "Tradio_perr_berr_form", true},
    {46, "Trobot_odo_form", true},
    {47, "Trovik_image_form", true},
    {48, "Timu_log_form", false},
    {49, "Tcalibrate_uwb_form", true},
    {50, "Tsniffer_form", true},
    {51, "Tusound_rx_listener_form", true},
    {52, "Tsearch_ext_form", true},
    {53, "Trovik_hard_handover_form", true},
    {54, "Trovik_info_form", true},
    {55, "Tlarge_distance_form", true},
    {56, "Tload_map_form", true},
    {57, "Ttimers_editor_form", true},
    {58, "Ttr_timings_form", true},
    {59, "Trovik_status_form", false},
    {60, "Tmaps_combine_form", true},
    {61, "Timu_timings_form", true},
    {62, "Tabs_calibrat_form", false},
    {63, "Trovik_log_view_form", true},
    {64, "Trovik_stat_form", true},
    {65, "Tbuild_sm_by_rovik_form", true},
    {66, "Tplayer_multi_form", true},
    {67, "Tsimulate_map_form", true},
    {68, "Tmemo_info_form", true},
    {69, "Tmy_color_dialog_form", false},
    {70, "Tai_track_record_form", true},
    {71, "Trest_form", true},
    {72, "Tmqtt_form", true},
    {73, "Timu_fusion_log_graph_form", true},
    {74, "Ttutorial_form", false},
    {75, "Tpreliminary_search_beacons_form", true},
};

// These names may be registered but are not in the order, so create_registered_windows passes them
// by; they need their own create_window call.
constexpr const char* kStartupWindows[] = {"Tpreload_form", "Tabout_form"};

struct window_record {
  window_factory factory;
  // Becomes null by itself when the widget is destroyed, so a later lookup gives null and not a
  // dangling pointer.
  QPointer<QWidget> instance;
  int creations = 0;
};

std::map<std::string, window_record>& records() {
  // Built at first use, so that even a registration from another file's static initialiser finds
  // the map ready.
  static std::map<std::string, window_record> r;
  return r;
}

bool known_name(const std::string& name) {
  for (const auto& s : kOrder)
    if (name == s.name) return true;
  for (const char* s : kStartupWindows)
    if (name == s) return true;
  return false;
}

}  // namespace

std::span<const window_slot> window_creation_order() { return kOrder; }

bool register_window(const std::string& name, window_factory factory) {
  // Checked before the map is indexed, because indexing would insert an empty record for a refused
  // name.
  if (!known_name(name) || !factory) return false;
  window_record& r = records()[name];
  if (r.factory) return false;
  r.factory = std::move(factory);
  return true;
}

QWidget* create_window(const std::string& name, QWidget* main_window) {
  auto it = records().find(name);
  if (it == records().end() || !it->second.factory) return nullptr;
  window_record& r = it->second;
  // The count decides, not the pointer: a window whose factory gave null, or which was deleted
  // since, is not made again and the answer is null.
  if (r.creations > 0) return r.instance;
  // Counted before the factory runs, so a factory that asks for its own window gets null and does
  // not start a second run.
  ++r.creations;
  r.instance = r.factory(main_window);
  // Replaces a name the factory may have set, so that a search of the top-level widgets by object
  // name finds the window under its registry name.
  if (r.instance) r.instance->setObjectName(QString::fromStdString(name));
  return r.instance;
}

int create_registered_windows(QWidget* main_window) {
  int created = 0;
  for (const window_slot& s : kOrder) {
    auto it = records().find(s.name);
    // A window created earlier by a direct call is skipped here: it is neither counted nor fitted.
    if (it == records().end() || it->second.creations > 0) continue;
    QWidget* w = create_window(s.name, main_window);
    if (!w) continue;
    ++created;
    if (s.fitted) fit_client_area(w);
  }
  return created;
}

QWidget* window_instance(const std::string& name) {
  auto it = records().find(name);
  return it == records().end() ? nullptr : it->second.instance.data();
}

bool window_shown(const std::string& name) {
  QWidget* w = window_instance(name);
  return w && w->isVisible();
}

int window_creation_count(const std::string& name) {
  auto it = records().find(name);
  return it == records().end() ? 0 : it->second.creations;
}

int windows_created_total() {
  int n = 0;
  // Counts factory runs, including the start-up windows and factories that gave null, so the sum
  // can exceed the answer of create_registered_windows.
  for (const auto& [name, r] : records()) n += r.creations;
  return n;
}

void fit_client_area(QWidget* window) {
  if (!window) return;
  int width = window->width();
  int height = window->height();
  for (QObject* o : window->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    // Layouts and other plain objects have no area, and a child that is a window of its own is not
    // placed inside this client area.
    if (!child || child->isWindow()) continue;
    bool container = false;
    for (QObject* grand : child->children()) container = container || qobject_cast<QWidget*>(grand);
    // Must come before the child is measured, since fitting may enlarge it.
    if (container) fit_client_area(child);
    // The far edge counts: in a window 300 wide, a child at x 250 with width 80 asks for 330.
    // Hidden children count too.
    width = std::max(width, child->x() + child->width());
    height = std::max(height, child->y() + child->height());
  }
  if (width != window->width() || height != window->height()) window->resize(width, height);
}

// Drops the records but deletes no widget. The run counts start from 0 again, so a name can be
// registered and created anew.
void reset_window_registry() { records().clear(); }

}  // namespace vz
