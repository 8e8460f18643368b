// The base of the robot payload handlers: what every robot model reports (path progress,
// status, obstacles, range sensors, speeds, positions), the robot's settings files (7 range
// sensor alarms, 8 motion settings) read and written with back-off from the robot's polling
// turns, the robot's configuration file kept in step with its rows, the manual motor powers
// and the time stamps the robot's silence is judged from. A model handler overrides what
// it decodes; the plain answers here are those of a robot that reported nothing yet.
// Times are mono seconds (0: never).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "robots/payload/user_payload.h"
#include "robots/settings/robot_config_gen.h"

namespace vz {

class trobot_vodudoduz_parameters_robot;

// One range sensor's sector drawn around the robot: its bearing span in degrees from the
// robot's heading, the distance it reports, and whether it is in alarm. A model that knows
// where its sensors sit also names the sensor, its status bits, the point of the robot's
// outline it looks from (robot frame, metres) and the way it looks (degrees from the
// heading).
struct robot_range_sector {
  float from_deg = 0;
  float to_deg = 0;
  float distance = 0;
  bool alarm = false;
  int32_t sensor = 0;
  uint8_t status = 0;
  std::array<float, 2> base{};
  float direction_deg = 0;
};
// The direction of a sensor that looks down at the floor.
constexpr float kRangeSensorDownward = 1000;

// A corner of the robot's outline, metres in the robot's own frame.
using robot_corner = std::array<float, 2>;

class tuser_payload_robot : public tuser_payload {
 public:
  // The settings files the model keeps join the handler's file list: 7 and 8 for q58 and
  // Kubrel-2, 8 alone for kubrel.
  explicit tuser_payload_robot(payload_class model);
  payload_class kind() const override { return model_; }
  model_descriptor get_model_descriptor() const override;
  bool is_kubrel_model() const override;
  // The model's rotation rows, its LIDAR and voice rows and its row set-up (robots/settings).
  void update_rotation_rows(trobot_vodudoduz_parameters& device, int32_t rotate_mode) override;
  void build_model_rows(trobot_vodudoduz_parameters& device) override;
  void configure_device_rows(trobot_vodudoduz_parameters& device) override;

  // ---- The robot's reported state ----
  virtual uint8_t get_path_item_index() const { return 0; }
  virtual uint8_t get_path_item_total() const { return 0; }
  virtual void get_obstacle_text(std::string& text) const { text.clear(); }
  virtual uint8_t get_status_code() const { return 0; }
  virtual bool is_tracking_interrupted() const { return false; }
  virtual float get_left_speed() const { return 0; }   // m/s
  virtual float get_right_speed() const { return 0; }  // m/s
  virtual void get_range_sectors(std::vector<robot_range_sector>& sectors, std::vector<robot_corner>& corners) const;
  // Positions in metres; false while the robot has reported none.
  virtual bool get_position(float& x, float& y, float& z) const;
  virtual bool get_odometry_position(float& x, float& y, float& z) const;
  virtual bool get_target_position(float& x, float& y, float& z) const;
  virtual void set_external_position(float x, float y, float z) { (void)x, (void)y, (void)z; }
  virtual float get_heading() const { return 0; }  // degrees
  virtual bool has_second_status_page() const { return false; }
  // A 34-byte page of the robot status block into the robot rows.
  virtual void apply_status_page(trobot_vodudoduz_parameters& device, std::span<const uint8_t, 34> page) {
    (void)device, (void)page;
  }
  // -1 while the robot's stored program is not known.
  virtual int32_t get_stored_program_checksum() const { return -1; }
  // Metres between the two mobile beacons mounted on the robot.
  virtual float get_beacon_spacing() const;
  virtual bool get_flag_bit7() const { return false; }
  virtual bool has_extended_status() const { return false; }
  virtual bool is_log_running() const { return false; }
  virtual bool get_config_matches_default() const { return false; }
  virtual bool is_status_bit0_held() const { return false; }

  // ---- Silence and reset indicators ----
  // When the robot last reported its status; a handler that keeps no time stamp answers
  // now, so the robot never looks silent.
  virtual double get_last_status_time() const;
  virtual void touch_status_time() {}
  virtual void set_reset_time(double time) { (void)time; }
  virtual double get_reset_time() const { return 0; }
  // True once the last status is more than 5 s old: seconds = 60 - its age, rounded.
  virtual bool get_silence_countdown(int32_t& seconds) const;
  // The same, and only within 120 s after the reset time.
  virtual bool get_reset_countdown(int32_t& seconds) const;

