// The absolute calibration of the positioning system: up to ten points A to J, each with
// its real X and Y and the position the system measures for a mobile beacon placed on it.
// The pairs (real, measured) go to a ".ccl" text file and, as device file 130, to the
// modem, which applies them; the program computes no transformation itself. Samples are
// averaged over the device's distance sliding window, and point A's first stable sample
// after a mobile beacon was chosen may move the map origin onto its real position.
// One program-wide instance; GUI thread only. The window shows it and forwards the
// operator's actions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

inline constexpr uint16_t kCalibrationFileId = 130;
inline constexpr int kCalibrationPoints = 10;

// One (real, measured) pair in millimetres.
struct calibration_pair {
  int32_t real_x = 0, real_y = 0, measured_x = 0, measured_y = 0;
  bool operator==(const calibration_pair&) const = default;
};

// The content of device file 130: format byte 0, the pair count, then per pair the real
// X and Y and the measured X and Y as signed 32-bit little-endian millimetres.
using tcoord_cal_array = std::vector<uint8_t>;
tcoord_cal_array pack_calibration(const std::vector<calibration_pair>& pairs);
// The pairs of a content, at most ten; none when the format byte is not 0, the count is
// 0 or the content is cut short of a pair (the pairs before it are kept).
std::vector<calibration_pair> unpack_calibration(const std::vector<uint8_t>& content);

// One used point of a .ccl file, in metres.
struct ccl_point {
  double real_x = 0, real_y = 0, measured_x = 0, measured_y = 0;
};
// "POINT<k>_XR= ...", "_YR", "_XM", "_YM" and an empty line per point, k from 1.
std::string ccl_text(const std::vector<ccl_point>& points);
// False with the reason when the file could not be written.
bool write_ccl_file(const std::string& path, const std::vector<ccl_point>& points, std::string* error);
// The keys POINT0_ to POINT10_; a pair counts only with all four values, each a whole
// number of millimetres that fits 32 bits. A missing file gives the empty content.
tcoord_cal_array read_ccl_file(const std::string& path);

// What the calibration asks of the devices and the map.
class calibration_links {
 public:
  virtual ~calibration_links() = default;
  // A device record of the address exists.
  virtual bool device_exists(int32_t address) = 0;
  // The device's "Distance sliding window" (1 to 1024); 0 without a device.
  virtual int32_t sliding_window(int32_t address) = 0;
  // Device file 130 to the device at the address / to device 0 when it is a modem; false
  // when it did not go out (no device, no link, a transfer of that device under way).
  virtual bool send_calibration(int32_t address, const tcoord_cal_array& content) = 0;
  virtual bool send_calibration_to_modem(const tcoord_cal_array& content) = 0;
  // The map origin moves by the vector (metres).
  virtual void notify_map_origin_changed(double dx, double dy, double dz) = 0;
  // The awake mobile beacons, from address 1.
  virtual std::vector<int32_t> awake_roviks() = 0;
};

class calibration_links_stand_in : public calibration_links, public stand_in {
 public:
  calibration_links_stand_in() : stand_in("absolute calibration -> devices and map origin") {}
  bool device_exists(int32_t) override { return false; }
  int32_t sliding_window(int32_t) override { return 0; }
  bool send_calibration(int32_t, const tcoord_cal_array&) override { return false; }
  bool send_calibration_to_modem(const tcoord_cal_array&) override { return false; }
  void notify_map_origin_changed(double, double, double) override {}
  std::vector<int32_t> awake_roviks() override { return {}; }
};

class tabs_calibrate_point {
 public:
  int32_t index = 0;
  char letter() const { return char('A' + index); }
  bool locked = false;
  bool used = false;
  int32_t rovik = -1;  // 0 or below: none
  double real_x = 0, real_y = 0;  // metres, as the operator entered them
  float last_x = 0, last_y = 0, last_z = 0;
  float measured_x = 0, measured_y = 0, measured_z = 0;
  bool measured_valid = false;
  std::vector<std::array<double, 3>> window;
  int32_t ring = 0;  // the window holds up to 1024 samples
  int32_t samples = 0;
  double edit_time = 0;  // mono seconds

  bool has_rovik() const { return rovik > 0; }
  void reset_window() { window.clear(); }
  // "Point A" or "Point A: n12".
  std::string caption() const;
  // The measured X or Y with 3 decimals, "n/d" while not measured.
  std::string measured_text(bool y) const;
};

class tabs_calibration {
 public:
  tabs_calibration();
  void set_links(calibration_links* links);

  std::array<tabs_calibrate_point, kCalibrationPoints> points;

  // The window shows the calibration: samples are taken, write results are followed.
  bool shown = false;
  bool calibrated = false;
  bool auto_shift_done = false;
  // The operator's "Auto shift map to Point A" (the window keeps it with the settings).
  bool auto_shift_enabled = true;
  // Mono seconds of the last mobile-beacon change; 0: no automatic shift.
  double rovik_change_time = 0;
  tcoord_cal_array content{0, 0};
  std::string message;
  double message_until = 0;  // mono seconds, 0 none

  // A mobile beacon's position (metres), as the map applies it.
  void add_position_sample(int32_t address, float x, float y, float z);
  void set_rovik(tabs_calibrate_point& p, int32_t address);
  // The operator changed the point's real X or Y.
  void edit_changed(tabs_calibrate_point& p, double real_x, double real_y);
  void lock(tabs_calibrate_point& p, bool on) { p.locked = on; }
  // Averages a sample over the device's sliding window; false when not stable. The
  // sample becomes the average when one could be taken.
  bool average_window(tabs_calibrate_point& p, float& x, float& y, float& z);
  void add_sample(tabs_calibrate_point& p, float x, float y, float z);

  // The used points as a .ccl file holds them.
  std::vector<ccl_point> used_points() const;
  int used_count() const;
  // Fewer than two used points: the message, false. Otherwise the .ccl file is written in
  // the folder, read back and sent to the modem; its path comes back in written.
  bool calibrate(const std::string& folder, std::string* written);
  void apply_ccl_file(const std::string& path);
  void upload_ccl_file(const std::string& path, int32_t address);
  void clear();
  void clear_points();
  // A device file 130 read back from the device at the address.
  void load_from_device_file(int32_t address, const std::vector<uint8_t>& content);
  // The device took (or refused) a device file 130 holding this many pairs; followed only
  // while the window is shown.
  void file_written(bool ok, int pairs);
  // With point A free and exactly one awake mobile beacon, point A takes it.
  void default_point_a_rovik();
  // The awake mobile beacons the operator may give a point.
  std::vector<int32_t> rovik_candidates() { return links_->awake_roviks(); }
  void show_message(const std::string& text, double seconds);
  // The message expires.
  void tick();

 private:
  calibration_links* links_;
};

tabs_calibration& abs_calibration();

// "<file stamp with seconds>.ccl".
std::string ccl_file_name();

}  // namespace vz
