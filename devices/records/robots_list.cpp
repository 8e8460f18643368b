/*
 * Owns the device and robot records, finds them by address, CPU ID or button, and runs the
 * operations that touch many of them. Records are made up front, while most of their trees are
 * built on first need: the plain record lookups leave a tree unbuilt, and the lookups by address
 * build it. Panel edits are copied and written through the selected record, and value changes come
 * back here to be logged and journalled. The constructor registers the list as the current one,
 * which robots_list() hands out.
 */
#include "devices/records/robots_list.h"

#include <algorithm>
#include <cctype>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/actions_log.h"
#include "base/queue/async_queue_db.h"
#include "base/util/radio_change_log.h"
#include "devices/links/device_links.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/params/text_rows.h"
#include "devices/records/radio_change_journal.h"
#include "devices/requests/modem_requests.h"
#include "tessaro.h"

namespace vz {

namespace {

// Set by the constructor and null before any list exists, so users of robots_list() must expect
// null.
trobots_list*& current_list() {
  static trobots_list* list = nullptr;
  return list;
}

// Compares the hex digits alone, without regard to case or separators: "00-1a:2B" matches
// "001A2b". Letters A to F inside other words count as digits too.
bool same_hex_digits(const std::string& a, const std::string& b) {
  auto digits = [](const std::string& s) {
    std::string out;
    for (char c : s)
      if (std::isxdigit(static_cast<unsigned char>(c))) out += char(std::toupper(static_cast<unsigned char>(c)));
    return out;
  };
  const std::string da = digits(a);
  // Two texts without digits do not match, or records whose ID is not known would be taken for
  // each other.
  return !da.empty() && da == digits(b);
}

// A row's value put into the row of the same kind of another tree.
void copy_row_value(const tvodudoduz_parameter* from, tvodudoduz_parameter* to) {
  // Either tree may lack the row, and then nothing is copied. Rows of different kinds, or of a
  // kind not handled below, leave the target as it is.
  if (!from || !to) return;
  if (auto* f = dynamic_cast<const tvodudoduz_parameter_float_abstract*>(from)) {
    if (auto* t = dynamic_cast<tvodudoduz_parameter_float_abstract*>(to)) t->set_value(f->value());
  } else if (auto* i = dynamic_cast<const tvodudoduz_parameter_int_abstract*>(from)) {
    if (auto* t = dynamic_cast<tvodudoduz_parameter_int_abstract*>(to)) t->set_value(i->value());
  } else if (auto* e = dynamic_cast<const tvodudoduz_parameter_enum*>(from)) {
    if (auto* t = dynamic_cast<tvodudoduz_parameter_enum*>(to)) t->set_value(e->value());
  }
}

}  // namespace

trobots_list::trobots_list(tparameter_grid_sink* presenter) : tsymb_vodudoduz_devices_list(presenter) {
  list_rows_.build(this);
  devices_.reserve(kDeviceCount);
  // Device 0 is the unit on the main port and is needed from the start; the tree of a
  // radio address waits until a device answers there or the record is otherwise needed.
  for (int a = 0; a < kDeviceCount; ++a)
    devices_.push_back(std::make_shared<trobot_vodudoduz_parameters>(
        a, this,
        a == 0 ? trobot_vodudoduz_parameters::tree_build::now : trobot_vodudoduz_parameters::tree_build::on_first_need));
  // A robot record's tree waits until a robot is seen at its address or the record is
  // selected: most of the 255 never see one.
  robots_.reserve(kRobotCount);
  // Robot addresses start at 1, so address 1 sits at index 0; the lookups below subtract one to
  // match.
  for (int a = 1; a <= kRobotCount; ++a)
    robots_.push_back(std::make_unique<trobot_vodudoduz_parameters_robot>(
        a, this, trobot_vodudoduz_parameters::tree_build::on_first_need));
  current_list() = this;
  create_buttons();
  layout_device_buttons(0, true);
  layout_robot_buttons(0, true);
  multi_selection_.clear();
  set_selected_device(nullptr);
  relayout_on_select = true;
  // Set last, because journal_value_change() drops everything that arrives before it, such as the
  // rows' first values.
  built_ = true;
}

trobots_list::~trobots_list() {
  // A list made later may have taken the place, and destroying the older one must not clear it.
  if (current_list() == this) current_list() = nullptr;
}

trobots_list* robots_list() { return current_list(); }

trobot_vodudoduz_parameters* trobots_list::device(int address) {
  // Use this where the rows are needed; device_record() gives the same record without building its
  // tree. Both give null for an address out of range.
  trobot_vodudoduz_parameters* d = device_record(address);
  if (d) d->ensure_tree();
  return d;
}

trobot_vodudoduz_parameters* trobots_list::device_record(int address) const {
  return address >= 0 && address < kDeviceCount ? devices_[size_t(address)].get() : nullptr;
}

trobot_vodudoduz_parameters_robot* trobots_list::robot(int address) {
  trobot_vodudoduz_parameters_robot* r = robot_record(address);
  if (r) r->ensure_tree();
  return r;
}

trobot_vodudoduz_parameters_robot* trobots_list::robot_record(int address) const {
  // Address 0 is no robot and gives null, as does an address above kRobotCount.
  return address >= 1 && address <= kRobotCount ? robots_[size_t(address - 1)].get() : nullptr;
}

// ---- Lookups ----

trobot_vodudoduz_parameters* trobots_list::device_by_address(int a) const {
  if (a < 0 || a >= kDeviceCount) return nullptr;
  trobot_vodudoduz_parameters* d = devices_[size_t(a)].get();
  // The slot number and the address the device is asked at can differ. If record 5 is asked at 9,
  // a lookup of 5 gives null and a lookup of 9 looks in slot 9 only; find_device_by_address()
  // searches the other records.
  if (is_ext_unit(d) || d->request_address() != a) return nullptr;
  // A lookup of one device is a need of its tree, as device() is.
  d->ensure_tree();
  return d;
}

trobot_vodudoduz_parameters* trobots_list::awake_device_by_address(int a) const {
  trobot_vodudoduz_parameters* d = device_by_address(a);
  return d && d->is_awake() ? d : nullptr;
}

trobot_vodudoduz_parameters* trobots_list::find_device_by_address(int a) const {
  trobot_vodudoduz_parameters* found = nullptr;
  // The walk goes on after a hit, so the found test keeps the first match from being replaced by a
  // later one.
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!found && !is_ext_unit(&d) && d.request_address() == a) found = &d;
  });
  if (found) found->ensure_tree();
  return found;
}

