// The automatic gain search: for every awake stationary beacon and every awake mobile
// beacon, the receiver gain at which the mobile beacon's signal arrives within a window
// around the target level (target - target/2 .. target + target/5), found by halving steps
// from the beacon's calibrated limit; three answers in a row at one gain settle a pair.
// The chosen gain of each checked beacon (its smallest over the mobile beacons, with bit
// 15 set) is then written into it, or 4000 by an erase. A beacon that gives no usable
// answer for kAnswerTimeoutSeconds is marked as not answering and the search goes on with
// the next beacon. Plain model on the mono clock; the window shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz {

constexpr int32_t kAutoGainNotMeasured = 0, kAutoGainFound = 1, kAutoGainOutOfRange = 2, kAutoGainNoAnswer = 3;
constexpr uint16_t kAutoGainInitial = 4000;
constexpr int32_t kAutoGainFirstStep = 500, kAutoGainMinStep = 50, kAutoGainMinGain = 50;
constexpr int32_t kAutoGainRepeats = 3;
constexpr size_t kAutoGainSignalBytes = 255;

// What the search needs of the device list and the requests.
class auto_gain_devices {
 public:
  virtual ~auto_gain_devices() = default;
  // Radio addresses of the awake stationary beacons and mobile beacons, from device 1 up.
  virtual std::vector<uint8_t> awake_beacons() = 0;
  virtual std::vector<uint8_t> awake_roviks() = 0;
  // The beacon's calibrated amplifier limit (4000 without a record).
  virtual int32_t amplifier_limit(uint8_t beacon) = 0;
  // The beacon's stored amplifier value when its self-calibration flag is set.
  virtual std::optional<int32_t> stored_gain(uint8_t beacon) = 0;
  // Starts the measurement of a pair at a gain (a request still queued is left alone).
  virtual void request_measurement(uint8_t beacon, uint8_t rovik, uint16_t gain) = 0;
  // Writes the gain into the beacon: the amplifier command, the "Amplification" row
  // (manual or automatic) and the "Receiver amplifier" row (low 13 bits), then the
  // ultrasonic settings.
  enum class save_outcome { no_record, sent, not_sent };
  virtual save_outcome save_gain(uint8_t beacon, uint32_t gain, bool manual) = 0;
};

struct auto_gain_beacon {
  uint8_t address = 0;
  uint32_t gain_to_save = 0;
  bool pending = false;
  bool checked = true;
  bool no_answer = false;  // the search gave up on it
};

struct auto_gain_result {
  uint16_t gain = kAutoGainInitial;
  int32_t status = kAutoGainNotMeasured;
};

class tauto_gain {
 public:
  static constexpr double kAnswerTimeoutSeconds = 5;

  explicit tauto_gain(auto_gain_devices& devices) : devices_(devices) {}

  // Lists and result table from the device list (every result 4000, not measured).
  void build_lists();
  // A run with the current lists; false (nothing starts) when either list is empty.
  bool start();
  void stop();
  // The 50 ms repeat: the current pair's measurement asked again; a beacon silent past
  // the time-out is given up.
  void timer1();
  // A measurement's answer: the signal bytes, the echoed gain and the error byte, and
  // whether the exchange succeeded.
  void measurement_answer(const uint8_t* signal, size_t length, uint16_t echoed_gain, uint8_t error_byte, bool ok);
  // Saving: false when no beacon is checked.
  bool begin_saving(bool erase);
  // Saves the next pending beacon: the sequence ended, the command went out (its answer
  // goes on), or it could not go out now (the next tick tries again).
  enum class save_step { ended, sent, retry };
  save_step save_next(bool manual);
  // The amplifier command's answer.
  void save_answer(bool ok);
  std::string progress_text() const;

  // The amplitude of a signal: the largest |16 s - 2048|.
  static int32_t amplitude_of(const uint8_t* signal, size_t length);

  std::vector<auto_gain_beacon> beacons;
  std::vector<uint8_t> roviks;
  std::vector<std::vector<auto_gain_result>> results;  // [beacon][rovik]
  int32_t target = 1000;
  size_t beacon_index = 0, rovik_index = 0;
  int32_t gain = 0, max_gain = 0, step = kAutoGainFirstStep;
  int32_t repeats = 0;
  int32_t last_amplitude = -1;
  int32_t progress = 0, progress_max = 0;
  bool running = false, complete = false, saving = false, saved = false, erase = false;

 private:
  void start_pair();
  void request();
  // Ends the pair with a result and goes on; true while the run goes on.
  void end_pair(int32_t status);
  void give_up_beacon();
  void next_pair();

  auto_gain_devices& devices_;
  double answer_due_ = 0;  // mono seconds by which a usable answer must come
};

}  // namespace vz
