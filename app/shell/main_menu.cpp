/*
 * Builds the main window's menu bar from one constant table and routes each click on a table item
 * to the code that acts on it. The constructor creates the actions, connects them and puts in the
 * translated captions; after that, actions and submenus are looked up by name, so a name in a
 * list, rule or branch has to match the table. Visibility and enabling come from
 * menu_visibility_rules combined with which windows are built. Many check marks are read back from
 * the settings, the map or the devices, after a click or when a menu is about to open. The View
 * menu is built separately and works with numeric tags instead of names.
 */
#include "app/shell/main_menu.h"

#include "base/state/stand_ins.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <filesystem>
#include <system_error>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/state/build_profile.h"
#include "base/state/global_state.h"
#include "app/shell/main_window_hooks.h"
#include "app/shell/main_window_links.h"
#include "app/shell/modifier_keys.h"
#include "base/settings/settings_writer.h"
#include "app/shell/view_menu.h"
#include "base/strings/string_table.h"
#include "app/shell/port_chooser.h"
#include "base/util/data_folders.h"
#include "base/util/message_dlg.h"
#include "base/util/open_hook.h"
#include "tessaro.h"

namespace vz {

namespace {

// Bits of item_row::flags that build_tree turns into menu or action properties; they combine, so
// check | on gives an item that starts ticked. sub is tested before sep, and a row with neither
// becomes an ordinary clickable item.
enum item_flag : unsigned {
  sep = 1u << 0,       // a separator
  sub = 1u << 1,       // a submenu; the items that follow with this parent belong to it
  check = 1u << 2,     // carries a check mark
  on = 1u << 3,        // checked at start
  hidden = 1u << 4,    // hidden at start
  disabled = 1u << 5,  // disabled at start
  radio = 1u << 6,     // one of a group of radio items
};

// One line of the menu tree. The name becomes both the object name and the lookup key, so it must
// be unique. An empty name is only for separators, and an empty hint leaves the tooltip alone.
struct item_row {
  const char* name;
  const char* parent;  // "" for the menu bar
  tmystrings_index id;  // s_nil: the design caption stays
  const char* caption;
  unsigned flags;
  const char* hint;
};

constexpr const char* kRhuHint =
    "Settings of the RHU - the second USB unit that receives the rovik IMU fusion stream on its own radio channel "
    "(63 by default) and hands it to the Vodudoduz.";
constexpr const char* kRhuStreamHint =
    "ON (default): RHU stays silent, forwards the rovik IMU-fusion stream; records are DRAWN on the map.\n"
    "OFF: old pair - RHU polled at 1 Hz, records go to log/UDP only, map shows the modem track alone.\n"
    "Headless: rhustream on|off. See Help: RHU stream and flash band.";
constexpr const char* kTxAutoReadHint =
    "OFF (default): the stream radio block of a dual-radio rovik is read only when you expand \"Parameters of radio: "
    "stream\" - that read makes the rovik switch its transceiver and miss the radio for a moment. ON: always read, "
    "as before.";
constexpr const char* kFlashBandHint =
    "OFF (default): the flash band covers the map only while writing (grows left-to-right), clears a few seconds "
    "after the result.\n"
    "The verdict stays in the title, status bar, message line and log either way.\n"
    "ON: old behaviour - the band stands until the next flash or a click. See Help: RHU stream and flash band.";
// This item has no row in kTree; settings_opened adds it the first time the Settings menu opens.
constexpr const char* kTimeSyncCaption =
    "Sync the modem time with the PC (once: modem/Vodudoduz start, map load, new log, new record)";
constexpr const char* kTimeSyncHint =
    "ON (default): ONE instant sync of the modem clock with the PC at each of these events, nothing in between - the "
    "modem may run away from the PC between them. OFF: the PC time is never written to the modem (it counts from "
    "its own start, 1970). Everything always runs on the modem time.";

constexpr const char* kPortChooserHint =
    "Every serial port with what answers there, and the network modems: the chosen one becomes the modem port at once.";

// Serves both as the caption of a Help item and as the host of the web addresses in
// help_page_address.
constexpr const char* kMakerSite = "www.korvane.example";

// The menu tree in order. Separators without a name of their own get one when built.
const item_row kTree[] = {
    {"menu_file_item", "", s_mf_menu_file, "File", sub, ""},
    {"log_dir_item", "menu_file_item", s_nil, "Logs folder", 0, ""},
    {"floorplans_dir_item", "menu_file_item", s_nil, "Floorplans folder", 0, ""},
    {"screenshots_dir_item", "menu_file_item", s_nil, "Screenshots folder", 0, ""},
    {"oscilloscope_dir_item", "menu_file_item", s_nil, "Oscilloscope folder", 0, ""},
    {"power_monitor_dir_item", "menu_file_item", s_nil, "Power monitor folder", 0, ""},
    {"radio_debug_dir_item", "menu_file_item", s_nil, "Radio debug folder", 0, ""},
    {"imu_dir_item", "menu_file_item", s_nil, "IMU folder", 0, ""},
    {"movement_programs_dir_item", "menu_file_item", s_nil, "Movement programs folder", 0, ""},
    {"radio_scan_dir_item", "menu_file_item", s_nil, "Radio frequencies scanner folder", 0, ""},
    {"", "menu_file_item", s_nil, "-", sep, ""},
    {"menu_exit_item", "menu_file_item", s_mf_menu_exit, "Exit", 0, ""},

    {"menu_lang_item", "", s_mf_menu_lang, "Language", sub, ""},
    {"menu_lang_rus_item", "menu_lang_item", s_mf_menu_rus, "Russian", check | radio, ""},
    {"menu_lang_eng_item", "menu_lang_item", s_mf_menu_eng, "English", check | radio, ""},

    {"menu_tools_item", "", s_mf_menu_tools, "Tools", sub, ""},
    {"menu_usound_rx1_item", "menu_tools_item", s_mf_menu_usound_rx1, "Oscilloscope", 0, ""},
    {"menu_usound_rx1_ai_item", "menu_tools_item", s_nil, "Oscilloscope (AI)", 0, ""},
    {"track_ai_item", "menu_tools_item", s_nil, "Track (AI)", 0, ""},
    {"menu_play_log_item", "menu_tools_item", s_mf_menu_play_log, "Player", 0, ""},
    {"menu_virtual_pen_item", "menu_tools_item", s_nil, "Virtual pen", check, ""},
    {"menu_usound_tx_nchan_item", "menu_tools_item", s_mf_menu_usound_tx_nchan, "TX n-channel oscilloscope", 0, ""},
    {"menu_usound_rx_nchan_rx_item", "menu_tools_item", s_mf_menu_usound_rx_nchan_rx, "RX n-channel oscilloscope", 0, ""},
    {"menu_usound_rxself_nchan_item", "menu_tools_item", s_mf_menu_usound_rxself_nchan, "5-channel self-oscilloscope", 0, ""},
    {"menu_abs_calibration_item", "menu_tools_item", s_nil, "Absolute calibration", 0, ""},
    {"menu_auto_build_map_item", "menu_tools_item", s_nil, "Automatic build map", hidden, ""},
    {"menu_imu_log_item", "menu_tools_item", s_mf_menu_imu_log, "Ultrasound+IMU sensor fusion post-processing", 0, ""},
    {"menu_usound_listener_item", "menu_tools_item", s_mf_menu_usound_listener, "Ultrasound listener oscilloscope", 0, ""},
    {"usound_self_calibration_item", "menu_tools_item", s_mf_menu_usound_self_calibration, "Ultrasound self-calibration", disabled | check, ""},
    {"devices_multitest_item", "menu_tools_item", s_dmt_caption, "Devices multitest", 0, ""},
    {"usound_auto_gain_item", "menu_tools_item", s_mf_menu_usound_auto_gain, "Automatic gain settings", check, ""},
    {"menu_accel_oscill_item", "menu_tools_item", s_mf_menu_accel, "Accelerometer data", 0, ""},
    {"menu_accel_cal_item", "menu_tools_item", s_mf_menu_accel_cal, "Accelerometer calibration", 0, ""},
    {"menu_gyro_oscill_item", "menu_tools_item", s_mf_menu_gyro, "Gyroscope data", 0, ""},
    {"menu_compass_oscill_item", "menu_tools_item", s_mf_menu_compass_xy, "Compass data", 0, ""},
    {"menu_timings_item", "menu_tools_item", s_nil, "Time reset timings chart", 0, ""},
    {"menu_radio_group_item", "menu_tools_item", s_mf_menu_radio, "Radio", sub, ""},
    {"radio_stat_item", "menu_radio_group_item", s_mf_menu_radio_debug, "Radio debugging", 0, ""},
    {"menu_radio_test_item", "menu_radio_group_item", s_mf_menu_radio_test, "Radio test", 0, ""},
    {"menu_radio_test_berr_item", "menu_radio_group_item", s_mf_menu_radio_test_berr, "BER/PER radio test", 0, ""},
    {"radio_sniffer_item", "menu_radio_group_item", s_mf_menu_radio_sniffer, "Radio sniffer", 0, ""},
    {"menu_radio_freq_scan_item", "menu_radio_group_item", s_mf_menu_radio_freq_scan, "Scan radio frequencys", 0, ""},
    {"menu_robot_odo_item", "menu_tools_item", s_mf_menu_robot_odo, "Robot control panel", 0, ""},
    {"menu_dist_graph_item", "menu_tools_item", s_mf_menu_dist_graph, "Graph of distances", 0, ""},
    {"ultrasound_sand_item", "menu_tools_item", s_mf_menu_ultrasound_sand, "Ultrasound sand", check | on, ""},
    {"menu_symbdash_item", "menu_tools_item", s_mf_menu_symbdash, "Symbolic vodudoduz", check | on, ""},
    {"power_monitor_item", "menu_tools_item", s_mf_menu_power_monitor, "Power monitoring", 0, ""},
    {"battery_test_item", "menu_tools_item", s_mf_menu_batteries_test, "Battery test", 0, ""},
    {"triple_cases_item", "menu_tools_item", s_mf_menu_triple_cases, "Cases of triples coordinates", check, ""},
    {"menu_obstacles_item", "menu_tools_item", s_nil, "Obstacles on map", 0, ""},
    {"extrapolate_rovik_item", "menu_tools_item", s_mf_menu_rovik_extrapolate, "Extrapolate rovik position", check, ""},
    {"beacons_list_item", "menu_tools_item", s_mf_menu_beacons_list, "List of beacons in network", 0, ""},
    {"menu_user_payload_item", "menu_tools_item", s_mf_menu_user_payload_data, "User payload data", 0, ""},
    {"menu_show_logo_item", "menu_tools_item", s_mf_menu_show_logo, "Show logo on full screen map", check, ""},
    {"menu_rovik_handover_log_item", "menu_tools_item", s_mf_menu_rovik_handover, "Rovik handover log", 0, ""},
    {"menu_large_distance_view_item", "menu_tools_item", s_mf_big_distance_window, "Big distance window", 0, ""},
    {"imu_3d_view_item", "menu_tools_item", s_nil, "Rovik 3D orientation view", check, ""},
    {"maps_editor_item", "menu_tools_item", s_nil, "Maps files editor", 0, ""},
    {"preliminary_search_beacons_item", "menu_tools_item", s_nil, "Forced beacon search", 0, ""},
    {"multi_player_item", "menu_tools_item", s_nil, "Multi player", disabled, ""},
    {"map_simulator_item", "menu_tools_item", s_nil, "Automatic map build", 0, ""},
    {"menu_timers_editor_item", "menu_tools_item", s_nil, "Timers editor", 0, ""},
    {"advanced_mode_item", "menu_tools_item", s_mf_menu_advanced_mode, "Advanced mode", check, ""},

    {"menu_settings_item", "", s_mf_menu_settings, "Settings", sub, ""},
    {"port_chooser_item", "menu_settings_item", s_nil, "Modem port...", 0, kPortChooserHint},
    {"udp_params_item", "menu_settings_item", s_mf_menu_udp_settings, "UDP settings", 0, ""},
    {"hubrex_udp_item", "menu_settings_item", s_nil, "Hubrex via UDP", 0, ""},
    {"logh_item", "menu_settings_item", s_mf_menu_logh, "CSV log settings", 0, ""},
    {"rest_api_item", "menu_settings_item", s_nil, "REST settings", 0, ""},
    {"mqtt_item", "menu_settings_item", s_nil, "MQTT settings", 0, ""},
    {"robots_player_item", "menu_settings_item", s_nil, "Robots statistics", hidden, ""},
    {"rovik_buttons_item", "menu_settings_item", s_nil, "Rovik buttons actions", 0, ""},
    {"auto_detect_beacons_item", "menu_settings_item", s_nil, "Auto detect beacons", check, ""},
    {"ping_internet_item", "menu_settings_item", s_nil, "", check, ""},
    {"rhu_menu_item", "menu_settings_item", s_nil, "RHU (radio-to-USB receiver)", sub, kRhuHint},
    {"rhu_stream_item", "rhu_menu_item", s_nil, "IMU fusion stream via RHU -> map (recommended)", check, kRhuStreamHint},

    {"menu_firmware_item", "", s_mf_menu_firmware, "Firmware", sub, ""},
    {"upload_firmware_item", "menu_firmware_item", s_nil, "Upload firmware", 0, ""},
    {"activate_bootloader_item", "menu_firmware_item", s_nil, "Activate bootloader after connection", check, ""},
    {"radio_tx_auto_read_item", "menu_firmware_item", s_nil, "Auto-read stream (TX) radio block of dual-radio roviks", check, kTxAutoReadHint},
    {"flash_band_legacy_item", "menu_firmware_item", s_nil, "Keep the flash band on screen after the flash (old behaviour)", check, kFlashBandHint},

    {"menu_help_item", "", s_mf_menu_help, "Help", sub, ""},
    {"menu_help_help_page_item", "menu_help_item", s_nil, "Help page", 0, ""},
    {"menu_help_video_item", "menu_help_item", s_mf_menu_help_video, "Video help", 0, ""},
    {"menu_help_manual_item", "menu_help_item", s_mf_menu_help_manual, "Operating Manual", 0, ""},
    {"menu_help_placement_manual_item", "menu_help_item", s_nil, "Placement Manual", 0, ""},
    {"menu_help_downloads_item", "menu_help_item", s_nil, "Downloads page", 0, ""},
    {"menu_help_korvane_item", "menu_help_item", s_nil, kMakerSite, 0, ""},
    {"", "menu_help_item", s_nil, "-", sep, ""},
    {"menu_help_hotkeys_item", "menu_help_item", s_mf_menu_help_hotkeys, "Hot keys", 0, ""},
    {"", "menu_help_item", s_nil, "-", sep, ""},
    {"menu_help_about_item", "menu_help_item", s_mf_menu_about, "About", 0, ""},
    {"", "menu_help_item", s_nil, "-", sep, ""},
    {"korvane_help_total2_item", "menu_help_item", s_nil, "Korvane help files", 0, ""},
    {"faq_orientation_via_modem2_item", "menu_help_item", s_nil, "KV_HELP_0001: How to get paired beacons 3D orientation via modem", 0, ""},
    {"faq_georeferencing_item", "menu_help_item", s_nil, "KV_HELP_0002: Georeferencing - assigning geographic coordinates to the Korvane map", 0, ""},
    {"tutorial_delemiter_item", "menu_help_item", s_nil, "-", sep | hidden, ""},
    {"help_tutorial_item", "menu_help_item", s_nil, "Vodudoduz tutorial", hidden, ""},
};

// The File menu's folder items, in the order of the folder hooks.
constexpr const char* kFolderItems[kFolderMenuCount] = {
    "log_dir_item",     "floorplans_dir_item", "screenshots_dir_item",       "oscilloscope_dir_item",
    "power_monitor_dir_item", "radio_debug_dir_item", "imu_dir_item", "movement_programs_dir_item",
    "radio_scan_dir_item"};

// Items that only open another part's window.
constexpr const char* kOpeners[] = {
    "menu_usound_rx1_item", "menu_usound_rx1_ai_item", "track_ai_item", "menu_play_log_item",
    "menu_usound_tx_nchan_item", "menu_usound_rx_nchan_rx_item", "menu_usound_rxself_nchan_item",
    "menu_abs_calibration_item", "menu_auto_build_map_item", "menu_imu_log_item", "menu_usound_listener_item",
    "usound_auto_gain_item", "menu_accel_oscill_item", "menu_accel_cal_item", "menu_gyro_oscill_item",
    "menu_compass_oscill_item", "menu_timings_item", "radio_stat_item", "menu_radio_test_item",
    "menu_radio_test_berr_item", "radio_sniffer_item", "menu_radio_freq_scan_item", "menu_dist_graph_item",
    "power_monitor_item", "battery_test_item", "menu_obstacles_item", "beacons_list_item", "menu_user_payload_item",
    "menu_rovik_handover_log_item", "menu_large_distance_view_item", "maps_editor_item",
    "preliminary_search_beacons_item", "multi_player_item", "map_simulator_item", "menu_timers_editor_item",
    "udp_params_item", "hubrex_udp_item", "logh_item", "rest_api_item", "mqtt_item", "robots_player_item",
    "rovik_buttons_item", "menu_help_hotkeys_item", "menu_help_about_item"};

// Items the admin mode (2) shows.
constexpr const char* kAdminItems[] = {
    "radio_tx_auto_read_item", "flash_band_legacy_item", "menu_dist_graph_item", "menu_large_distance_view_item",
    "menu_radio_freq_scan_item", "menu_rovik_handover_log_item", "radio_stat_item", "menu_timings_item",
    "power_monitor_item", "battery_test_item", "triple_cases_item", "power_monitor_dir_item", "radio_debug_dir_item",
    "imu_dir_item", "radio_scan_dir_item", "menu_radio_test_item", "radio_sniffer_item", "usound_auto_gain_item",
    "menu_usound_rxself_nchan_item", "devices_multitest_item", "menu_usound_listener_item"};

// Greyed out in mode 0 and enabled in the modes above it; their visibility is not touched.
constexpr const char* kAdvancedEnabled[] = {"menu_accel_oscill_item", "menu_accel_cal_item", "menu_gyro_oscill_item",
                                            "menu_compass_oscill_item"};

// Hidden whatever the mode, even where the tree creates the item visible, as it does with the
// language submenu.
constexpr const char* kAlwaysHidden[] = {"menu_lang_item", "menu_usound_rx1_ai_item", "track_ai_item",
                                         "robots_player_item", "help_tutorial_item", "tutorial_delemiter_item"};

// Items that open another part's window, including those that open it under a condition.
bool opens_window(const std::string& name) {
  // kOpeners is also the list that on_item falls back to. The names in the second loop have
  // branches of their own there with extra conditions or steps, so they are kept out of kOpeners
  // and added only for this test.
  for (const char* opener : kOpeners)
    if (name == opener) return true;
  for (const char* other : {"usound_self_calibration_item", "menu_robot_odo_item", "devices_multitest_item",
                            "upload_firmware_item", "imu_3d_view_item"})
    if (name == other) return true;
  return false;
}

// The pointer form of dynamic_cast gives null for another profile class instead of throwing.
bool is_ber_profile() { return dynamic_cast<const tvodudoduz_profile_berr*>(&current_profile()) != nullptr; }

bool is_self_calibration_beacon(uint8_t type) { return type == 30 || type == 31 || type == 22 || type == 23; }

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Names beginning with "menu_help_" lead to web pages, the last three to files in the help folder.
// An unknown name gives an empty string, which open_help_page takes as nothing to open.
std::string help_page_address(const std::string& name) {
  const std::string site = std::string("https://") + kMakerSite;
  if (name == "menu_help_help_page_item") return site + "/help";
  if (name == "menu_help_video_item") return site + "/video";
  if (name == "menu_help_manual_item") return site + "/manual";
  if (name == "menu_help_placement_manual_item") return site + "/placement-manual";
  if (name == "menu_help_downloads_item") return site + "/downloads";
  if (name == "menu_help_korvane_item") return site;
  if (name == "korvane_help_total2_item") return help_folder() + "kv_help.chm";
  if (name == "faq_orientation_via_modem2_item") return help_folder() + "kv_help_0001_orientation_via_modem.htm";
  if (name == "faq_georeferencing_item") return help_folder() + "kv_help_0002_georeferencing.htm";
  return {};
}

// Computes the wanted state from its arguments alone and touches no menu; refresh_menu_visibility
// applies it. In a rule the first optional is visibility, the second enabling, and nullopt means
// leave as is. With m = 1 and ber false, the accelerometer, gyroscope and compass items are
// enabled while the admin items and the radio submenu are hidden. No item gets two rules; if one
// did, the later would win.
std::vector<menu_rule> menu_visibility_rules(int m, bool ber, const selected_device_snapshot& s) {
  std::vector<menu_rule> rules;
  for (const char* n : kAlwaysHidden) rules.push_back({n, false, std::nullopt});
  rules.push_back({"menu_robot_odo_item", true, std::nullopt});
  rules.push_back({"menu_imu_log_item", true, std::nullopt});
  // Shown but disabled: the false rule holds even when the window behind the item is built.
  rules.push_back({"map_simulator_item", true, false});
  rules.push_back({"menu_firmware_item", std::nullopt, true});
  for (const char* n : kAdvancedEnabled) rules.push_back({n, std::nullopt, m > 0});
  for (const char* n : kAdminItems) rules.push_back({n, m == 2, std::nullopt});
  // The BER test sits inside the radio submenu, so both must appear together; the submenu alone
  // would lack the test, and the test alone could not be reached.
  for (const char* n : {"menu_radio_group_item", "menu_radio_test_berr_item"}) rules.push_back({n, m == 2 || ber, std::nullopt});
  // All three conditions are needed, so with no device selected the item is hidden and disabled
  // whatever type code the snapshot carries.
  const bool calibration = s.present && s.not_robot && is_self_calibration_beacon(s.type_code);
  rules.push_back({"usound_self_calibration_item", calibration, calibration});
  return rules;
}

// The order matters: build_tree fills the maps in which the two other steps look up their names
// with at(), which throws for a missing key. Being a child of the form, this object is deleted by
// Qt together with it.
tmain_menu::tmain_menu(QMenuBar* bar, QWidget* form) : QObject(form), bar_(bar), form_(form) {
  build_tree();
  connect_actions();
  retranslate();
}

// Creates the actions in one pass over kTree. A submenu row must come before the rows that name it
// as parent, because the parent is looked up among the menus made so far. Visibility by mode is
// not applied here; until the first refresh the items show the state their flags give.
void tmain_menu::build_tree() {
  int separators = 0;
  // Needed only while building: the map goes away at the end, but the groups belong to this object
  // and live on.
  std::map<std::string, QActionGroup*> groups;
  for (const item_row& row : kTree) {
    std::string name = row.name;
    // Unnamed separators are numbered through the whole tree, so the one in File becomes
    // separator_1 and the three in Help separator_2 to separator_4. Without this they would share
    // one empty key in items_.
    if (name.empty()) name = "separator_" + std::to_string(++separators);
    // A missing or later parent makes at() throw, so a mistake in the table's order shows at
    // startup. Only submenu rows may have an empty parent, as the other two branches below
    // dereference it.
    QMenu* parent = *row.parent ? menus_.at(row.parent) : nullptr;
    QAction* a = nullptr;
    if (row.flags & sub) {
      auto* m = new QMenu(qs(row.caption), parent ? static_cast<QWidget*>(parent) : bar_);
      m->setObjectName(qs(name));
      // Qt menus do not show the tooltips of their actions unless this is switched on, so the
      // hints from the table would stay invisible.
      m->setToolTipsVisible(true);
      menus_[name] = m;
      a = parent ? parent->addMenu(m) : bar_->addMenu(m);
    } else if (row.flags & sep) {
      a = parent->addSeparator();
    } else {
      a = parent->addAction(qs(row.caption));
    }
    a->setObjectName(qs(name));
    if (row.flags & check) a->setCheckable(true);
    if (row.flags & on) a->setChecked(true);
    if (row.flags & hidden) a->setVisible(false);
    if (row.flags & disabled) a->setEnabled(false);
    if (*row.hint) a->setToolTip(qs(row.hint));
    if (row.flags & radio) {
      // The reference points at the map entry itself, which starts as null. The first radio row
      // under a parent creates the group and the next ones join it; as Qt groups are exclusive by
      // default, ticking English unticks Russian.
      QActionGroup*& g = groups[row.parent];
      if (!g) g = new QActionGroup(this);
      g->addAction(a);
    }
    items_[name] = a;
    // The map sorts by name, so this list keeps the order of the table for all_items.
    order_.push_back(a);
  }
  // The table leaves this caption empty because it depends on the host constant. Its id is s_nil,
  // so retranslate does not overwrite the text.
  items_.at("ping_internet_item")
      ->setText(qs(std::string("Ping ") + kReachabilityHost + " to check internet connection"));
  // aboutToShow comes just before the menu appears, so check marks that can change elsewhere are
  // brought up to date at that moment.
  connect(menus_.at("menu_settings_item"), &QMenu::aboutToShow, this, &tmain_menu::settings_opened);
  connect(menus_.at("menu_tools_item"), &QMenu::aboutToShow, this, &tmain_menu::tools_opened);
}

void tmain_menu::connect_actions() {
  for (const item_row& row : kTree) {
    // Submenus and separators have no click to handle. Testing the empty name first also keeps
    // at() below from throwing on unnamed separators, which are stored under their generated
    // names.
    if (!*row.name || (row.flags & (sub | sep))) continue;
    const std::string name = row.name;
    QAction* a = items_.at(name);
    // The name is captured by value because the local string ends with each pass. triggered is
    // emitted for user clicks but not by setChecked, so the handlers can correct a check mark
    // without calling themselves again.
    connect(a, &QAction::triggered, this, [this, name](bool checked) { on_item(name, checked); });
  }
}

QAction* tmain_menu::item(const std::string& name) const {
  // This item is kept in a member, not in items_, and gives null until the Settings menu has been
  // opened once.
  if (name == "time_sync_item") return time_sync_;
  auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

QMenu* tmain_menu::menu(const std::string& name) const {
  // Null until build_view_menu has run; the View menu is not in menus_.
  if (name == "view_menu_item") return view_;
  auto it = menus_.find(name);
  return it == menus_.end() ? nullptr : it->second;
}

// Holds the table's actions only, separators and submenu headers included; the time sync item and
// the View menu are not in it.
std::vector<QAction*> tmain_menu::all_items() const { return order_; }

// Rows with s_nil keep the caption they were built with. It can be called again after a language
// change, since it looks each string up anew.
void tmain_menu::retranslate() {
  for (const item_row& row : kTree) {
    if (row.id == s_nil || !*row.name) continue;
    items_.at(row.name)->setText(qs(ml_string(row.id)));
  }
}

void tmain_menu::apply_mode_to_menu() {
  const int m = get_interface_mode();
  // The single check covers both raised modes, so it alone does not tell mode 1 from mode 2.
  items_.at("advanced_mode_item")->setChecked(m == 1 || m == 2);
  refresh_menu_visibility();
}

// Tells whether a click on a window item would have something to open. The 3D view and the
// firmware window are judged by their link alone, the multitest by its link or a registered
// opener, and the rest by an opener registered under the item's name.
bool tmain_menu::window_built(const std::string& name) const {
  const auto& links = window_links();
  // A window whose part still stands in is not built.
  const auto built = [](const auto* link) { return link && !dynamic_cast<const stand_in*>(link); };
  if (name == "imu_3d_view_item") return built(links.imu_windows);
  // The bench registers its opener; the click reaches it through the side windows.
  if (name == "devices_multitest_item" && built(links.side_windows)) return true;
  if (name == "upload_firmware_item") return built(links.firmware);
  // Both a name that was never registered and an entry that tests false count as not built.
  const auto it = links.open_window.find(name);
  return it != links.open_window.end() && it->second;
}

// Works in two steps: visibility is set at once, while the wanted enabling is collected first,
// because a window item also needs its window to exist. Since only registered windows are enabled,
// it has to run again after a part registers one.
void tmain_menu::refresh_menu_visibility() {
  std::map<std::string, bool> enabled;
  for (const menu_rule& r : menu_visibility_rules(get_interface_mode(), is_ber_profile(), read_selected_device_snapshot())) {
    QAction* a = item(r.name);
    if (!a) continue;
    // An optional without a value leaves the action's present state alone.
    if (r.visible) a->setVisible(*r.visible);
    if (r.enabled) enabled[r.name] = *r.enabled;
  }
  // An item whose window no part builds yet would do nothing and say nothing: it shows
  // disabled until the window is there. Without a rule it is as the tree made it.
  for (const item_row& row : kTree)
    if (opens_window(row.name) && !enabled.count(row.name)) enabled[row.name] = !(row.flags & disabled);
  // Both conditions must hold for a window item. upload_firmware_item has no rule and no disabled
  // flag, so it is wanted but stays grey until its window is built; multi_player_item starts
  // disabled and stays so even with a window. Items that open no window, such as the firmware
  // submenu, simply follow their rule.
  for (const auto& [name, on] : enabled)
    if (QAction* a = item(name)) a->setEnabled(on && (!opens_window(name) || window_built(name)));
}

// Runs each time the Settings menu is about to open, so the checks show the current values even
// when something other than this menu changed them.
void tmain_menu::settings_opened() {
  items_.at("auto_detect_beacons_item")->setChecked(window_links().devices->beacons_autodetect());
  items_.at("ping_internet_item")->setChecked(gparams().ping_internet);
  // Created on the first opening only and reused afterwards; without the test each opening would
  // add another copy and another click handler.
  if (!time_sync_) {
    QMenu* settings = menus_.at("menu_settings_item");
    time_sync_ = settings->addAction(kTimeSyncCaption);
    time_sync_->setObjectName("time_sync_item");
    time_sync_->setCheckable(true);
    time_sync_->setToolTip(kTimeSyncHint);
    connect(time_sync_, &QAction::triggered, this, [this](bool) {
      auto& p = gparams();
      // The stored setting is flipped and the check then follows it, so the two agree even if the
      // check was stale when clicked.
      p.modem_time_sync_pc = !p.modem_time_sync_pc;
      time_sync_->setChecked(p.modem_time_sync_pc);
      write_settings_file();
      events_logger().log_event("TIME SYNC", std::string("Settings checkbox \"Sync the modem time with the PC\" = ") +
                                                 (p.modem_time_sync_pc ? "ON" : "OFF"));
    });
    // Hidden items count too: the table puts eleven rows directly under Settings, so with nothing
    // else added to that menu the index is 11.
    const int index = int(settings->actions().indexOf(time_sync_));
    events_logger().log_event("TIME SYNC", "Settings item \"Sync the modem time with the PC\" created at " +
                                               std::to_string(index));
  }
  time_sync_->setChecked(gparams().modem_time_sync_pc);
}

void tmain_menu::tools_opened() {
  // The amplifier items tell which of the two the selected device runs: self-calibration
  // while its self-calibration flag is clear, automatic gain while it is set.
  const selected_device_snapshot s = read_selected_device_snapshot();
  // Without a suitable device both checks keep their last state. Otherwise exactly one is ticked:
  // with selfcal_flag false it is self-calibration, with true it is automatic gain.
  if (s.present && s.not_robot) {
    items_.at("usound_self_calibration_item")->setChecked(!s.selfcal_flag);
    items_.at("usound_auto_gain_item")->setChecked(s.selfcal_flag);
  }
  items_.at("menu_virtual_pen_item")->setChecked(window_links().map->virtual_pen_checked());
  items_.at("menu_symbdash_item")->setChecked(parameter_panel_visible());
}

// Only moves the check mark. setChecked does not emit triggered, so this does not lead back into
// set_triple_cases.
void tmain_menu::mirror_triple_cases(bool on) { items_.at("triple_cases_item")->setChecked(on); }

void tmain_menu::open_help_page(const std::string& name) {
  const std::string address = help_page_address(name);
  if (address.empty()) return;
  std::error_code ec;
  // Only local files are tested for existence. The error_code form does not throw: a path that
  // cannot be examined counts as missing and brings up the message.
  if (!is_web_address(address) && !std::filesystem::exists(address, ec)) {
    message_dlg(ml_string(s_help_file_missing) + address, dlg_warning, btn_ok);
    return;
  }
  open_document(address);
}

void tmain_menu::upload_firmware() {
  const auto& links = window_links();
  // Device 0 is let through whatever its type, because the first test already decides; any other
  // device must not be a robot.
  if (links.devices->selected_is_device0() || !links.devices->selected_is_robot()) {
    links.map->stream_capture_off();
    firmware_update_view& firmware = *links.firmware;
    // The window is placed relative to the main form only when it is not yet shown, so one that
    // the user has moved stays where it is.
    if (!firmware.window_shown()) {
      if (QWidget* w = firmware.window()) w->move(form_->x() + 100, form_->y() + 40);
    }
    firmware.open_for_selected(form_);
    return;
  }
  const std::string text = "Robot's firmware can't be updated via vodudoduz. Please use USB flash drive.";
  // The refusal goes out twice with the same text: as a message and as a notice on the map.
  links.map->post_message(0, text, 5, 0x0158DC);
  links.map->show_notice(text, 5, 0x0158DC);
}

// Handles clicks on the table's items. For checkable items Qt has flipped the mark before this
// runs, so checked is the new state. Some branches store it; others ask the responsible part and
// then set the mark from the answer, so a refused or altered change does not leave a wrong tick.
void tmain_menu::on_item(const std::string& name, bool checked) {
  auto& p = gparams();
  const auto& links = window_links();
  // The position in kFolderItems is the number handed to open_menu_folder: "imu_dir_item" is entry
  // 6 and opens folder 6. Reordering that list would open the wrong folders.
  for (int i = 0; i < kFolderMenuCount; ++i)
    if (name == kFolderItems[i]) return open_menu_folder(i);

  if (name == "menu_exit_item") {
    form_->close();
  } else if (name == "port_chooser_item") {
    open_port_chooser(form_);
  } else if (name == "menu_lang_rus_item" || name == "menu_lang_eng_item") {
    set_language(name == "menu_lang_eng_item" ? 1 : 0);
    // Both marks are set from the language in force rather than from the click, so they stay right
    // if the switch did not take place.
    items_.at("menu_lang_rus_item")->setChecked(current_language() == 0);
    items_.at("menu_lang_eng_item")->setChecked(current_language() == 1);
  } else if (name == "menu_virtual_pen_item") {
    links.map->virtual_pen_click();
    // The map owns the pen state; reading it back replaces the mark that Qt flipped by itself.
    items_.at(name)->setChecked(links.map->virtual_pen_checked());
  } else if (name == "usound_self_calibration_item") {
    const auto type = links.devices->selected_type_code();
    // The type is tested before it is dereferenced, so without a type code the click does nothing.
    // Robots and types that are neither beacon nor rovik are ignored as well.
    if (type && !links.devices->selected_is_robot() && device_type_is_beacon_or_rovik(*type)) open_window_of(name);
  } else if (name == "devices_multitest_item") {
    // The bench is told whether the selection is a robot, and nothing opens while the device does
    // not exist.
    if (links.devices->exists()) links.side_windows->open_test_bench(links.devices->selected_is_robot());
  } else if (name == "menu_robot_odo_item") {
    links.map->prepare_robot_control();
    open_window_of(name);
  } else if (name == "ultrasound_sand_item") {
    // The check is the state; the map drawing reads it.
  } else if (name == "menu_symbdash_item") {
    // Flips the panel's actual state instead of using checked, so a stale mark cannot turn the
    // click into a no-op.
    set_parameter_panel_visible(!parameter_panel_visible());
    items_.at(name)->setChecked(parameter_panel_visible());
  } else if (name == "triple_cases_item") {
    set_triple_cases(checked, true);
  } else if (name == "extrapolate_rovik_item") {
    p.extrapolation_rovik = checked ? 1 : 0;
    write_settings_file();
  } else if (name == "menu_show_logo_item") {
    p.show_logo_on_full_screen = checked;
    write_settings_file();
    links.map->redraw();
  } else if (name == "imu_3d_view_item") {
    links.imu_windows->show_imu_3d_window(checked);
  } else if (name == "advanced_mode_item") {
    // The hook takes the new state; the mode decides the check afterwards.
    items_.at(name)->setChecked(!checked);
    call_set_interface_mode(checked);
  } else if (name == "auto_detect_beacons_item") {
    links.devices->set_beacons_autodetect(!links.devices->beacons_autodetect());
    // Read back from the devices part, so the mark shows what was accepted and not merely what was
    // asked for.
    items_.at(name)->setChecked(links.devices->beacons_autodetect());
  } else if (name == "ping_internet_item") {
    p.ping_internet = !p.ping_internet;
    items_.at(name)->setChecked(p.ping_internet);
    write_settings_file();
  } else if (name == "rhu_stream_item") {
    set_rhu_fusion_to_map(checked);
    // The mark follows the combined state reported by the parameters after the change, while the
    // log line below records the requested value and the two stored settings.
    items_.at(name)->setChecked(p.rhu_fusion_without_state_poll());
    events_logger().log_event("RHU stream mode", std::string(checked ? "ON" : "OFF") +
                                                     " (Settings menu): rhu_state_poll=" +
                                                     std::to_string(p.rhu_state_poll ? 1 : 0) +
                                                     " rhu_fusion_to_map=" + std::to_string(p.rhu_fusion_to_map ? 1 : 0));
  } else if (name == "upload_firmware_item") {
    upload_firmware();
  } else if (name == "activate_bootloader_item") {
    p.activate_bootloader = checked;
    write_settings_file();
  } else if (name == "radio_tx_auto_read_item") {
    links.devices->set_tx_radio_block_policy(checked, true, "menu checkbox");
    // The tick shows the policy in force, not the click.
    items_.at(name)->setChecked(p.radio_tx_auto_read);
  } else if (name == "flash_band_legacy_item") {
    p.flash_band_legacy = checked;
    // The running firmware view is told at once; storing the parameter and writing the file keep
    // the choice for later.
    links.firmware->set_flash_band_legacy(checked);
    write_settings_file();
  } else if (name.rfind("menu_help_", 0) == 0 && name != "menu_help_hotkeys_item" && name != "menu_help_about_item") {
    open_help_page(name);
  } else if (name == "korvane_help_total2_item" || name == "faq_orientation_via_modem2_item" ||
             name == "faq_georeferencing_item") {
    open_help_page(name);
  } else if (name == "help_tutorial_item") {
    // Nothing: the tutorial is not part of this program.
  } else {
    // Last resort for items without a branch of their own: only names listed in kOpeners open a
    // window, and any other name is ignored.
    for (const char* opener : kOpeners)
      if (name == opener) return open_window_of(name);
  }
}

// ---- View ----

void tmain_menu::build_view_menu() {
  // The menu is built once; later calls return here, which lets view_menu_command call this method
  // every time.
  if (view_) return;
  view_ = new QMenu("View", bar_);
  view_->setObjectName("view_menu_item");
  view_->setToolTipsVisible(true);
  QAction* settings_header = menus_.at("menu_settings_item")->menuAction();
  // insertMenu puts the new menu before the given action, so anchoring on Settings places it
  // behind Tools.
  bar_->insertMenu(settings_header, view_);  // right after Tools
  QAction* language = menus_.at("menu_lang_item")->menuAction();
  // The same action is taken out and put back before Help, so the submenu and its items survive.
  // The bar changes from File, Language, Tools, View, Settings, Firmware, Help to File, Tools,
  // View, Settings, Firmware, Language, Help, which moves View from index 3 to 2.
  bar_->removeAction(language);
  bar_->insertAction(menus_.at("menu_help_item")->menuAction(), language);
  connect(view_, &QMenu::aboutToShow, this, &tmain_menu::refresh_view_checks);
  for (const view_item_row& row : view_menu_items()) {
    // A tag of 0 makes a separator. Positive tags become checkable items with a click handler; a
    // negative tag gives a plain caption that does nothing when clicked.
    QAction* a = row.tag == 0 ? view_->addSeparator() : view_->addAction(row.caption);
    // refresh_view_checks later finds out from this value which item an action stands for, so
    // separators get their 0 as well.
    a->setData(row.tag);
    if (row.tag > 0) {
      a->setCheckable(true);
      if (*row.hint) a->setToolTip(row.hint);
      const int tag = row.tag;
      connect(a, &QAction::triggered, this, [this, tag] { on_view_item(tag); });
    }
    // Separators and plain captions are stored too, so view_item_count counts rows and not just
    // clickable items.
    view_items_.push_back(a);
  }
  refresh_view_checks();
  events_logger().log_event("VIEW MENU", "built: " + std::to_string(view_item_count()) + " items at menu index " +
                                             std::to_string(view_menu_index()));
}

// -1 means that the View menu has not been built; otherwise it is the position among all actions
// of the bar, hidden ones included.
int tmain_menu::view_menu_index() const { return view_ ? int(bar_->actions().indexOf(view_->menuAction())) : -1; }

int tmain_menu::view_item_count() const { return int(view_items_.size()); }

void tmain_menu::refresh_view_checks() {
  bool all = true;
  // One part that is not shown makes the result false, and the && then skips the query for the
  // parts after it.
  for (int t = kViewFirstPart; t <= kViewLastPart; ++t) all = all && view_item_shown(t);
  const bool advanced = gparams().view_advanced;
  for (QAction* a : view_items_) {
    const int tag = a->data().toInt();
    // Tag 1 stands for all parts together and is ticked only when every part in the range is
    // shown.
    if (tag == 1) {
      a->setChecked(all);
    } else if ((tag >= kViewFirstPart && tag <= kViewLastPart) || (tag >= 20 && tag <= kViewAdvanced)) {
      a->setChecked(view_item_shown(tag));
    } else if (tag == kViewPostGearColour) {
      // Without the advanced setting this item is hidden, disabled and unticked, even if its own
      // stored value is on; that value is kept and shows again once advanced is set.
      a->setEnabled(advanced);
      a->setVisible(advanced);
      a->setChecked(advanced && gparams().post_gear_colour);
    } else if (tag > 0) {
      // The remaining positive tags act as commands without a lasting state, so the mark that Qt
      // sets on a click is removed again.
      a->setChecked(false);
    }
  }
}

void tmain_menu::on_view_item(int tag) {
  // Control counts as pressed if either source reports it. The click is applied before saving and
  // refreshing, so the file, the marks and the map all take the new state.
  view_item_click(tag, ctrl_pressed() || (QGuiApplication::keyboardModifiers() & Qt::ControlModifier));
  write_settings_file();
  refresh_view_checks();
  window_links().map->redraw();
  window_links().devices->relayout_device_buttons();
}

// Drives the View menu without a click and returns a text report. Action 0 clears and 1 sets the
// item with the tag, 2 shows all parts and ignores the tag, and a negative action changes nothing
// and only reports.
std::string tmain_menu::view_menu_command(int tag, int action) {
  build_view_menu();
  if (action == 0 || action == 1) set_view_item(tag, action == 1);
  if (action == 2) show_all_view_parts(true);
  if (action >= 0) {
    write_settings_file();
    refresh_view_checks();
    window_links().map->redraw();
  }
  // Taken after the change, so the report describes the resulting state.
  std::string report = view_parts_report();
  if (view_)
    report += "| menu items=" + std::to_string(view_item_count()) + " at " + std::to_string(view_menu_index());
  else
    report += "| menu NOT built (see events log VIEW MENU)";
  return report;
}

}  // namespace vz