// A lookup of one robot is a need of its tree, as robot() is; the list's walks use
// robot_record() instead.
trobot_vodudoduz_parameters_robot* trobots_list::robot_by_address(int a) const {
  if (a < 1 || a > int(robots_.size())) return nullptr;
  trobot_vodudoduz_parameters_robot* r = robots_[size_t(a - 1)].get();
  // A robot record whose radio address no longer equals its slot's number is not returned.
  if (r->radio_address != a) return nullptr;
  r->ensure_tree();
  return r;
}

trobot_vodudoduz_parameters_robot* trobots_list::first_active_robot() const {
  for (const auto& r : robots_)
    if (r->active) return r.get();
  return nullptr;
}

trobot_vodudoduz_parameters_robot* trobots_list::first_awake_robot() const {
  for (const auto& r : robots_)
    if (r->is_awake()) return r.get();
  return nullptr;
}

// The excluded record may be null, and then no record is left out.
trobot_vodudoduz_parameters* trobots_list::other_awake_beacon(const trobot_vodudoduz_parameters* except) const {
  trobot_vodudoduz_parameters* found = nullptr;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!found && &d != except && d.is_awake() && device_type_is_beacon(d.type_code)) found = &d;
  });
  return found;
}

trobot_vodudoduz_parameters* trobots_list::other_awake_rovik(const trobot_vodudoduz_parameters* except) const {
  trobot_vodudoduz_parameters* found = nullptr;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!found && &d != except && d.is_awake() && device_type_is_rovik(d.type_code)) found = &d;
  });
  return found;
}

