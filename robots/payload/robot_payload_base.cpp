/*
 * Brings a robot's settings in step with the program, a little on each polling turn. A turn first
 * serves the status pages, then asks for unread settings files, and once those are in sends the
 * files marked for writing. Finished transfers come back through on_file_read_done and
 * on_file_written, which update the rows, the marks and the back-off that later turns go by. When
 * pages and files have both arrived, robot_config_check compares the rows with the configuration
 * file once per read-all. The handler may be shared between a device record and the robot record,
 * so its file list serves both.
 */
#include "robots/payload/robot_payload_base.h"

#include <cmath>
#include <stdexcept>
#include <system_error>

#include "base/util/mono_clock.h"
#include "devices/blocks/row_fields.h"
#include "devices/records/robots_list.h"
#include "devices/requests/command_requests.h"
#include "robots/files/file_transfer.h"
#include "robots/payload/robot_payload_links.h"
#include "robots/robot_links.h"
#include "robots/settings/settings_files.h"
#include "robots/settings/settings_rows.h"
#include "robots/settings/settings_transfer.h"

namespace vz {

namespace {
// A robot that has not reported for this long counts as silent.
constexpr double kSilentAfter = 5;
// The countdown shown once it is silent starts from this.
constexpr double kSilenceCountdown = 60;
// A reset the operator asked for is followed for this long.
constexpr double kResetWatch = 120;
}  // namespace

robot_params_writer*& robot_params_link() {
  static robot_params_writer* link = &shared_stand_in<robot_params_writer_stand_in>();
  return link;
}

// A line length above zero is what tells that the model keeps the file. A file left out here is
// not found by files.find later, which is why the callers test for null.
tuser_payload_robot::tuser_payload_robot(payload_class model) : model_(model) {
  if (settings_line_length(kFileRangeAlarms, model) > 0) files.add(kFileRangeAlarms);
  if (settings_line_length(kFileMotionSettings, model) > 0) files.add(kFileMotionSettings);
}

model_descriptor tuser_payload_robot::get_model_descriptor() const {
  switch (model_) {
    case payload_class::kubrel: return make_model_descriptor(kModelKubrel);
    case payload_class::q58: return make_model_descriptor(kModelQ58);
    case payload_class::kubrel2: return make_model_descriptor(kModelKubrel2);
    default: return make_model_descriptor(0);
  }
}

bool tuser_payload_robot::is_kubrel_model() const {
  return model_ == payload_class::kubrel || model_ == payload_class::kubrel2;
}

// ---- Reported state ----

void tuser_payload_robot::get_range_sectors(std::vector<robot_range_sector>& sectors,
                                            std::vector<robot_corner>& corners) const {
  sectors.clear();
  corners.clear();
}

bool tuser_payload_robot::get_position(float& x, float& y, float& z) const {
  x = y = z = 0;
  return false;
}

// A model that overrides get_position alone gives the same answer for odometry, because the call
// is virtual.
bool tuser_payload_robot::get_odometry_position(float& x, float& y, float& z) const { return get_position(x, y, z); }

bool tuser_payload_robot::get_target_position(float& x, float& y, float& z) const {
  x = y = z = 0;
  return false;
}

float tuser_payload_robot::get_beacon_spacing() const {
  switch (model_) {
    case payload_class::q58: return 0.65f;
    case payload_class::kubrel:
    case payload_class::kubrel2: return 0.27f;
    default: return 0.5f;
  }
}

void tuser_payload_robot::get_manual_power(int32_t, int32_t value, int32_t& left, int32_t& right) const {
  left = right = value;
}

// ---- Silence ----

double tuser_payload_robot::get_last_status_time() const { return mono_now(); }

// With a last status 12.4 s old, 60 - 12.4 = 47.6 gives 48 seconds. An age of exactly 5 s still
// counts as heard from, and seconds is left untouched when the answer is false. With the base
// get_last_status_time the age never rises above zero, so the answer stays false.
bool tuser_payload_robot::get_silence_countdown(int32_t& seconds) const {
  const double age = mono_now() - get_last_status_time();
  if (age <= kSilentAfter) return false;
  seconds = int32_t(std::lround(kSilenceCountdown - age));
  return true;
}

// A reset time of zero means no reset was asked for. Within the 120 s window the silence rule
// still decides, so a robot that keeps reporting after the reset shows no countdown.
bool tuser_payload_robot::get_reset_countdown(int32_t& seconds) const {
  const double reset = get_reset_time();
  if (reset <= 0 || mono_now() - reset > kResetWatch) return false;
  return get_silence_countdown(seconds);
}

// ---- Settings files ----

void tuser_payload_robot::request_due_file_read(trobot_vodudoduz_parameters& device) {
  if (device.request<trobot_async_filet_read>().is_queued()) return;
  if (device.radio_address == 0 || device.radio_address == 255) return;
  // Picking the file counts as an attempt, so the checks that cost nothing come first: a busy read
  // request or an unusable address must not lengthen the back-off.
  tdevice_file* file = files.next_due_read();
  if (!file) return;
  // The files travel only through a modem on the main port; elsewhere the attempt still
  // counts, so the file is offered again after its back-off.
  const trobot_vodudoduz_parameters* d0 = device.owner ? device.owner->device0() : nullptr;
  if (!d0 || !device_type_is_modem(d0->type_code)) return;
  start_file_read(device, file->id);
}

// Failure is told through last_file_error, not a return value; on_file_read_done clears it
// beforehand and looks at it afterwards to decide on another read.
void tuser_payload_robot::apply_file(trobot_vodudoduz_parameters& device, const tdevice_file& file) {
  trobot_vodudoduz_parameters* holder = settings_rows_holder(device);
  if (!holder) {
    last_file_error = "file " + std::to_string(file.id) + ": no settings rows to take it";
    return;
  }
  std::string error;
  if (!apply_settings_file(file, kind(), *settings_rows_of(*holder), error)) {
    last_file_error = error;
    return;
  }
  update_mode_rows(*holder);
}

void tuser_payload_robot::parse_file_7(trobot_vodudoduz_parameters& device, const tdevice_file& file) {
  apply_file(device, file);
}

void tuser_payload_robot::parse_file_8(trobot_vodudoduz_parameters& device, const tdevice_file& file) {
  apply_file(device, file);
}

void tuser_payload_robot::on_file_read_done(trobot_vodudoduz_parameters& device, uint16_t file_id,
                                            const std::vector<filet_item>& items, int reported, bool ok) {
  last_file_error.clear();
  // The range is tested before the cast, so an id above 255 counts as an unknown file and cannot
  // be taken for file 7 or 8.
  tdevice_file* file = file_id > 0xFF ? nullptr : files.find(device_file_id(file_id));
  // Kept from before the base handler runs, so that a file refused by its rows resumes the
  // back-off where it stood instead of starting over.
  const int32_t tries = file ? file->read_tries : 0;
  tuser_payload::on_file_read_done(device, file_id, items, reported, ok);
  // An error at this point comes from the base handler, before any row was touched, so the parsing
  // below and its retry set-up are skipped.
  if (!last_file_error.empty() || !file) return;
  if (file->id == kFileRangeAlarms) parse_file_7(device, *file);
  if (file->id == kFileMotionSettings) parse_file_8(device, *file);
  // A file whose rows refused it is read again after its back-off.
  if (!last_file_error.empty()) {
    file->read_done = false;
    file->read_tries = tries;
    file->read_due_time = mono_now() + device_file_retry_wait(tries);
    return;
  }
  // The configuration check needs the values of the whole set, so a single file still unread puts
  // it off to a later completion.
  if (files.first_unread()) return;
  // The completion may arrive for a plain device record that shares this handler; it has no
  // files_read flag to set.
  auto* robot = dynamic_cast<trobot_vodudoduz_parameters_robot*>(&device);
  if (!robot) return;
  robot->files_read = true;
  robot_config_check(*robot);
}

// Ends the write request for the file: with write_deferred down, write_asked_files passes it over.
// The rows are unmarked only when a record holding the settings rows exists.
void tuser_payload_robot::clear_file_marks(trobot_vodudoduz_parameters& device, tdevice_file& file) {
  file.reset_write();
  file.write_deferred = false;
  if (trobot_vodudoduz_parameters* holder = settings_rows_holder(device))
    for (tvodudoduz_parameter* row : settings_file_rows(file.id, kind(), *settings_rows_of(*holder)))
      rowf::unmodify(row);
}

void tuser_payload_robot::clear_file_7_marks(trobot_vodudoduz_parameters& device, tdevice_file& file) {
  clear_file_marks(device, file);
}

void tuser_payload_robot::clear_file_8_marks(trobot_vodudoduz_parameters& device, tdevice_file& file) {
  clear_file_marks(device, file);
}

void tuser_payload_robot::on_file_written(trobot_vodudoduz_parameters& device, uint16_t file_id, bool ok) {
  if (!ok || file_id > 0xFF) return;
  tdevice_file* file = files.find(device_file_id(file_id));
  if (!file) return;
  if (file->id == kFileRangeAlarms) clear_file_7_marks(device, *file);
  if (file->id == kFileMotionSettings) clear_file_8_marks(device, *file);
}

// The checks run before the attempt is counted, so a busy request or a running back-off changes
// nothing. Once counted, write_deferred stays up whatever the outcome, and on_file_written takes
// it down after a successful write.
bool tuser_payload_robot::write_settings_file_due(trobot_vodudoduz_parameters& device, device_file_id id) {
  if (device.request<trobot_async_filet_write>().is_queued()) return false;
  tdevice_file* file = files.find(id);
  if (!file || !file->write_due()) return false;
  file->note_write_attempt();
  // Until it is written the file stays asked for, so a refused or failed write goes again.
  file->write_deferred = true;
  std::string error;
  if (write_settings_file(device, id, error)) return true;
  last_file_error = error;
  return false;
}

bool tuser_payload_robot::write_file_7(trobot_vodudoduz_parameters& device) {
  return write_settings_file_due(device, kFileRangeAlarms);
}

bool tuser_payload_robot::write_file_8(trobot_vodudoduz_parameters& device) {
  return write_settings_file_due(device, kFileMotionSettings);
}

void tuser_payload_robot::upload_settings_files(trobot_vodudoduz_parameters& device) {
  // A model without file 7 simply has file 8 marked. The call below starts at most one of them at
  // once; the other keeps its mark for a later polling turn.
  for (device_file_id id : {kFileRangeAlarms, kFileMotionSettings})
    if (tdevice_file* file = files.find(id)) file->write_deferred = true;
  write_asked_files(device);
}

bool tuser_payload_robot::write_asked_files(trobot_vodudoduz_parameters& device) {
  // One write request serves both files: the second waits for a later turn.
  if (device.request<trobot_async_filet_write>().is_queued()) return false;
  // The first file that is asked for and due takes the turn, even if its write then fails to
  // start. File 8 gets its chance when file 7 is unmarked or waiting out its back-off.
  for (device_file_id id : {kFileRangeAlarms, kFileMotionSettings}) {
    const tdevice_file* file = files.find(id);
    if (!file || !file->write_deferred || !file->write_due()) continue;
    return id == kFileRangeAlarms ? write_file_7(device) : write_file_8(device);
  }
  return false;
}

// ---- Configuration file ----

void tuser_payload_robot::fill_config_file(trobot_config_file_gen& file, trobot_vodudoduz_parameters& robot) {
  for (config_key_group group : config_key_groups()) file.store(group, robot);
  file.store_extras(robot);
}

void tuser_payload_robot::compose_config_file(trobot_config_file_gen& file) const {
  for (config_key_group group : config_key_groups()) file.append(group);
}

// The file is composed and read on the first call and kept from then on, so later changes on disk
// are not noticed. The layout must be composed before read_file.
trobot_config_file_gen* tuser_payload_robot::disk_config() {
  if (disk_config_) return disk_config_.get();
  const std::string name = config_file_name();
  if (name.empty()) return nullptr;
  auto file = std::make_unique<trobot_config_file_gen>(name);
  compose_config_file(*file);
  try {
    disk_config_found_ = file->read_file().read;
  } catch (const std::exception& e) {
    config_error = e.what();
    disk_config_found_ = false;
  }
  disk_config_ = std::move(file);
  return disk_config_.get();
}

bool tuser_payload_robot::sync_config_file(trobot_vodudoduz_parameters& device) {
  trobot_vodudoduz_parameters* robot = settings_rows_holder(device);
  trobot_config_file_gen* disk = disk_config();
  if (!robot || !disk) return false;
  // Nothing on disk to compare with: the rows become the file, and no upload is needed because the
  // values came from the robot.
  if (!disk_config_found_) {
    save_config_file(device);
    return false;
  }
  // A second file of the same layout takes the row values, so the comparison leaves the disk copy
  // untouched; filling that one directly would wipe out the values that are meant to win.
  trobot_config_file_gen scratch(disk->file_name());
  compose_config_file(scratch);
  fill_config_file(scratch, *robot);
  if (!scratch.files_differ(*disk)) return false;
  // The rows must take the disk values before the two calls below, since the parameter block and
  // the settings files are both sent from the rows.
  config_rejections = disk->apply_to_robot(*robot);
  robot_params_link()->write_robot_params(*robot);
  upload_settings_files(device);
  return true;
}

void tuser_payload_robot::save_config_file(trobot_vodudoduz_parameters& device) {
  trobot_vodudoduz_parameters* robot = settings_rows_holder(device);
  trobot_config_file_gen* disk = disk_config();
  if (!robot || !disk) return;
  fill_config_file(*disk, *robot);
  try {
    disk->write_file();
    disk_config_found_ = true;
    config_error.clear();
  } catch (const std::system_error& e) {
    config_error = e.what();
  }
}

// ---- The robot record's side ----

namespace {

// Page reads of the robot status block a read-all allows before the files go ahead.
constexpr int32_t kStatusPageReads = 5;

// Takes the page read that finished, and starts the next one while pages remain; true when
// the turn went to a page read.
bool status_page_turn(trobot_vodudoduz_parameters_robot& robot, tuser_payload_robot& handler) {
  auto& read = robot.request<trobot_async_read_robot_parameters>();
  // A page read started on an earlier turn is settled first. While it is queued the turn ends
  // here, which also holds back the file transfers.
  if (robot.status_page_waiting) {
    if (read.is_queued()) return true;
    robot.status_page_waiting = false;
    const int32_t page = read.record.bytes[0];
    // A failed read or an answer for another page leaves status_page_next as it was, so the same
    // page is asked again. With two pages, page 0 moves it to 1 and page 1 completes the set.
    if (read.ok && page == robot.status_page_next) {
      handler.apply_status_page(robot, std::span<const uint8_t, 34>(read.record.bytes, 34));
      const int32_t last = handler.has_second_status_page() ? 1 : 0;
      if (page >= last) robot.status_pages_read = true;
      else robot.status_page_next = page + 1;
    }
  }
  // After five reads the files go ahead even with pages missing, but robot_config_check still
  // holds back while status_pages_read is false.
  if (robot.status_pages_read || robot.status_page_reads >= kStatusPageReads) return false;
  // A read of the block that someone else asked for is left to finish.
  if (read.is_queued()) return false;
  // A read that cannot start still counts: a robot that never answers its pages gets its
  // files asked for all the same.
  ++robot.status_page_reads;
  robot_parameters_block block{};
  // The first byte carries the page number, and the answer is matched by that same byte.
  block.bytes[0] = uint8_t(robot.status_page_next);
  if (!read.start_block(block, robot.status_page_next)) return false;
  robot.status_page_waiting = true;
  return true;
}

}  // namespace

void robot_polling_turn(trobot_vodudoduz_parameters_robot& robot) {
  // The robot shares the handler of the device at its radio address once that device's
  // records show it is a robot.
  if (trobot_vodudoduz_parameters* device = robot_links().devices->find_device_by_address(uint8_t(robot.radio_address)))
    if (device != &robot && device->user_payload != robot.user_payload &&
        dynamic_cast<tuser_payload_robot*>(device->user_payload.get())) {
      robot.user_payload = device->user_payload;
      // Another handler brings its own file list, so the record's earlier marks no longer describe
      // it.
      robot.files_read = false;
      robot.config_read_done = false;
    }
  auto* handler = dynamic_cast<tuser_payload_robot*>(robot.user_payload.get());
  if (!handler) return;
  if (status_page_turn(robot, *handler)) return;
  // Retries a check that sync_waits held back, and catches the case where the files were in before
  // the last page.
  robot_config_check(robot);
  // Reads first: the robot's settings are taken before anything is sent to it.
  if (handler->files.first_unread())
    handler->request_due_file_read(robot);
  else
    handler->write_asked_files(robot);
}

void robot_config_check(trobot_vodudoduz_parameters_robot& robot) {
  auto* handler = dynamic_cast<tuser_payload_robot*>(robot.user_payload.get());
  if (!handler || !robot.files_read || !robot.status_pages_read || robot.config_read_done) return;
  if (handler->sync_waits()) return;
  // Set before the sync, so the check does not run twice although both the polling turn and
  // on_file_read_done call it. A handler that still waits returns above this line and leaves it
  // open.
  robot.config_read_done = true;
  handler->sync_config_file(robot);
}

// Dropping status_page_waiting disowns a page read still in flight: its answer is not applied, and
// page 0 is asked for once the request is idle. The five-read allowance starts again too.
void robot_files_reset(trobot_vodudoduz_parameters_robot& robot) {
  robot.status_pages_read = false;
  robot.status_page_next = 0;
  robot.status_page_reads = 0;
  robot.status_page_waiting = false;
  robot.files_read = false;
  robot.config_read_done = false;
  if (auto* handler = dynamic_cast<tuser_payload_robot*>(robot.user_payload.get())) handler->reset_file_reads();
}

}  // namespace vz
