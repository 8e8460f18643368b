// The user payload handlers: one object per device record, its class chosen by the 16-bit
// type code of the records the device sends. The base class owns the device's files and
// gives every operation its plain behaviour; the robot models and the mobile-beacon kinds
// override what they decode. The factories replace a record's handler when a record of
// another class arrives, so a handler keeps its state only while its device goes on
// sending codes of its own class.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "robots/files/device_files.h"
#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;

// The handler classes the type codes select.
enum class payload_class { plain, q58, kubrel, kubrel2, rovik_info, imu_lock };

constexpr uint16_t kImuLockCode = 0x3202;
constexpr uint16_t kRovikInfoCode = 0x3201;

// The class a type code selects through the robot factory, or through the info factory;
// nothing for the codes that factory does not know.
std::optional<payload_class> robot_class_of(uint16_t code);
std::optional<payload_class> info_class_of(uint16_t code);

// The 40-byte model descriptor: byte 1 = 0, byte 2 = 1, the 32-bit integer at 4 = 0,
// byte 8 the model number, bytes 20 to 31 = 0.
using model_descriptor = std::array<uint8_t, 40>;
model_descriptor make_model_descriptor(uint8_t model);
constexpr uint8_t kModelKubrel = 101;
constexpr uint8_t kModelQ58 = 102;
constexpr uint8_t kModelKubrel2 = 103;

class tuser_payload {
 public:
  tuser_payload() = default;
  virtual ~tuser_payload() = default;
  tuser_payload(const tuser_payload&) = delete;
  tuser_payload& operator=(const tuser_payload&) = delete;

  virtual payload_class kind() const { return payload_class::plain; }

  virtual model_descriptor get_model_descriptor() const { return make_model_descriptor(0); }
  virtual bool is_kubrel_model() const { return false; }
  // Before the map window starts the robot's waypoint program from the start.
  virtual void clear_path_points() {}
  virtual void on_run_started() {}
  virtual bool has_data() const { return false; }
  // The divisor that turns the robot's raw path counts into metres.
  virtual float get_distance_scale() const { return 1.0f; }
  virtual void get_footprint(float scale, float& half_length, float& margin) const;
  virtual void clear_motors_log() {}
  virtual void update_rotation_rows(trobot_vodudoduz_parameters& device, int32_t rotate_mode);
  void update_mode_rows(trobot_vodudoduz_parameters& device);
  void build_settings_rows(trobot_vodudoduz_parameters& device);
  virtual void build_model_rows(trobot_vodudoduz_parameters& device) { (void)device; }
  // The robot rows of a record: the base set-up, then the settings rows and the model's.
  virtual void configure_device_rows(trobot_vodudoduz_parameters& device);
  virtual void apply_default_config(trobot_vodudoduz_parameters& device) { (void)device; }
  // One record: data holds the whole area (capacity bytes), the body starts at
  // body_start; n is the record's length from its type code on.
  virtual void on_payload(uint8_t address, uint16_t code, const uint8_t* data, int32_t capacity, int32_t body_start,
                          bool selected, int32_t n);

  // The device files: a finished read is taken into its file when it is whole and intact;
  // a refused one leaves the file as it was and says why in last_file_error.
  virtual void on_file_read_done(trobot_vodudoduz_parameters& device, uint16_t file_id,
                                 const std::vector<filet_item>& items, int reported, bool ok);
  virtual void on_file_written(trobot_vodudoduz_parameters& device, uint16_t file_id, bool ok);

  tdevice_files files;
  std::string last_file_error;
};

// A mobile beacon's handover state: the submap it is located in, the ultrasound channels
// it hears and up to three candidate submaps with their height checks.
struct rovik_info_channel {
  uint8_t freq_code = 0;
  float level = 0;
};
struct rovik_info_submap {
  uint8_t number = 255;  // 255: entry unused
  uint8_t quality = 0;
  uint16_t dh_map = 0;   // thousandths
  uint16_t dh_meas = 0;  // thousandths
  uint8_t flags = 0;     // bit 0 in position, bit 1 in a special zone
  bool used() const { return number != 255; }
};
struct rovik_info_record {
  uint8_t cur_submap = 255;  // 255: none
  uint32_t time = 0;         // ms
  std::array<rovik_info_channel, 5> channels{};
  std::array<rovik_info_submap, 3> submaps{};
  uint8_t reserved = 0;
  uint16_t dh_map = 0;   // of the current position, thousandths
  uint16_t dh_meas = 0;  // thousandths
};
constexpr int32_t kRovikInfoBytes = 46;
// The record from the bytes after the type code; nothing when fewer than 46 bytes came.
std::optional<rovik_info_record> decode_rovik_info(const uint8_t* body, int32_t length);

// A mobile beacon's handover telemetry (code 0x3201): every record is decoded, kept as the
// last one, and handed on with its sender to the handover telemetry link.
class tuser_payload_rovik_info : public tuser_payload {
 public:
  payload_class kind() const override { return payload_class::rovik_info; }
  void on_payload(uint8_t address, uint16_t code, const uint8_t* data, int32_t capacity, int32_t body_start,
                  bool selected, int32_t n) override;
  rovik_info_record last;
  int32_t records = 0;
};

// A mobile beacon's IMU lock (code 0x3202): the signed 16-bit value at the body's start
// goes to the main stream processor's IMU-lock slot with the time and the sender.
class tuser_payload_imu_lock : public tuser_payload {
 public:
  payload_class kind() const override { return payload_class::imu_lock; }
  void on_payload(uint8_t address, uint16_t code, const uint8_t* data, int32_t capacity, int32_t body_start,
                  bool selected, int32_t n) override;
  int16_t value = 0;
  int32_t records = 0;
};

// A new handler of the class.
std::shared_ptr<tuser_payload> make_user_payload(payload_class c);

// The factories. Nothing happens to a record that holds no handler, for a code the
// factory does not know, or when the record's handler already is of the selected class.
// The robot factory also has the robot that the device carries read all its blocks again
// and configures that robot's rows for the new handler.
void create_robot_payload(trobot_vodudoduz_parameters* device, uint16_t code);
void create_info_payload(trobot_vodudoduz_parameters* device, uint16_t code);

// Items read back with a file id other than the requested one, program-wide.
int32_t& foreign_file_items();

}  // namespace vz