trobot_vodudoduz_parameters* trobots_list::find_device_by_name(const std::string& name, bool active_only) const {
  trobot_vodudoduz_parameters* found = nullptr;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    // A record without a CPU ID row is passed over, and the first match wins. Where several
    // records can carry the same ID, find_latest_device_by_name() picks between them by their last
    // version answer.
    if (found || (active_only && !d.active) || !d.rows.cpu_id) return;
    if (same_hex_digits(d.rows.cpu_id->cpu_id_text(), name)) found = &d;
  });
  return found;
}

trobot_vodudoduz_parameters* trobots_list::find_latest_device_by_name(const std::string& name) const {
  trobot_vodudoduz_parameters* found = nullptr;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!d.rows.cpu_id || !same_hex_digits(d.rows.cpu_id->cpu_id_text(), name)) return;
    // On equal answer times the earlier record in the walk stays.
    if (!found || d.last_version_answer > found->last_version_answer) found = &d;
  });
  return found;
}

trobot_vodudoduz_parameters* trobots_list::owner_of_control(const tbar_button* control) const {
  // Records without a button hold a null pointer, so a null control would match the first of them.
  if (!control) return nullptr;
  trobot_vodudoduz_parameters* found = nullptr;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!found && d.button == control) found = &d;
  });
  if (found) return found;
  // The walk's devices are asked first, then the supermap modems, the saved main unit and the
  // robots.
  for (const auto& m : supermap_modems_)
    if (m->button == control) return m.get();
  if (saved_main_unit_ && saved_main_unit_->button == control) return saved_main_unit_.get();
  for (const auto& r : robots_)
    if (r->button == control) return r.get();
  return nullptr;
}

// Asked at every fastest beat: the few queued items are looked at rather than every
// record; a queued sleep or wake counts when it is the own item of an active record of
// this list that is not an EXT unit.
bool trobots_list::sleep_wake_queued() const {
  for (const tasync_item* queued : get_async_queue()->items()) {
    const auto* item = dynamic_cast<const trobot_async_force_sleep*>(queued);
    const trobot_vodudoduz_parameters* d = item ? item->device : nullptr;
    if (!d || !d->active || device_record(d->address) != d || is_ext_unit(d)) continue;
    // An item that names the record but is not the one the record itself holds does not count.
    if (d->find_request<trobot_async_force_sleep>() == item) return true;
  }
  return false;
}

// ---- Counts ----

int32_t trobots_list::active_beacon_count() const {
  int32_t n = 0;
  for_each_device([&](trobot_vodudoduz_parameters& d) { n += !is_ext_unit(&d) && d.is_active_beacon(); });
  return n;
}

void trobots_list::device_counts(int32_t& active, int32_t& roviks, int32_t& awake, int32_t& awake_roviks) const {
  // Device 0, EXT units and inactive records are left out of all four counts. Three active
  // beacons, one of them asleep, and two awake roviks give 5 active, 2 roviks, 4 awake and 2 awake
  // roviks.
  active = roviks = awake = awake_roviks = 0;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (&d == device0() || is_ext_unit(&d) || !d.active) return;
    const bool rovik = device_type_is_rovik(d.type_code);
    ++active;
    roviks += rovik;
    awake += !d.sleeping;
    awake_roviks += rovik && !d.sleeping;
  });
}

int32_t trobots_list::awake_rovik_count() const {
  int32_t active, roviks, awake, awake_roviks;
  device_counts(active, roviks, awake, awake_roviks);
  return awake_roviks;
}

int32_t trobots_list::active_device_count() const {
  int32_t n = 0;
  // Unlike device_counts(), this does not leave out device 0 or EXT units.
  for_each_device([&](trobot_vodudoduz_parameters& d) { n += d.active; });
  return n;
}

