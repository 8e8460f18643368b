// What the ultrasound listener draws of one receiver dump: 512 samples of 16 bits, little
// endian, taken every 4 us. The signal is drawn against distance (the sound's travel
// from the dump's start offset), the spectrum is the magnitude spectrum of the samples
// less their mean. A dump equal to the one before in its first 256 bytes is not drawn
// again. Plain C++; GUI thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/fft/fft.h"
#include "diagnostics/selftest/selftest_signal.h"

namespace vz {

constexpr int32_t kListenerSamples = 512;
constexpr int32_t kListenerPeriodUs = 4;  // 250 kHz
constexpr int32_t kListenerNoOffset = 100500;
// The spectrum is drawn up to this frequency, its values no higher than the cap.
constexpr double kListenerTopFrequency = 100000;
constexpr double kListenerSpectrumCap = 3990;
// The vertical ranges: the signal and the linear spectrum, and the log spectrum.
constexpr double kListenerLinearLow = -50, kListenerLinearHigh = 4100;
constexpr double kListenerLogFloor = -20, kListenerLogHigh = 50;

struct listener_point {
  double x = 0;
  double y = 0;
};
using listener_series = std::vector<listener_point>;

class tlistener_plot {
 public:
  // Compares the dump's first 256 bytes with the previous dump's and keeps them; a new
  // dump moves the counter. A short dump counts its missing bytes as zero.
  bool is_new_frame(const uint8_t* samples, size_t length);
  int32_t new_frames() const { return new_frames_; }

  // The signal over distance: offset_cm is the dump's start offset (kListenerNoOffset:
  // none), speed the speed of sound (m/s). Needs three samples or more.
  void draw_signal(const uint8_t* samples, size_t length, int32_t offset_cm, double speed);
  // The spectrum up to 100 kHz, in tenths of a bel of the magnitude when `log`; needs the
  // full 512 samples. An all-zero spectrum leaves the series empty.
  void draw_spectrum(const uint8_t* samples, size_t length, bool log);

  listener_series signal;
  listener_series spectrum;
  distance_window window;
  int32_t signal_axis_decimals = 3;

 private:
  std::array<uint8_t, 256> previous_{};
  int32_t new_frames_ = 0;
  TFFT fft_{kListenerSamples, false};
};

class picture_band;
class trobot_vodudoduz_parameters;

// The information band of the listener's pictures: the unit's transmitters, ultrasound
// frequency and receiver amplifier on the left; its firmware beside the modem's, the
// signal strengths and CPU ids, the program's version and the unit's health on the right.
// The modem may be the unit itself, or missing.
void put_listener_band(picture_band& band, const trobot_vodudoduz_parameters& unit,
                       const trobot_vodudoduz_parameters* modem, const std::string& program_version,
                       const std::string& date_time);

// The window caption: the title, and ": " with the status when there is one.
std::string listener_caption(const std::string& status);

// "us_listener_" + CPU id + "_" + date stamp + "_s" (signal) or "_sp" (spectrum) + "_n" +
// the address twice in two digits or more + "_" + the counter in three digits or more.
std::string listener_picture_name(const std::string& cpu_id_text, const std::string& date_stamp, bool spectrum,
                                  int32_t address, int32_t counter);

}  // namespace vz
