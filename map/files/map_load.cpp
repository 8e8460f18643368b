/*
 * Takes a map file into the program and queues its settings as writes to the connected devices.
 * load_map_and_upload checks the whole file first, then applies the general sections, the modem,
 * the beacons and, last, the submaps. A beacon that cannot be settled at once goes into
 * pending_list_, and the parsed file stays open in ini_ so that retry_pending_beacons can try
 * load_beacon again; the submaps then wait for finish_pending_load. Queued writes are summed in
 * expected_total and counted off by load_progress_step, and writing() judges from the load marks
 * and a time limit whether the load is still busy.
 */
#include "map/files/map_load.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/settings/settings_readers.h"
#include "base/strings/string_table.h"
#include "base/util/mono_clock.h"
#include "base/util/text_format.h"
#include "map/data/map_file_reader.h"
#include "map/data/map_project_file.h"
#include "map/files/load_map_items.h"

namespace vz {

namespace {

// How long a progress text holds its place on display.
constexpr double kTextSeconds = 3;
// Writes that have not reported for this long no longer count as under way.
constexpr double kWritingSeconds = 10;
// The notice colour is 0x00BBGGRR, so 255 fills the lowest byte, which is red alone.
constexpr uint32_t kNoticeRed = 255;

// The error_code form turns a failed lookup into false instead of an exception; a directory is no
// map file either.
bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string n(int v) { return std::to_string(v); }

// Gives 0 to 99. It is reached through the random_percent pointer, so another function can be put
// in to make the choice of texts predictable.
int default_random_percent() { return std::rand() % 100; }

map_file_identity file_identity(map_key_reader& r) {
  // A missing key reads as 0, and a larger number keeps its low eight bits only: 300 becomes 44.
  auto byte = [&](const char* key) { return uint8_t(r.integer(key).value_or(0)); };
  map_file_identity id;
  id.fw_major = byte("FW_Version_major");
  id.fw_minor = byte("FW_Version_minor");
  id.fw_build = byte("FW_Version_minor2");
  id.type_code = byte("FW_Device_type");
  id.options = byte("FW_Version_options");
  id.use_case = byte("FW_Version_usecase");
  return id;
}

}  // namespace

std::string message_for_device(const std::string& text, uint8_t address, bool is_modem) {
  return is_modem ? text + " for modem" : text + " for beacon " + int_to_str_pad3(address);
}

tmap_load::tmap_load()
    : random_percent(&default_random_percent),
      devices_(&shared_stand_in<map_load_devices_stand_in>()),
      links_(&shared_stand_in<map_load_links_stand_in>()),
      wizard_(&shared_stand_in<map_load_wizard_stand_in>()) {}

// Defined here and not in the header, because the header only declares tlstring_inifile and
// unique_ptr needs the complete type to delete it.
tmap_load::~tmap_load() = default;

void tmap_load::set_devices(map_load_devices* d) {
  devices_ = d ? d : &shared_stand_in<map_load_devices_stand_in>();
}
void tmap_load::set_links(map_load_links* l) { links_ = l ? l : &shared_stand_in<map_load_links_stand_in>(); }
void tmap_load::set_wizard(map_load_wizard* w) { wizard_ = w ? w : &shared_stand_in<map_load_wizard_stand_in>(); }

tmap_load& map_load() {
  static tmap_load load;
  return load;
}

// Runs the steps in a fixed order, and up to the section check a refusal leaves the state of an
// earlier pending load as it was. After that check the old progress, pending state and open file
// are replaced.
bool tmap_load::load_map_and_upload(const std::string& file, bool view_only, bool append, bool selection_applies) {
  // A call made while a load is running, for example from a dialog it opened, changes nothing and
  // does not even clear refusal_.
  if (guard_) return false;
  guard_ = true;
  tsave_map& saver = map_saver();
  std::string shown;
  const std::string path = saver.resolve_map_file(file, &shown);
  // Its destructor runs on every return below, refusals included, so no path can leave guard_ set
  // and block later loads. It is declared after path and so destroyed before it, which keeps the
  // reference valid.
  struct leave {
    tmap_load& load;
    const std::string& path;
    ~leave() {
      load.guard_ = false;
      map_saver().note_map_file(path);
      load.links_->log_map_links();
    }
  } on_leave{*this, path};

  refusal_.clear();
  const auto refuse = [this](const std::string& why) {
    refusal_ = why;
    links_->error_dialog(why);
    return false;
  };
  if (!file_exists(path)) return refuse(ml_string(s_msg_file_not_found) + shown);
  // Must be set before the first beacon_selected call below, which decides which beacons count.
  load_map_items().selection_applies = selection_applies;
  // Unlike the other refusals this one opens no dialog; the caller finds the reason in refusal().
  if (!devices_->ready()) {
    refusal_ = "no device list to load it into";
    return false;
  }

  // A file that does not hold together touches no device: every section a load reads is
  // checked before anything of it is applied.
  auto ini = std::make_unique<tlstring_inifile>(path);
  if (const std::string why = saver.check_load_sections(*ini); !why.empty()) return refuse("Map file refused: " + why);

  links_->actions_log_load_map(path);
  file_ = path;
  saver.submap_offset = 0;
  saver.x_shift = saver.y_shift = 0;
  // New submap numbers start behind the highest present one: with 4 as the highest the offset is
  // 5. With no active beacon on the map the offset and both shifts stay 0, as in a plain load.
  if (append && devices_->active_beacon_count() > 0) {
    saver.submap_offset = devices_->max_submap_number() + 1;
    placement_shift(path);
  }
  saver.loaded_positions.clear();
  saver.all_positions.clear();
  expected_total = finished_count = 0;
  pending_ = false;
  not_loaded_.clear();
  devices_->clear_load_marks();
  ini_ = std::move(ini);
  // The total starts with the file's submaps; load_modem and load_beacon add one for each block
  // they manage to queue.
  expected_total = tsave_map::count_file_submaps(*ini_);

  // The scan stops at the first modem, so last_beacon is complete only when there is none, which
  // is the one case that uses it. It then holds the highest selected beacon address.
  int modem = -1, last_beacon = -1;
  {
    map_key_reader r(*ini_, "devices");
    for (int i = 1; i <= 254; ++i) {
      if (r.integer("modem" + n(i)).value_or(0) == 1) {
        modem = i;
        break;
      }
      if (r.integer("beacon" + n(i)).value_or(0) == 1 && load_map_items().beacon_selected(i)) last_beacon = i;
    }
  }
  // The wrong unit on the port refuses the load before anything of the file is taken in
  // (zones taken in would be sent to the modem later).
  if (!view_only) {
    // A file that lists neither a modem nor a selected beacon passes this test and ends in
    // load_modem, which returns false for it.
    const map_load_devices::unit on_port = devices_->device0_unit();
    const char* refusal = nullptr;
    if (modem > 0 && on_port != map_load_devices::unit::modem) refusal = "Modem must be connected to USB";
    if (modem < 0 && last_beacon >= 0 && on_port != map_load_devices::unit::beacon)
      refusal = "Beacon must be connected to USB";
    if (refusal) {
      ini_.reset();
      return refuse(refusal);
    }
  }
  saver.read_floorplan_section(*ini_);
  saver.read_zones_section(*ini_);
  saver.read_floors_section(*ini_);

  // The -1 for no modem is raised to 0 before the cast, since it would otherwise become address
  // 255; load_modem reads 0 as no modem.
  if (!load_modem(uint8_t(std::max(modem, 0)), modem < 0 ? last_beacon : -1, view_only) ) {
    ini_.reset();
    return false;
  }
  load_beacons(view_only);
  // With beacons still waiting the submaps are left to finish_pending_load, so that they reach the
  // modem after the beacon settings.
  if (!pending_) load_submaps(!view_only);
  if (!view_only) devices_->time_sync_on_map_load();
  links_->clear_map_marks();
  if (pending_) wizard_->restart_waking(pending_list_);
  links_->enable_load_button(!pending_);
  // A pending load keeps the file open, because each retry reads the beacon's section from it
  // again.
  if (!pending_) ini_.reset();
  writing_until_ = mono_now() + kWritingSeconds;
  return true;
}

// False ends the load (no modem and a beacon on the port, or the wrong unit on the port).
bool tmap_load::load_modem(uint8_t modem, int last_beacon, bool view_only) {
  tsave_map& saver = map_saver();
  if (view_only) {
    // A device 0 that is active keeps its own identity and rows; the file stands in for it only
    // when it is not active.
    if (modem != 0 && !devices_->active(0)) {
      map_key_reader r(*ini_, "modem " + n(modem));
      devices_->apply_identity(0, file_identity(r), false);
      devices_->set_address_row(0, modem);
      saver.read_modem_section(*ini_, modem, true);
    }
    return true;
  }
  if (modem == 0) {
    // Without a modem in the file the load ends here (no submaps, no clock); a beacon on the
    // port takes its own section.
    if (last_beacon >= 0) load_beacon(0, uint8_t(last_beacon), true);
    return false;
  }
  devices_->set_address_row(0, modem);
  saver.read_modem_section(*ini_, modem, true);
  // Comes after the section is read, which would otherwise put the file's values back, and before
  // write_blocks, which sends what the rows hold.
  if (links_->force_classic_nia()) devices_->force_classic_nia();
  uint32_t blocks = kLoadRouter | kLoadControl;
  if (links_->modem_radio_always()) blocks |= kLoadRadio;
  // Counts the bits really queued, not those asked for, because a block that was never queued
  // would never report back. Router and control give 16 + 8 = 24, two bits; with the radio block
  // it is 28, three bits.
  expected_total += std::popcount(devices_->write_blocks(0, blocks, true));
  return true;
}

void tmap_load::load_beacons(bool view_only) {
  pending_list_.clear();
  const bool no_wake = links_->no_wake();
  map_key_reader r(*ini_, "devices");
  for (int i = 1; i <= 254; ++i) {
    if (r.integer("beacon" + n(i)).value_or(0) != 1 || !load_map_items().beacon_selected(i)) continue;
    const uint8_t a = uint8_t(i);
    // The load does not create list entries: a beacon unknown to the device list is passed over
    // and not waited for.
    if (!devices_->exists(a)) continue;
    const bool unreachable = !devices_->active(a) || devices_->asleep(a);
    if (view_only || (no_wake && unreachable)) {
      apply_beacon_offline(a, a, false);
      devices_->mark_identification(a, true);
      if (!view_only)
        links_->journal("LOADMAP: beacon " + n(i) +
                        " is asleep/inactive - skipped, not woken, submap settings applied now (loadmap_no_wake)");
      continue;
    }
    // False also comes from a reachable beacon, one still being identified or of another type. It
    // is waited for as well, but not woken.
    if (load_beacon(a, a, false)) continue;
    pending_list_.push_back(a);
    pending_ = true;
    if (unreachable) {
      devices_->use_and_wake(a);
      // Marked unread so that the woken unit is asked for its identity again; load_beacon holds
      // back while identifying() is true.
      devices_->mark_identification(a, false);
    }
  }
}

// The address row is set first, since read_beacon_offline is given only the address and the record
// is found by it. The record differs from the address when a beacon on the port takes its section
// as device 0.
void tmap_load::apply_beacon_offline(uint8_t record, uint8_t address, bool mark_absent) {
  if (!ini_) return;
  devices_->set_address_row(record, address);
  map_key_reader r(*ini_, "beacon " + n(address));
  const bool sleeping = r.integer("Device_is_sleeping").value_or(0) != 0;
  devices_->apply_identity(record, file_identity(r), sleeping);
  devices_->mark_absent(record, mark_absent);
  map_saver().read_beacon_offline(*ini_, address);
}

// True means the beacon needs no further attempt, false that it should be tried again. It may run
// many times for one beacon, so every test for a unit that is not ready stands before the section
// is read and writes are queued.
bool tmap_load::load_beacon(uint8_t record, uint8_t address, bool keep_identity) {
  if (!ini_) return false;
  devices_->set_address_row(record, address);
  const bool write_settings = wizard_->upload_beacon_settings();
  map_key_reader r(*ini_, "beacon " + n(address));
  const bool asleep_in_file = r.integer("Device_is_sleeping").value_or(0) != 0;
  // A unit awake now that the file says sleeps is sent to sleep; the offline reader has
  // given the record the file's identity and marked it absent.
  const bool awake_now = devices_->active(record) && !devices_->asleep(record);
  if (asleep_in_file) apply_beacon_offline(record, address, true);
  // A unit that is not there, or asleep, cannot take the writes now: it is woken and waited for.
  if (!asleep_in_file && (!devices_->active(record) || devices_->asleep(record))) return false;
  const map_file_identity from_file = file_identity(r);
  // A beacon loaded as device 0 comes with keep_identity and is not sent to sleep; nor is any unit
  // while the no-wake setting is on.
  if (!keep_identity && asleep_in_file && awake_now && !links_->no_wake()) devices_->send_to_sleep(record);
  if (!asleep_in_file && devices_->identifying(record)) return false;
  const int changed = map_saver().read_beacon_section(*ini_, address, write_settings);
  if (asleep_in_file) return true;
  if (changed < 0) return true;  // refused and reported: nothing to write
  if (!devices_->compatible(record, from_file.type_code, from_file.use_case)) {
    links_->map_notice("Device is not same type as in map file: n" + n(address), 4, kNoticeRed, 12);
    return false;
  }
  if (!write_settings) return true;
  // The bits in changed are numbered differently from map_load_block, so each is translated. For
  // example 6 has bits 2 and 4, giving ultrasound 1, routed 2 and control 8, together 11, and
  // three writes if all are queued.
  uint32_t blocks = 0;
  if (changed & 2) blocks |= kLoadUltrasound;
  if (changed & 4) blocks |= kLoadRouted | kLoadControl;
  if (changed & 1) blocks |= kLoadRadio;
  expected_total += std::popcount(devices_->write_blocks(record, blocks, true));
  return true;
}

// The file's chosen submaps into the map; with upload they go to the modem, each block a step.
void tmap_load::load_submaps(bool upload) {
  if (!ini_) return;
  tsave_map& saver = map_saver();
  // Marked before the submaps are loaded, so that the first of their writes already counts.
  if (upload) devices_->mark_submap_writes();
  // The selection is lent to the saver for this one call and taken back, so later users of the
  // shared saver do not inherit it.
  saver.selection = &load_map_items();
  saver.load_submaps(*ini_, false, upload, file_);
  saver.selection = nullptr;
}

// Settled entries are set to 0 in place and the rest gathered for the wizard: {5, 9, 12} with 9
// done becomes {5, 0, 12}, and {5, 12} is shown. Readers of pending_list_ must therefore pass over
// zeros. When none is left the load is finished here.
void tmap_load::retry_pending_beacons() {
  if (!pending_) return;
  for (uint8_t& a : pending_list_) {
    if (a == 0) continue;
    if (wizard_->is_skipped(a)) {
      a = 0;
    } else if (devices_->exists(a) && load_beacon(a, a, false)) {
      a = 0;
    }
  }
  std::vector<uint8_t> left;
  for (uint8_t a : pending_list_)
    if (a != 0) left.push_back(a);
  if (!left.empty()) {
    wizard_->update_waking(left);
    return;
  }
  finish_pending_load();
}

// Upload is always right here, since a view-only load never leaves a beacon pending. The submaps
// must come before close_pending_load, which drops the open file.
void tmap_load::finish_pending_load() {
  if (!pending_) return;
  load_submaps(true);
  close_pending_load();
  wizard_->finish_waking();
}

// Called on its own this ends the wait without taking the submaps. The button is enabled and the
// file dropped even when nothing is pending.
void tmap_load::close_pending_load() {
  links_->enable_load_button(true);
  if (pending_) {
    // Beacons still waiting keep their old settings; the journal names them.
    for (uint8_t a : pending_list_) {
      if (a == 0 || wizard_->is_skipped(a)) continue;
      not_loaded_.push_back(a);
      links_->journal("LOADMAP: beacon " + n(a) + " did not answer - its settings were not written");
    }
  }
  pending_ = false;
  pending_list_.clear();
  ini_.reset();
}

// Works on its own parsed copy and queues without marks, so the state and progress of a load are
// not touched. Writes queued before a beacon is found asleep stay queued although the result is
// false.
bool tmap_load::restore_settings_from_map(const std::string& file) {
  if (!file_exists(file) || !devices_->ready()) return false;
  const tlstring_inifile ini(file);
  tsave_map& saver = map_saver();
  if (!saver.check_load_sections(ini).empty()) return false;
  int modem = -1;
  std::vector<uint8_t> beacons;
  map_key_reader listed(ini, "devices");
  for (int i = 1; i <= 254; ++i) {
    if (modem < 0 && listed.integer("modem" + n(i)).value_or(0) == 1) modem = i;
    if (listed.integer("beacon" + n(i)).value_or(0) == 1) beacons.push_back(uint8_t(i));
  }
  if (modem < 0 || devices_->device0_unit() != map_load_devices::unit::modem) return false;
  devices_->set_address_row(0, uint8_t(modem));
  saver.read_modem_section(ini, uint8_t(modem), false);
  map_key_reader r(ini, "modem " + n(modem));
  // Both codes take the file's profile; without the key they keep their earlier values.
  if (const auto profile = r.integer("Radio_profile")) radio_profile_previous = radio_profile_target = int32_t(*profile);
  devices_->write_blocks(0, kLoadRouter | kLoadControl, false);
  for (uint8_t a : beacons) {
    if (!devices_->exists(a)) continue;
    if (!devices_->active(a) || devices_->asleep(a)) return false;
    // A beacon still being identified is left out, while one that is asleep ends the restore.
    if (devices_->identifying(a)) continue;
    saver.read_beacon_settings(ini, a);
    devices_->write_blocks(a, kLoadUltrasound | kLoadControl | kLoadImu, false);
  }
  return true;
}

void tmap_load::load_progress_step(const std::string& text) {
  // Reports beyond the expected number are ignored, so the count cannot pass the total.
  if (expected_total == 0 || finished_count >= expected_total) return;
  ++finished_count;
  // Every write reported back: nothing of this load is waited for any more.
  if (finished_count == expected_total) devices_->clear_load_marks();
  finished_text = text;
  finished_text_until = mono_now() + kTextSeconds;
  writing_until_ = mono_now() + kWritingSeconds;
}

void tmap_load::load_progress_text(const std::string& text) {
  if (expected_total == 0) return;
  const double now = mono_now();
  writing_until_ = now + kWritingSeconds;
  // While the shown text is fresh, a new one replaces it only when the draw is below 50. A dropped
  // text has still extended the writing time above.
  if (now < current_text_until && random_percent() >= 50) return;
  current_text = text;
  current_text_until = now + kTextSeconds;
}

bool tmap_load::writing() const {
  if (pending_ || reload_armed || reload_requested) return true;
  // The time limit keeps a mark whose write never reports from holding this true for ever.
  return devices_->load_marks_left() && mono_now() < writing_until_;
}

// The reload moves from armed to requested in reload_erase_done and is run by
// perform_requested_reload; writing() is true throughout.
void tmap_load::arm_reload(const std::string& file, int32_t mode) {
  refusal_.clear();
  reload_armed = true;
  reload_requested = false;
  reload_file = file;
  reload_mode = mode;
}

void tmap_load::reload_erase_done() {
  if (!reload_armed) return;
  reload_armed = false;
  reload_requested = true;
}

bool tmap_load::perform_requested_reload(bool submap_reads_pending) {
  if (!reload_requested || submap_reads_pending) return false;
  // Any mode but 0 loads view-only. The result is not passed on: true from this method means that
  // the load was tried, and refusal() may hold a reason.
  load_map_and_upload(reload_file, reload_mode != 0, false, true);
  reload_requested = false;
  return true;
}

// The file's beacons are placed beside the present ones: to the right of a map at least as
// tall as wide, else above it, a tenth of the file map's size apart.
void tmap_load::placement_shift(const std::string& path) {
  tsave_map& saver = map_saver();
  double ex_min, ex_max, ey_min, ey_max;
  if (!devices_->active_beacons_extent(ex_min, ex_max, ey_min, ey_max)) return;
  // The limits start crossed over, so a minimum still above its maximum later shows that no value
  // was found; the shifts then stay 0.
  double fx_min = 100500, fx_max = -100500, fy_min = 100500, fy_max = -100500;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // A value that is no number adds nothing (the file's sections were checked before).
  auto take = [](const std::string& text, double& lo, double& hi) {
    try {
      const double v = str_to_float_tolerant(std::string(trim_below_33(text)));
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    } catch (const std::exception&) {
    }
  };
  // Reads the raw lines because the same keys recur in many sections and all of them widen the
  // extent. The service area keys carry one character between the letter and the equals sign, so
  // "Service_area_X1=2.5" has its value from position 16.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Position_X=", 0) == 0) take(line.substr(11), fx_min, fx_max);
    else if (line.rfind("Position_Y=", 0) == 0) take(line.substr(11), fy_min, fy_max);
    else if (line.rfind("Service_area_X", 0) == 0 && line.size() > 16) take(line.substr(16), fx_min, fx_max);
    else if (line.rfind("Service_area_Y", 0) == 0 && line.size() > 16) take(line.substr(16), fy_min, fy_max);
  }
  if (fx_min > fx_max || fy_min > fy_max) return;
  if (std::abs(ey_max - ey_min) >= std::abs(ex_max - ex_min)) {
    saver.x_shift = float(ex_max - fx_min + 0.1 * (fx_max - fx_min));
    saver.y_shift = float(ey_min - fy_min);
  } else {
    saver.x_shift = float(ex_min - fx_min);
    saver.y_shift = float(ey_max - fy_min + 0.1 * (fy_max - fy_min));
  }
}

}  // namespace vz