int32_t trobots_list::collect_active_addresses(bool with_roviks) {
  // The addresses go into the list's own buffer, which the next call overwrites; the result tells
  // how many entries are valid.
  address_count = 0;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (&d == device0() || is_ext_unit(&d) || !d.is_awake()) return;
    const bool wanted = with_roviks ? device_type_is_beacon_or_rovik(d.type_code) : device_type_is_beacon(d.type_code);
    // Addresses beyond the buffer's size are dropped, so the count does not exceed what was
    // stored.
    if (wanted && address_count < int32_t(address_buffer.size()))
      address_buffer[size_t(address_count++)] = uint8_t(d.rows.device_address->value());
  });
  return address_count;
}

bool trobots_list::any_channel_capable_device() const {
  // Asked for every position pack: the plain fields first, the type test last.
  bool any = false;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    // Once one device qualifies, the tests for the rest are skipped.
    any = any || (d.channel_mask_capable && d.is_awake() && device_type_is_beacon_or_rovik(d.type_code) &&
                  !is_ext_unit(&d));
  });
  return any;
}

// ---- Bulk operations ----

void trobots_list::deactivate_all() {
  // The panel shows made-up modem values until a unit answers again.
  if (trobot_vodudoduz_parameters* d0 = device0()) d0->fill_demo_modem(false);
  for_each_device([](trobot_vodudoduz_parameters& d) {
    if (d.active) {
      d.set_active(false);
      d.sleeping = false;
    }
    // Tested apart from the active flag, since an inactive record can still have a wake countdown
    // running, and its button must stop showing it.
    if (d.wake_countdown) {
      d.wake_countdown = 0;
      d.update_button();
    }
    d.modem_duplicate_mark = d.modem_lost_mark = d.modem_searching_mark = false;
  });
  for (auto& r : robots_) {
    // An inactive robot is skipped altogether, so its countdown and payload counter are left
    // unchanged.
    if (!r->active) continue;
    r->set_active(false);
    r->sleeping = false;
    r->config_read_done = false;
    r->show_track = true;
    robot_gone(r->beacon_address);
    if (r->wake_countdown) {
      r->wake_countdown = 0;
      r->update_button();
    }
    r->payload_counter = 3;
  }
  // With no device left nothing waits to be applied.
  device_links().map_data->set_map_changed(false);
}

void trobots_list::read_tx_blocks_once() {
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    // Device 0 is left out of the one-shot reads.
    if (&d != device0()) d.radio_tx_block_one_shot();
  });
}

void trobots_list::active_beacons_bounds(map_positions& map, double& min_x, double& min_y, double& max_x,
                                         double& max_y) const {
  // The bounds start inverted so that the first position replaces them, which relies on kNoValue
  // being a very large negative number. Beacons at (2, 5) and (-1, 7) give a minimum of (-1, 5)
  // and a maximum of (2, 7). If no active beacon has a position, the start values come back, so a
  // caller has to check for them.
  min_x = min_y = -kNoValue;
  max_x = max_y = kNoValue;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    double x, y;
    if (is_ext_unit(&d) || !d.is_active_beacon() || !map.position_of(d.request_address(), x, y)) return;
    min_x = std::min(min_x, x), min_y = std::min(min_y, y);
    max_x = std::max(max_x, x), max_y = std::max(max_y, y);
  });
}

// ---- Panel operations ----

void trobots_list::write_all(bool to_all) {
  trobot_vodudoduz_parameters* s = selected_device();
  // A robot's settings go to that robot alone, whatever to_all says.
  if (selected_is_robot()) {
    if (s) s->write_all_blocks(true);
    return;
  }
  if (!s) return;
  s->write_all_blocks(true);
  // Device 0 is no source for the others, so its own write is the end of the work.
  if (!to_all || s == device0()) return;
  auto kind_of = [](const trobot_vodudoduz_parameters& d) {
    return device_type_is_beacon(d.type_code) ? 0 : device_type_is_rovik(d.type_code) ? 1 : 2;
  };
  const int kind = kind_of(*s);
  // Only beacons and roviks pass their settings on, and each only to its own kind; a selected
  // device of another type is written alone.
  if (kind == 2) return;
  for (const auto& d : devices_) {
    if (d.get() == s || d.get() == device0() || is_ext_unit(d.get()) || !d->active || kind_of(*d) != kind) continue;
    // The rows must be filled before the write is asked for, as the write is meant to carry the
    // copied values.
    copy_settings(*s, *d);
    d->write_all_blocks(false);
  }
}

