/*
 * Turns the listener's raw bytes into a signal chart, a spectrum chart and the text beside a saved
 * picture. Samples are 16-bit words, low byte first, read through word_at(). is_new_frame()
 * compares and stores the raw bytes, while the two draw methods rebuild their own point lists from
 * the bytes they are given and do not depend on it.
 */
#include "diagnostics/listener/listener_plot.h"

#include <algorithm>
#include <cmath>

#include "base/util/text_format.h"
#include "devices/params/parameter_row.h"
#include "devices/records/device_record.h"
#include "diagnostics/selftest/picture_band.h"

namespace vz {

namespace {

// Never reads past the end: a lone last byte counts as the low byte, and anything beyond is 0. The
// bytes 0x34, 0x12 give 0x1234.
uint32_t word_at(const uint8_t* samples, size_t length, int32_t i) {
  const size_t at = size_t(i) * 2;
  if (at + 1 < length) return uint32_t(samples[at]) | uint32_t(samples[at + 1]) << 8;
  return at < length ? samples[at] : 0;
}

}  // namespace

// Stores the frame while comparing it, so the loop must run to the end even after a difference.
// Bytes missing from a short frame count as 0, and bytes beyond the stored size are ignored.
bool tlistener_plot::is_new_frame(const uint8_t* samples, size_t length) {
  bool changed = false;
  for (size_t i = 0; i < previous_.size(); ++i) {
    const uint8_t b = i < length ? samples[i] : 0;
    if (b != previous_[i]) {
      previous_[i] = b;
      changed = true;
    }
  }
  if (changed) ++new_frames_;
  return changed;
}

void tlistener_plot::draw_signal(const uint8_t* samples, size_t length, int32_t offset_cm, double speed) {
  signal.clear();
  const int32_t n = std::min<int32_t>(kListenerSamples, int32_t(length / 2));
  // Too few words leave the chart empty and the window and axis decimals as they were. Seven bytes
  // make three words and so one point.
  if (n < 3) return;
  const double start = offset_cm == kListenerNoOffset ? 0.0 : offset_cm / 100.0;
  double first_x = 0, last_x = 0;
  signal.reserve(size_t(n - 2));
  for (int32_t i = 1; i <= n - 2; ++i) {
    const double s = word_at(samples, length, i - 1) / 256.0;
    // A word of 32768 gives s = 128 and a level of 2048 - 2048 + 2000 = 2000; 16 steps of the word
    // move the level by 1.
    const double level = s * 16 - 2048 + 2000;
    // Point i shows sample i - 1, so the first sample lies one period beyond the start. An offset
    // of 250 cm starts the axis at 2.5 m.
    const double x = start + (double(i) * kListenerPeriodUs / 1e6) * speed;
    if (i == 1) {
      first_x = x;
      // The window learns the start before the first clamp, but the end only after the loop.
      window.take_first(x);
    }
    last_x = x;
    signal.push_back({window.clamp(x), level});
  }
  window.take_last(last_x);
  // The span is taken from the unclamped positions, so it covers the full frame even when the
  // window is narrower.
  signal_axis_decimals = distance_axis_decimals(last_x - first_x);
}

void tlistener_plot::draw_spectrum(const uint8_t* samples, size_t length, bool log) {
  spectrum.clear();
  // The transform needs a full frame; a shorter one leaves the chart empty.
  if (length / 2 < size_t(kListenerSamples)) return;
  TFFTVector v(kListenerSamples);
  double sum = 0;
  for (int32_t i = 0; i < kListenerSamples; ++i) {
    v[size_t(i)] = word_at(samples, length, i) / 256.0 - 128;
    sum += v[size_t(i)];
  }
  const double mean = sum / kListenerSamples;
  // Without the mean taken off, a constant level in the signal would show as a peak at frequency
  // 0.
  for (double& x : v) x -= mean;
  TFFTVector m(kListenerSamples);
  fft_.magnitude_spectrum(v, m);
  constexpr int32_t kBins = kListenerSamples / 2;
  // A flat signal has no peak in any bin and leaves the chart empty.
  if (*std::max_element(m.begin(), m.begin() + kBins) == 0) return;
  const double half_rate = 1e6 / kListenerPeriodUs * 0.5;
  for (int32_t k = 0; k < kBins; ++k) {
    const double frequency = double(k) / kBins * half_rate;
    if (frequency > kListenerTopFrequency) break;
    // Scaled before the logarithm: a magnitude of 0.1 becomes 100, drawn as 100 on the linear
    // chart or 20 on the log chart, before the cap.
    double value = m[size_t(k)] * 1000;
    // A silent bin has no logarithm: it is drawn at the bottom of the log chart.
    if (log) value = value > 0 ? 10 * std::log10(value) : kListenerLogFloor;
    spectrum.push_back({frequency, std::min(value, kListenerSpectrumCap)});
  }
}

void put_listener_band(picture_band& band, const trobot_vodudoduz_parameters& d,
                       const trobot_vodudoduz_parameters* modem, const std::string& program_version,
                       const std::string& date_time) {
  constexpr size_t kTransmitSwitches = 1;  // the transmitters' switches in the sensor bytes
  int32_t line = 0;
  for (size_t c = 0; c < 5; ++c)
    put_channel_item(band, kReceiverColumn, line++, "TX" + std::to_string(c + 1) + " normal",
                     d.us_sensor[kTransmitSwitches + c] != 0);
  // A device without one of these rows gets no gap, as line moves on only when a row is written.
  for (tvodudoduz_parameter* row : {static_cast<tvodudoduz_parameter*>(d.rows.ultrasound_frequency),
                                    static_cast<tvodudoduz_parameter*>(d.rows.receiver_amplifier)})
    if (row) band.put(kReceiverColumn, line++, row->caption() + "= " + row->value_text());
  band.put(kReceiverColumn, line++, "  Reference frequency= n/a");
  band.put(kReceiverColumn, line, "  Reference number of periods= n/a");

  // Compared by address, so the modem must be the same record as d to count. It then gets one
  // strength entry; otherwise d is marked DUT and the modem, if there is one, follows.
  const bool is_modem = modem == &d;
  units_column column;
  column.units.push_back({&d, "N" + int_to_str_pad3(d.radio_address) + ": ", ""});
  column.modem = modem;
  column.modem_is_unit = is_modem;
  column.strengths = {{&d, "", is_modem ? "" : "   DUT"}};
  if (!is_modem && modem) column.strengths.push_back({modem, "", ""});
  column.subject = &d;
  column.program_version = program_version;
  column.date_time = date_time;
  put_units_column(band, column);
}

std::string listener_caption(const std::string& status) {
  std::string caption = "Ultrasound listener oscilloscope";
  if (!status.empty()) caption += ": " + status;
  return caption;
}

// The tag _sp or _s keeps spectrum and signal pictures apart, and the counter separates pictures
// of the same device and date.
std::string listener_picture_name(const std::string& cpu_id_text, const std::string& date_stamp, bool spectrum,
                                  int32_t address, int32_t counter) {
  return "us_listener_" + cpu_id_text + "_" + date_stamp + (spectrum ? "_sp" : "_s") + "_n" + int_to_str_pad2(address) +
         "_n" + int_to_str_pad2(address) + "_" + int_to_str_pad3(counter) + ".png";
}

}  // namespace vz
