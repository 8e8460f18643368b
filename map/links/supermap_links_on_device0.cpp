/*
 * Joins the super-map to device 0, the device list and the map view through four small adapters.
 * Commands go straight to device 0, while file transfers are mostly marked in its network
 * settings. In the other direction, file bytes, state flags and modem status are passed into
 * current_supermap(). Device records, the list and the view are looked up at each call, and where
 * one is missing the call does nothing or answers false or 0. The functions at the end hand out
 * one shared object of each adapter.
 */
#include "map/links/supermap_links_on_device0.h"

#include <QCursor>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/events_log.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_settings.h"
#include "devices/links/device_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/live_links.h"
#include "map/engine/repaint_request.h"
#include "map/files/supermap.h"
#include "map/view/device_item.h"
#include "map/view/map_freeze_buttons.h"
#include "map/view/map_view.h"
#include "map/window/supermap_menu.h"

namespace vz {

namespace {

constexpr uint32_t kRefusedColour = 0x0000FF;  // 0x00BBGGRR
constexpr int kRefusedSeconds = 10;

trobot_vodudoduz_parameters* device0() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

class supermap_links_on_device0 final : public supermap_links {
 public:
  bool main_is_tarnex() override {
    const trobot_vodudoduz_parameters* d0 = device0();
    return d0 && device_type_is_tarnex(d0->type_code);
  }
  bool send_command(supermap_command command, const std::array<uint8_t, 4>& data) override {
    trobot_vodudoduz_parameters* d0 = device0();
    // The four data bytes always go along, whatever the command; false means either no device 0 or
    // a refused send.
    return d0 && send_supermap_command(*d0, uint8_t(command), data.data(), data.size());
  }
  // Nothing is sent here: a flag in device 0's settings marks the file for writing. Any id other
  // than kSupermapMapsFile marks the modems file.
  void write_file(uint16_t file_id) override {
    trobot_vodudoduz_parameters* d0 = device0();
    if (!d0) return;
    tnetwork_device_settings& files = d0->ensure_network_settings();
    (file_id == kSupermapMapsFile ? files.write_maps : files.write_modems) = true;
  }
  // Only the maps file returns the answer of its request. The other reads set a flag and return
  // false, so false does not mean that the read was dropped.
  bool read_file(uint16_t file_id) override {
    trobot_vodudoduz_parameters* d0 = device0();
    if (!d0) return false;
    tnetwork_device_settings& files = d0->ensure_network_settings();
    if (file_id == kSupermapMapsFile) return files.request_supermap_read();
    if (file_id == kNetworkSettingsFile) files.read_wifi = true;
    else files.read_modems = true;
    return false;
  }
  void remove_all_device_items() override {
    if (trobot_map_view* view = current_map_view()) view->remove_all_device_items();
  }
  void place_beacon(uint8_t address, const tvector_3d& metres) override {
    trobot_map_view* view = current_map_view();
    // The item is created when the map has none for this address, so a beacon known only from the
    // super-map can be placed too.
    tdrawitem_ultrasound_beacon_calc* item = view ? view->get_or_create_device_item(address, 0) : nullptr;
    if (!item) return;
    item->set_map_position(metres);
    // Both flags are cleared because the place comes from the super-map and not from a live fix;
    // the item then no longer counts as waiting for one or as hidden.
    item->no_fix_yet = false;
    item->position_hidden = false;
  }
  void update_freeze_icons() override {
    trobot_map_view* view = current_map_view();
    if (!view) return;
    // Each of the two buttons may be absent, so they are checked separately.
    if (view->freeze_map) view->freeze_map->update_icon();
    if (view->freeze_map_short) view->freeze_map_short->update_icon();
  }
  // The record is found by its radio address, wherever the list keeps it.
  void set_beacon_frequency(uint8_t address, int32_t hz) override {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
    if (!d) return;
    // The frequency needs its row, but the marker below is set on any record found, with or
    // without that row.
    if (d->rows.ultrasound_frequency) d->rows.ultrasound_frequency->set_value(hz);
    d->marker_char = '*';
  }
  int32_t pseudo_device_count() override {
    trobots_list* list = robots_list();
    return list ? list->supermap_device_count() : 0;
  }
  void add_pseudo_device(int32_t, uint32_t cpu_id) override {
    if (trobots_list* list = robots_list()) list->add_supermap_device(cpu_id);
  }
  void set_pseudo_telemetry(int32_t index, double volts, uint32_t device_time) override {
    if (trobots_list* list = robots_list()) list->supermap_device_telemetry(index, volts, device_time);
  }
  void layout_device_buttons() override {
    if (trobots_list* list = robots_list()) list->layout_device_buttons(0, true);
  }
  bool map_window_exists() override { return current_map_view() != nullptr; }
  void post_message(int32_t slot, const std::string& text, int seconds, uint32_t colour) override {
    live_links().messages->post_message(message_list::right, slot, text, seconds, colour);
  }
  void refused(const std::string& reason) override {
    // A refusal goes to the events log as well as the panel, so it can still be read after the
    // message has run out.
    log_event("super-map refused", reason);
    device_links().map_view->left_panel_message(reason, kRefusedSeconds, kRefusedColour);
  }
  double now_seconds() override { return mono_now(); }
  void show_menu(const std::vector<supermap_menu_item>& items) override {
    // The menu is made at the first showing and reused afterwards, with its items replaced each
    // time.
    if (!menu_) menu_ = new supermap_popup_menu(current_supermap());  // lives for the run
    menu_->show_items(items, QCursor::pos());
  }
  void repaint() override { request_map_repaint(); }