void trobots_list::copy_settings(trobot_vodudoduz_parameters& from, trobot_vodudoduz_parameters& to) {
  const tdevice_rows& f = from.rows;
  tdevice_rows& t = to.rows;
  // The submap height is copied between equal type codes only, although two beacons of different
  // types do exchange the other rows.
  if (from.type_code == to.type_code) copy_row_value(f.beacon_submap_height, t.beacon_submap_height);
  // A setting is copied only if it is in one of these two tables, so a new shared row has to be
  // added here. The device address is in neither, which lets each target keep its own. Entries may
  // be null when a tree lacks the row.
  const std::pair<const tvodudoduz_parameter*, tvodudoduz_parameter*> rows[] = {
      {f.analog_power, t.analog_power},
      {f.analog_power_in_sleep, t.analog_power_in_sleep},
      {f.power_after_transmission, t.power_after_transmission},
      {f.obstacles_probe, t.obstacles_probe},
      {f.periods_for_detector, t.periods_for_detector},
      {f.min_speed_of_raise, t.min_speed_of_raise},
      {f.min_over_raise_for_new_front, t.min_over_raise_for_new_front},
      {f.coef_of_estimated_front_quality, t.coef_of_estimated_front_quality},
      {f.agc_low_threshold_raise_speed, t.agc_low_threshold_raise_speed},
      {f.speed_of_amplification_increase, t.speed_of_amplification_increase},
      {f.agc_high_threshold_raise_speed, t.agc_high_threshold_raise_speed},
      {f.speed_of_amplification_decrease, t.speed_of_amplification_decrease},
      {f.receive_window_high, t.receive_window_high},
      {f.receive_window_low, t.receive_window_low},
      {f.minimum_distance_limitation, t.minimum_distance_limitation},
      {f.auto_measurements_when_radio_gaps, t.auto_measurements_when_radio_gaps},
      {f.filter_selection, t.filter_selection},
  };
  // These rows are set after the sensor switches have been copied, so keep the two tables apart.
  const std::pair<const tvodudoduz_parameter*, tvodudoduz_parameter*> after_switches[] = {
      {f.duty, t.duty},
      {f.number_of_periods, t.number_of_periods},
      {f.receiver_amplifier, t.receiver_amplifier},
      {f.amplification, t.amplification},
      {f.minimum_signal_level, t.minimum_signal_level},
      {f.signal_detection, t.signal_detection},
      {f.threshold_to_noise, t.threshold_to_noise},
      {f.mode_of_threshold, t.mode_of_threshold},
      {f.prefiltration_coefficient, t.prefiltration_coefficient},
      {f.digital_amplification, t.digital_amplification},
      {f.min_signal_noise_ratio_for_front, t.min_signal_noise_ratio_for_front},
      {f.radio_profile, t.radio_profile},
      {f.sleep_with_external_power, t.sleep_with_external_power},
      {f.sleep_by_timeout, t.sleep_by_timeout},
      {f.status_led, t.status_led},
  };
  for (auto [from_row, to_row] : rows) copy_row_value(from_row, to_row);
  // The sensor switches of the ultrasound block (the receive set, the submap receive set and
  // the transmit switches), each with its changed mark, so that the block write carries them.
  for (size_t i = 1; i < from.us_sensor.size(); ++i) {
    to.us_sensor[i] = from.us_sensor[i];
    to.us_sensor_changed[i] = from.us_sensor_changed[i];
  }
  for (auto [from_row, to_row] : after_switches) copy_row_value(from_row, to_row);
}

void trobots_list::on_user_change(trobot_vodudoduz_parameters_basedev* device, tvodudoduz_parameter& row) {
  (void)device, (void)row;
  // An edit of any row on any device ends the stream capture.
  device_links().map_view->stream_capture_off();
}

