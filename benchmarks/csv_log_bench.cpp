// The CSV log's throughput: records of a mix of line types built into lines, inserted into
// the cache (one in ten arriving a second late) and written out through the stream log
// into a file, as the write-out tick does with the default hold. The target is 200k lines
// per second or more.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "base/util/async_text_file.h"
#include "live/log/csv_log.h"
#include "live/log/loggers.h"
#include "live/stream/live_clock.h"
#include "tessaro.h"

namespace {

std::vector<vz::log_record> record_mix(double t0) {
  std::vector<vz::log_record> mix;
  rovik_coordinates p{};
  p.timestamp_ms = 1700000000000;
  p.realtime_stamp = 1;
  p.x_mm = 4675, p.y_mm = 2714, p.z_mm = 250;
  p.address = 17;
  p.yaw_and_flags = 975;
  raw_distances d{};
  d.address = 17;
  d.count = 4;
  for (int i = 0; i < 4; ++i) d.distances[i] = {uint8_t(i + 1), 3000 + i * 100, 0};
  processed_imu f{};
  f.address = 17;
  f.x_mm = 1000;
  f.timestamp_ms = 123456;
  vz::log_record nmea;
  nmea.line_type = vz::kLineNmea;
  nmea.code = 4;
  nmea.text = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
  vz::log_record event;
  event.line_type = vz::kLineBeaconEvent;
  event.data = {9, 1, 0, 0};
  for (int i = 0; i < 10; ++i) {
    const double t = t0 + i / 86400000.0;
    switch (i % 5) {
      case 0:
      case 1: mix.push_back(vz::make_log_record(vz::kLineStream, 129, t, p)); break;
      case 2: mix.push_back(vz::make_log_record(vz::kLineStream, 132, t, d)); break;
      case 3: mix.push_back(vz::make_log_record(vz::kLineStream, 133, t, f)); break;
      case 4:
        mix.push_back(i == 4 ? nmea : event);
        mix.back().time = t;
        break;
    }
  }
  return mix;
}

void BM_csv_log_lines(benchmark::State& state) {
  vz::set_global_params_defaults();
  std::string tmpl = (std::filesystem::temp_directory_path() / "vz_bench_XXXXXX").string();
  const std::string dir = mkdtemp(tmpl.data());
  int64_t lines = 0;
  {
    vz::csv_log_unit unit;
    unit.stream_log.set_folder(dir);
    const double t0 = vz::live_now();
    std::vector<vz::log_record> mix = record_mix(t0);
    double t = t0;
    int64_t n = 0;
    for (auto _ : state) {
      for (vz::log_record r : mix) {
        t += 1.0 / 86400000.0;  // one record a millisecond
        r.time = (n % 10 == 9) ? t - 1.0 / 86400.0 : t;
        unit.insert(std::move(r));
        ++n;
      }
      if (n % 500 == 0) unit.write_out(2.5);
    }
    unit.close_at_exit();
    lines = n;
  }
  vz::async_writer_shutdown();
  state.SetItemsProcessed(lines);
  std::error_code ec;
  state.counters["bytes_per_line"] =
      lines ? double(std::filesystem::file_size(*std::filesystem::directory_iterator(dir), ec)) / double(lines) : 0;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_csv_log_lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
