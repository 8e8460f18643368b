// Arbitrary receive dumps as the ultrasound windows take them: the signal header decoded by
// the library from its bytes, then the samples, in a heap block of exactly their length (a
// dump cut short, or longer than its layout). The self-test draws the signal and spectrum
// of a channel and judges the round; the listener draws signal and spectrum of a new
// frame; the beacon-pair distance takes the dump into its ring. Whatever the bytes: every
// point drawn is finite, no series holds more points than the dump has samples, the
// spectrum's dominant frequency is one the samples can carry, and a repeated dump is taken
// once. The same bytes also serve as an RHU's 96-byte post-processing image read into its
// rows: every row shows a text, and the rows write back only what was changed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devices/blocks/rhu_pp_params.h"
#include "devices/params/parameter_row.h"
#include "diagnostics/listener/listener_plot.h"
#include "diagnostics/pairdist/pair_distance.h"
#include "diagnostics/selftest/selftest_round.h"
#include "diagnostics/selftest/selftest_signal.h"
#include "tessaro.h"
#include "tessaro/requests/signal_dump_requests.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"
#include "tests/support/pairdist_devices_base.h"
#include "tools/devsim/selftest_capture.h"

namespace {

constexpr size_t kHeaderBytes = 31;

// Both windows know a dump by its first 256 bytes (missing bytes as zero), and start from a
// dump of zeros: one that looks like it is taken as a repeat.
bool looks_like_none(std::span<const uint8_t> dump) {
  const size_t head = std::min<size_t>(dump.size(), 256);
  return std::all_of(dump.begin(), dump.begin() + ptrdiff_t(head), [](uint8_t b) { return b == 0; });
}

template <class Series>
void check_points(const Series& series, size_t most) {
  check(series.size() <= most);
  for (const auto& p : series) check(std::isfinite(p.x) && std::isfinite(p.y));
}

struct pair_devices : testsupport::pairdist_devices_base {
  bool list_exists() override { return true; }
  vz::pair_unit unit_at(int32_t address) override { return {true, true, false, false, uint8_t(address)}; }
  float distance_range_factor() override { return factor; }
  float factor = 1;
};

void selftest(uint8_t selector, uint8_t knobs, const ultrasound_rcv_data& header, std::span<const uint8_t> dump) {
  vz::tselftest_plot plot;
  vz::selftest_plot_settings& s = plot.settings;
  s.sixteen_bit_samples = knobs & 0x01;
  s.measure_mode = (knobs >> 1) % 3;
  s.single_round = knobs & 0x08;
  s.frequency_code = uint8_t((knobs >> 4) % 10);
  s.device_frequency_hz = (knobs & 0x80) ? 45000 : 40000;
  const int32_t n = s.sixteen_bit_samples ? 512 : 1024;
  const int32_t period = s.sixteen_bit_samples ? 8 : 6;
  vz::selftest_round_results results{};
  // One channel's answer in one round (each answer is a dump of its own).
  const int32_t channel = (selector >> 3) % vz::kSelftestChannels;
  s.round_index = selector >> 6;
  plot.plot_signal(dump, header, n, period, channel);
  const int32_t f = plot.plot_spectrum(dump, header, n, period, channel);
  check(f >= 0 && f <= 1000000 / period);
  results[size_t(channel)].frequency = f;
  for (const auto& series : plot.chart_rx5) check_points(series, size_t(n));
  for (const auto& series : plot.chart_sp5) check_points(series, size_t(vz::kSelftestSpectrumLength));
  const vz::selftest_round_verdict v = vz::evaluate_round(results, 10);
  check(v.max_deviation >= 0);
  vz::mean_passing_frequency(results);
}

void listener(uint8_t knobs, const ultrasound_rcv_data& header, std::span<const uint8_t> dump) {
  vz::tlistener_plot plot;
  const double speed = 300 + knobs % 64;
  for (int pass = 0; pass < 2; ++pass) {
    const bool fresh = plot.is_new_frame(dump.data(), dump.size());
    // The same dump a second time is never new.
    check(fresh == (pass == 0 && !looks_like_none(dump)));
    if (!fresh) continue;
    plot.draw_signal(dump.data(), dump.size(), header.info18, speed);
    plot.draw_spectrum(dump.data(), dump.size(), knobs & 0x01);
    check_points(plot.signal, dump.size() / 2);
    check_points(plot.spectrum, size_t(vz::kListenerSamples));
  }
}

void pair_distance(uint8_t knobs, const ultrasound_rcv_data& header, std::span<const uint8_t> dump) {
  pair_devices devices;
  devices.factor = (knobs & 0x01) ? 2 : 1;
  vz::pair_distance_model model;
  model.pair = {true, uint8_t(knobs >> 4), 7};
  model.ring.averaging_size = 1 + knobs % 100;
  model.ring.filtering_on = knobs & 0x02;
  ultrasound_rcv_request request{};
  request.channel = model.pair.transmitter;
  for (int pass = 0; pass < 2; ++pass) {
    const vz::pair_dump_news news = model.take_rcv_dump(7, request, header, dump.data(), dump.size(), devices);
    check(news.taken == (pass == 0 && !looks_like_none(dump)));
    if (!news.taken) continue;
    check(std::isfinite(news.distance_m) && news.quality >= 0 && news.quality <= 100);
    model.ring.filter_distance(news.distance_m);
  }
  check(model.ring.buffer_lines().size() <= size_t(vz::pair_distance_ring::kCapacity));
}

void rhu_image(uint8_t knobs, std::span<const uint8_t> bytes) {
  static vz::trhu_pp_rows rows = vz::build_rhu_rows(nullptr, nullptr, nullptr);
  std::array<uint8_t, 96> image;
  image.fill(255);  // what a block that did not answer leaves
  std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
  vz::rhu_rows_load_block(rows, image.data());
  vz::rhu_rows_clear_modified(rows);
  vz::rhu_rows_update_applicability(rows, knobs & 0x01, knobs & 0x02);
  const int32_t mode = vz::rhu_rows_current_mode(rows);
  check(mode >= 0 && mode <= 255);
  for (vz::tvodudoduz_parameter* row : rows.rows) {
    check(!row->caption().empty());
    row->value_text();
  }
  // Nothing changed: storing writes nothing over the image.
  check(!vz::rhu_rows_any_pending(rows));
  std::array<uint8_t, 96> stored = image;
  vz::rhu_rows_store_modified(rows, stored.data());
  check(stored == image);
}

void write_seeds(const char* folder) {
  int count = 0;
  // An RHU's image: mode 2 and a byte pattern in both blocks, and the first block alone (the
  // second did not answer).
  for (bool second : {true, false}) {
    std::vector<uint8_t> input(2 + kHeaderBytes, 0);
    input[0] = 3;
    input[1] = 3;
    std::vector<uint8_t> image(96, 0);
    image[0] = 2;
    for (size_t i = 1; i < image.size(); ++i) image[i] = uint8_t(i * 7);
    if (!second) image.resize(48);
    input.insert(input.end(), image.begin(), image.end());
    fuzzsupport::write_file(std::string(folder) + (second ? "/rhu_image" : "/rhu_first_block"), input.data(),
                            input.size());
  }
  for (uint8_t selector : {0, 1, 2}) {
    for (bool sixteen : {false, true}) {
      std::vector<uint8_t> input{selector, uint8_t(sixteen ? 0x11 : 0x20)};
      std::vector<uint8_t> header(kHeaderBytes, 0);
      header[18] = 0x20;  // a distance offset
      header[8] = 0x40;
      header[21] = 5;
      input.insert(input.end(), header.begin(), header.end());
      const std::vector<uint8_t> tone = devsim::selftest_tone(40000, 50, sixteen);
      input.insert(input.end(), tone.begin(), tone.end());
      fuzzsupport::write_file(std::string(folder) + "/seed_" + std::to_string(count++), input.data(), input.size());
      // The same cut short.
      input.resize(input.size() / 3);
      fuzzsupport::write_file(std::string(folder) + "/seed_" + std::to_string(count++), input.data(), input.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VZ_FUZZ_WRITE_SEEDS")) write_seeds(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t selector = data[0];
  const uint8_t knobs = data[1];
  data += 2;
  size -= 2;
  // The header as the library decodes it (bytes past the input read as zero).
  const size_t header_length = std::min(size, kHeaderBytes);
  ultrasound_rcv_data header{};
  tessaro::decode_signal_header(data, header_length, &header, selector & 0x04);
  data += header_length;
  size -= header_length;
  auto samples = std::make_unique<uint8_t[]>(size ? size : 1);
  if (size) std::memcpy(samples.get(), data, size);
  const std::span<const uint8_t> dump(samples.get(), size);
  switch (selector % 4) {
    case 0: selftest(selector, knobs, header, dump); break;
    case 1: listener(knobs, header, dump); break;
    case 2: pair_distance(knobs, header, dump); break;
    case 3: rhu_image(knobs, dump); break;
  }
  return 0;
}
