// The live data's intake: a reader-thread callback (the target is 1 us or less and no
// allocation) and a drain of full rings on the GUI thread (the target is under 2 ms per
// 100 records).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "base/settings/global_params.h"
#include "benchmarks/counting_new.h"
#include "devices/records/robots_list.h"
#include "live/live_links.h"
#include "live/stream/stream_processor.h"

namespace {

rovik_coordinates sample_position(int i) {
  rovik_coordinates r{};
  r.timestamp_ms = uint64_t(1'700'000'000'000 + i * 50);
  r.realtime_stamp = 1;
  r.x_mm = 1000 + i;
  r.y_mm = 2000;
  r.address = 10;
  return r;
}

// One position packet through the callback, as the reader thread calls it. The queue is
// emptied (outside the timing) before it fills.
void BM_reader_callback_position(benchmark::State& state) {
  vz::tstream_process_class p;
  const rovik_coordinates r = sample_position(1);
  int queued = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    vz::tstream_process_class::packet_callback(&p, 0x0081, &r);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    if (++queued == vz::kPositionQueue) {
      state.PauseTiming();
      p.drain();
      queued = 0;
      state.ResumeTiming();
    }
  }
  state.counters["allocations_per_packet"] =
      benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(BM_reader_callback_position);

// A fused inertial record (the largest ring) and a raw IMU record.
void BM_reader_callback_imu(benchmark::State& state) {
  vz::tstream_process_class p;
  processed_imu f{};
  f.realtime_stamp = 1;
  raw_imu raw{};
  uint64_t allocations = 0;
  int queued = 0;
  for (auto _ : state) {
    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    vz::tstream_process_class::packet_callback(&p, 0x0085, &f);
    vz::tstream_process_class::packet_callback(&p, 0x0083, &raw);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    if (++queued == vz::kRawImuRing - 1) {
      state.PauseTiming();
      p.drain();
      queued = 0;
      state.ResumeTiming();
    }
  }
  state.counters["allocations_per_pair"] =
      benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(BM_reader_callback_imu);

// The main processor drains full rings: 1024 positions, 4096 raw IMU and 8192 fused
// records, all handed to the map and the loggers (stand-ins) with a device list present.
void BM_drain_full_rings(benchmark::State& state) {
  vz::trobots_list devices;
  vz::tstream_process_main p;
  const int positions = vz::kPositionQueue, raws = vz::kRawImuRing, fused = vz::kFusionRing;
  processed_imu f{};
  f.address = 10;
  f.realtime_stamp = 1;
  raw_imu raw{};
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < positions; ++i) {
      const rovik_coordinates r = sample_position(i);
      vz::tstream_process_class::packet_callback(&p, 0x0081, &r);
    }
    for (int i = 0; i < raws; ++i) vz::tstream_process_class::packet_callback(&p, 0x0083, &raw);
    for (int i = 0; i < fused; ++i) vz::tstream_process_class::packet_callback(&p, 0x0085, &f);
    state.ResumeTiming();
    p.drain();
  }
  const double records = double(positions + raws + fused);
  state.counters["records"] = records;
  state.counters["us_per_100_records"] = benchmark::Counter(
      records / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(int64_t(state.iterations() * records));
}
BENCHMARK(BM_drain_full_rings)->Unit(benchmark::kMillisecond);

// 100 records of the usual mix in one pass: the drain's fixed cost shows here.
void BM_drain_100_records(benchmark::State& state) {
  vz::trobots_list devices;
  vz::tstream_process_main p;
  processed_imu f{};
  f.address = 10;
  raw_imu raw{};
  telemetry tele{};
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 40; ++i) {
      const rovik_coordinates r = sample_position(i);
      vz::tstream_process_class::packet_callback(&p, 0x0081, &r);
      vz::tstream_process_class::packet_callback(&p, 0x0085, &f);
    }
    for (int i = 0; i < 19; ++i) vz::tstream_process_class::packet_callback(&p, 0x0083, &raw);
    vz::tstream_process_class::packet_callback(&p, 0x0006, &tele);
    state.ResumeTiming();
    p.drain();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_drain_100_records)->Unit(benchmark::kMicrosecond);

}  // namespace