  // Both motors get the operator's value.
  virtual void get_manual_power(int32_t direction, int32_t value, int32_t& left, int32_t& right) const;

  // ---- The settings files ----
  // On the robot's polling turn: the first file whose read is due is asked for (its
  // attempt counted for the back-off), only through a modem on the main port and only
  // while the record's read request is idle.
  virtual void request_due_file_read(trobot_vodudoduz_parameters& device);
  virtual void parse_file_7(trobot_vodudoduz_parameters& device, const tdevice_file& file);
  virtual void parse_file_8(trobot_vodudoduz_parameters& device, const tdevice_file& file);
  // A whole, intact answer goes into its file and its rows; once no file is left unread
  // the robot record's configuration check runs.
  void on_file_read_done(trobot_vodudoduz_parameters& device, uint16_t file_id, const std::vector<filet_item>& items,
                         int reported, bool ok) override;
  virtual void clear_file_7_marks(trobot_vodudoduz_parameters& device, tdevice_file& file);
  virtual void clear_file_8_marks(trobot_vodudoduz_parameters& device, tdevice_file& file);
  // A written file clears its rows' modified marks and its write back-off; a failed one
  // stays asked for and goes again when its back-off allows.
  void on_file_written(trobot_vodudoduz_parameters& device, uint16_t file_id, bool ok) override;
  // Starts the file's write when the record's write request is idle and the file's write
  // is due (the attempt counts for the back-off even when a missing row holds it back).
  virtual bool write_file_7(trobot_vodudoduz_parameters& device);
  virtual bool write_file_8(trobot_vodudoduz_parameters& device);
  // Asks for both settings files to go to the robot; the robot's polling turns send them
  // one at a time, each retried after its back-off until it is written.
  void upload_settings_files(trobot_vodudoduz_parameters& device);
  // Starts the first asked-for file whose write is due; false when none started.
  bool write_asked_files(trobot_vodudoduz_parameters& device);
  virtual void reset_file_reads() { files.reset_reads(); }

  // ---- The configuration file ----
  // The model's file in the config folder and the key groups it holds; a handler without
  // a name keeps no configuration file.
  virtual std::string config_file_name() const { return {}; }
  virtual std::vector<config_key_group> config_key_groups() const { return {}; }
  // The file's items in the model's order: its key groups, and the blank lines and
  // comments the model's file keeps between them.
  virtual void compose_config_file(trobot_config_file_gen& file) const;
  // While true the configuration check is held back and tried again on a later turn.
  virtual bool sync_waits() const { return false; }
  // The file's values from the robot's rows.
  virtual void fill_config_file(trobot_config_file_gen& file, trobot_vodudoduz_parameters& robot);
  // The rows against the file on disk: equal, nothing happens; different, the disk file
  // wins: its values go into the rows and from there to the robot (parameter block and both
  // settings files). A robot with no file on disk yet starts it from its rows. True when an
  // upload to the robot was asked for.
  virtual bool sync_config_file(trobot_vodudoduz_parameters& device);
  // The rows into the file, written to disk.
  virtual void save_config_file(trobot_vodudoduz_parameters& device);
  // The keys the last sync could not put into the rows, and why the last save failed.
  std::vector<robot_config_rejection> config_rejections;
  std::string config_error;

 protected:
  // The model's file as read from disk (nullptr for a handler without one), and whether
  // the disk had it.
  trobot_config_file_gen* disk_config();
  bool disk_config_found() const { return disk_config_found_; }

 private:
  bool write_settings_file_due(trobot_vodudoduz_parameters& device, device_file_id id);
  void clear_file_marks(trobot_vodudoduz_parameters& device, tdevice_file& file);
  void apply_file(trobot_vodudoduz_parameters& device, const tdevice_file& file);

  payload_class model_;
  std::unique_ptr<trobot_config_file_gen> disk_config_;
  bool disk_config_found_ = false;
};

// One polling turn of an active robot record: the record takes the handler of the device
// at its robot's radio address once that decodes as a robot, reads the pages of the robot
// status block (five reads at most since the last read-all), then reads the settings files
// still unread, else writes those asked for. Once the pages and the files are in, the
// configuration file and the robot are brought in step.
void robot_polling_turn(trobot_vodudoduz_parameters_robot& robot);
// The robot record read all again or went inactive: its status pages and settings files
// are read afresh.
void robot_files_reset(trobot_vodudoduz_parameters_robot& robot);
// The configuration check of a robot whose pages and files are read, once per read-all.
void robot_config_check(trobot_vodudoduz_parameters_robot& robot);

}  // namespace vz
