// A measurement, not a test (ctest leaves it out; scripts/gui_responsiveness runs it): the
// whole program against the simulated network of scripts/run, paced at the line's real rate
// (115200 8N1), while devsim's faults come round one after another. It prints
//   - the share of the time the GUI thread keeps its events waiting more than 2 ms (an
//     exchange made on the GUI thread, a long paint, any wait) and the longest such wait,
//     and
//   - input-to-paint: a key press posted from another thread to a small window of the run
//     whose key handler asks for a repaint, timed to the end of that paint; median, p99 and
//     worst over one posted press every 20 ms (each waits for the previous one's paint).
// It counts the library's requests and failures over the time, so a run that exchanged
// nothing shows. VZ_MEASURE_SECONDS sets the measured time (30 s unless given).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "journeys/journey.h"
#include "support/gui_probe.h"
#include "tessaro.h"

namespace {

using probe_clock = std::chrono::steady_clock;

// A small window whose key presses ask for a repaint; the end of each paint is stamped.
class paint_probe : public QWidget {
 public:
  paint_probe() {
    setWindowTitle("input probe");
    resize(64, 64);
  }
  std::atomic<int64_t> painted_ns{0};

 protected:
  void keyPressEvent(QKeyEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), (++paints_ & 1) ? Qt::black : Qt::white);
    p.end();
    painted_ns = probe_clock::now().time_since_epoch().count();
  }

 private:
  int paints_ = 0;
};

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

TEST(measure, gui_responsiveness_on_the_paced_network_with_faults) {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                   "--device", "5:56:8.66.0", "--device", "6:56:8.66.0", "--device", "7:57:8.66.0",
                   "--device", "8:57:8.66.0"};
  const char* env = std::getenv("VZ_MEASURE_SECONDS");
  const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 30;
  const bool stream = std::getenv("VZ_MEASURE_STREAM") && *std::getenv("VZ_MEASURE_STREAM") == '1';
  if (stream) o.devsim_args << "--stream" << "positions,beacons,telemetry";
  // VZ_MEASURE_BAUD=0 leaves the line unpaced, for comparison.
  const char* baud = std::getenv("VZ_MEASURE_BAUD");
  if (!baud || std::atoi(baud) > 0) o.devsim_args << "--baud" << (baud ? baud : "115200");
  const bool with_faults = !(std::getenv("VZ_MEASURE_FAULTS") && *std::getenv("VZ_MEASURE_FAULTS") == '0');
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    if (stream) d.start_stream();
    d.run_for(3000);  // the device list filled and the first blocks read

    paint_probe probe;
    probe.show();
    d.run_for(200);
    // The map window clears the library's counters every 3 s: they are summed here between.
    struct counted {
      int32_t last = 0;
      uint64_t sum = 0;
      void sample(int32_t now) {
        sum += uint64_t(now >= last ? now - last : now);
        last = now;
      }
    } requests{get_modbus_rq_total()}, failed{get_modbus_rq_failed()};
    testsupport::gui_probe meter(std::chrono::milliseconds(1));

    // One press every 20 ms from another thread, each waiting for the previous one's paint.
    std::atomic<bool> stop{false};
    std::mutex m;
    std::vector<double> latencies_ms;
    std::thread presser([&] {
      while (!stop) {
        const int64_t before = probe.painted_ns;
        const auto sent = probe_clock::now();
        QCoreApplication::postEvent(&probe, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
        while (!stop && probe.painted_ns == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (stop) break;
        const auto painted = probe_clock::time_point(probe_clock::duration(probe.painted_ns.load()));
        {
          std::lock_guard g(m);
          latencies_ms.push_back(std::chrono::duration<double, std::milli>(painted - sent).count());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });

    // devsim's faults one after another, each for a run of requests.
    const char* faults[] = {"exception 20 2", "silence 5",   "late 10 80",   "bad_crc 10",       "wrong_count 10",
                            "stray 10",       "partial 10",  "no_second 10", "other_address 10", "refused 10 50"};
    const auto until = probe_clock::now() + std::chrono::seconds(seconds);
    for (size_t i = 0; probe_clock::now() < until; ++i) {
      if (with_faults) d.devsim_send(std::string("fault ") + faults[i % std::size(faults)]);
      for (int k = 0; k < 20; ++k) {
        d.run_for(50);
        requests.sample(get_modbus_rq_total());
        failed.sample(get_modbus_rq_failed());
      }
    }
    meter.stop();
    const double fraction = meter.held_share();
    stop = true;
    presser.join();
    std::lock_guard g(m);
    std::printf("MEASURE gui_thread_blocked %.1f %%  longest_gui_wait %lld ms  input_to_paint median %.1f ms  "
                "p99 %.1f ms  worst %.1f ms  presses %zu  requests %llu (failed %llu)  over %d s%s%s\n",
                100.0 * fraction, (long long)meter.longest().count(), percentile(latencies_ms, 0.5),
                percentile(latencies_ms, 0.99),
                percentile(latencies_ms, 1.0), latencies_ms.size(), (unsigned long long)requests.sum,
                (unsigned long long)failed.sum, seconds, stream ? ", stream on" : "",
                with_faults ? ", faults" : ", no faults");
    std::fflush(stdout);
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