void trobots_list::commit_changes() {
  trobot_vodudoduz_parameters* s = selected_device();
  // The selected device's changes go first, then the pending ones, then device 0's. Without a
  // selection device 0 is still written, and when it is itself selected it is not written a second
  // time.
  if (s) s->write_changed_blocks();
  commit_pending();
  if (s != device0()) device0()->write_changed_blocks();
}

void trobots_list::log_value_change(trobot_vodudoduz_parameters_basedev* device, const std::string& old_text,
                                    const std::string& new_text, const std::string& caption) {
  if (actions_log_is_suspended()) return;
  int32_t address = 0;
  if (auto* d = dynamic_cast<trobot_vodudoduz_parameters*>(device)) {
    // Only a settled device's changes are logged: values set while the tree is built, before the
    // identification reads are through or before the init is confirmed come from loading. Without
    // an address the entry could not be assigned to a device.
    if (d->building_tree || !d->active || d->identification_reads_pending() || !d->init_confirmed() || !d->rows.device_address ||
        d->rows.device_address->value() == 0)
      return;
    address = d->rows.device_address->value();
  }
  const auto first = caption.find_first_not_of(" \t\r\n");
  const auto last = caption.find_last_not_of(" \t\r\n");
  // The caption is logged without its outer blanks and in quotes; one made of blanks alone becomes
  // an empty pair of quotes.
  const std::string trimmed = first == std::string::npos ? std::string() : caption.substr(first, last - first + 1);
  log_param_changed(address, "\"" + trimmed + "\"", old_text, new_text);
}

void trobots_list::journal_value_change(trobot_vodudoduz_parameters_basedev* device, int32_t category,
                                        const std::string& key, const std::string& old_text,
                                        const std::string& new_text) {
  constexpr int32_t kProfileChange = '<';
  // The rows' first values, set while the records or a record's tree are built, are no
  // change of a device.
  if (!built_) return;
  // Zero stands for the general category, so callers without a category of their own can pass it.
  if (category == 0) category = 'O';
  auto* d = dynamic_cast<trobot_vodudoduz_parameters*>(device);
  // Unlike log_value_change(), this also records changes of inactive devices and of those still
  // being identified, with address 0 if there is no address row.
  if (d && d->building_tree) return;
  const uint32_t address = d && d->rows.device_address ? uint32_t(d->rows.device_address->value()) : 0;
  std::string before = old_text, after = new_text;
  if (category == kProfileChange) {
    // An integer is written in its plain decimal form ("+04" becomes "4").
    auto plain = [](std::string& text) {
      // Text that does not start with a number, or whose number is too large, makes stoll throw
      // and stays unchanged.
      try {
        size_t used = 0;
        const long long v = std::stoll(text, &used);
        // The whole text has to be the number, so "4 dB" is kept as it is.
        if (used == text.size()) text = std::to_string(v);
      } catch (const std::exception&) {
      }
    };
    plain(before);
    plain(after);
  }
  // The note depends on a member, not on an argument, so last_change_modified has to be set for
  // this change before the call.
  const std::string note = last_change_modified ? "vodudoduz parameter changed" : "read from device";
  radio_change_log_row(category, journal_device_kind_text(d), journal_device_cpu_text(d), address, key, before, after,
                       replay_command_text(category, before, after), note, "");
}

void trobots_list::refresh_multi_selection_buttons() {
  // All buttons are released first, so that those which left the selection do not stay down.
  for_each_device([](trobot_vodudoduz_parameters& d) {
    if (d.button) d.button->down = false;
  });
  for (auto& r : robots_)
    if (r->button) r->button->down = false;
  for (trobot_vodudoduz_parameters* d : multi_selection_)
    if (d->button) d->button->down = true;
  // With a multiple selection, device 0's button is brought up to date as well.
  if (!multi_selection_.empty()) device0()->update_button();
  bars_changed();
}

void trobots_list::bars_changed() {
  // Either view may be absent, so each is tested by itself.
  if (bars_view) bars_view->bars_changed();
  if (robot_bar_view) robot_bar_view->bars_changed();
}

}  // namespace vz