 private:
  supermap_popup_menu* menu_ = nullptr;
};

class supermap_files_of_device0 final : public supermap_files_link {
 public:
  // The stream is returned as a copy, so later changes to the super-map do not reach bytes already
  // handed out. Every id but the maps file's gives the modems stream.
  std::vector<uint8_t> stream(uint16_t file_id) override {
    const tsupermap& s = current_supermap();
    return file_id == kSupermapMapsFile ? s.maps_stream : s.modems_stream;
  }
  void stream_read(uint16_t file_id, const std::vector<uint8_t>& bytes) override {
    tsupermap& s = current_supermap();
    // Reading is stricter than stream(): bytes of a file that is neither maps nor modems are
    // ignored.
    if (file_id == kSupermapMapsFile) s.read_maps_stream(bytes.data(), bytes.size());
    if (file_id == kSupermapModemsFile) s.read_modems_stream(bytes.data(), bytes.size());
  }
  void state_flags(uint8_t flags) override { current_supermap().apply_state_flags(flags); }
};

class supermap_units final : public tsupermap_units_view {
 public:
  std::optional<uint32_t> unit_identifier(int32_t address) const override {
    const tsupermap& s = current_supermap();
    // Addresses count from 1 and the vector from 0. With three modems, address 1 reads entry 0 and
    // address 3 entry 2, while 0 and 4 give no identifier.
    if (address < 1 || address > int32_t(s.modems.size())) return std::nullopt;
    return s.modems[size_t(address - 1)]->cpu_id;
  }
};

class supermap_status_from_stream final : public live_supermap {
 public:
  void modem_status(const uint8_t* payload, int length) override {
    // The length is signed: without this test a negative one would turn into a huge size_t.
    if (length > 0) current_supermap().on_modem_status(payload, size_t(length));
  }
};


}  // namespace

// The object is built at the first call and kept for the run, which also keeps its popup menu
// between calls.
supermap_links& supermap_for_devices_and_map() {
  static supermap_links_on_device0 links;
  return links;
}

supermap_files_link& supermap_files_for_devices() {
  static supermap_files_of_device0 files;
  return files;
}

tsupermap_units_view& supermap_units_for_list() {
  static supermap_units units;
  return units;
}

live_supermap& supermap_status_for_stream() {
  static supermap_status_from_stream status;
  return status;
}

}  // namespace vz
