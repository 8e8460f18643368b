// One request exchange through the library against a plain C client of the same bytes,
// side by side in one run:
//
//   udp_library/N   device_transaction at address 255 over the UDP port item, to devsim's
//                   network modem on 127.0.0.1
//   udp_plain_c/N   the same request datagrams from a bare socket: send, then recv until
//                   the answer with the request's index arrives
//   pty_library/N   device_transaction at address 255 over the serial port item, to devsim
//                   on a pseudo-terminal
//   pty_plain_c/N   the same request frame written to the pseudo-terminal and the answer
//                   read back with poll and read
//
//   pty_library_exception   mb_read_holding_regs of 8 registers at address 255 over the
//                           serial port item, every request refused by devsim with an
//                           exception answer (5 bytes): the export's whole run, its tries
//                           included
//   pty_plain_c_exception   the same request frame written to the pseudo-terminal and read
//                           back until the expected answer or a whole exception answer
//   udp_library_exception   as pty_library_exception over the UDP port item
//
// N is the number of data bytes the answer carries (a read of devsim's scratch register,
// answered at once). devsim runs in a child process, so the CPU column (process CPU per
// exchange) is the client's alone: the calling thread plus every thread of the library.
// Time is wall time per exchange; p50_us, p90_us and p99_us are the percentiles of the
// single exchanges of a repetition. The ratios of interest are library / plain C of the
// same link and size, for both the time and the CPU; pty_cpu_pairs (below) gives the
// processor time ratio of the pseudo-terminal in a form that holds still under load.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tessaro.h"
#include "tessaro/core/library.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/ports/serial_port_item.h"
#include "tessaro/transport/frame.h"
#include "tessaro/transport/transaction.h"
#include "tools/devsim/pty_link.h"
#include "tools/devsim/sim_network.h"
#include "tools/devsim/udp_link.h"
#include "wire/crc16.h"

namespace {

// devsim's scratch register: it answers whatever length was stored.
constexpr uint16_t kScratchReg = 0x0801;
constexpr int kIterations = 2000;
constexpr int kRepetitions = 5;

using bench_clock = std::chrono::steady_clock;

// devsim serving the modem on a pseudo-terminal and on UDP, in a child process.
class sim_process {
 public:
  // refuse: every request is answered with an exception.
  explicit sim_process(size_t data_bytes, bool refuse = false) {
    int p[2];
    if (pipe(p) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(p[0]);
      serve(p[1], data_bytes, refuse);
      _exit(0);
    }
    ::close(p[1]);
    char line[512] = {};
    size_t have = 0;
    while (have + 1 < sizeof(line)) {
      ssize_t n = ::read(p[0], line + have, sizeof(line) - 1 - have);
      if (n <= 0) break;
      have += size_t(n);
      if (std::memchr(line, '\n', have)) break;
    }
    ::close(p[0]);
    char path[400] = {};
    unsigned port = 0;
    if (std::sscanf(line, "%u %399s", &port, path) == 2) {
      udp_port_ = uint16_t(port);
      pty_ = path;
    }
  }
  ~sim_process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return !pty_.empty() && udp_port_ != 0; }
  uint16_t udp_port() const { return udp_port_; }
  const std::string& pty() const { return pty_; }

 private:
  [[noreturn]] static void serve(int out, size_t data_bytes, bool refuse) {
    devsim::sim_network net;
    net.modem().set_register(kScratchReg, std::vector<uint8_t>(data_bytes, 0x42));
    if (refuse) net.inject(devsim::fault::exception, 1 << 30, 2);
    devsim::udp_link udp(net);
    devsim::pty_link pty(net);
    if (udp.start() && pty.start()) {
      const std::string line = std::to_string(udp.port()) + " " + pty.slave_path() + "\n";
      (void)!::write(out, line.data(), line.size());
    }
    ::close(out);
    for (;;) pause();
  }

  pid_t pid_ = -1;
  uint16_t udp_port_ = 0;
  std::string pty_;
};

tessaro::request_template scratch_read(benchmark::State& state) {
  return tessaro::request_template::read(kScratchReg, uint8_t(state.range(0)), 0);
}

// The request frame the library sends for the read.
std::vector<uint8_t> request_frame(const tessaro::request_template& t) {
  std::vector<uint8_t> frame(tessaro::kFrameBufferSize);
  frame.resize(tessaro::build_request_frame(255, t, tessaro::request_buffers::instance().request.data(),
                                            false, frame.data()));
  return frame;
}

// Wall times of single exchanges, reported as percentiles.
class exchange_times {
 public:
  exchange_times() { us_.reserve(kIterations); }
  void add(bench_clock::duration d) { us_.push_back(std::chrono::duration<double, std::micro>(d).count()); }
  void report(benchmark::State& state) {
    if (us_.empty()) return;
    std::sort(us_.begin(), us_.end());
    auto at = [&](double q) { return us_[std::min(us_.size() - 1, size_t(q * double(us_.size())))]; };
    state.counters["p50_us"] = at(0.5);
    state.counters["p90_us"] = at(0.9);
    state.counters["p99_us"] = at(0.99);
  }

 private:
  std::vector<double> us_;
};

// Runs `exchange` once per iteration, timing each; false from it ends the run.
template <typename F>
void time_exchanges(benchmark::State& state, F exchange) {
  exchange_times times;
  for (auto _ : state) {
    const auto t0 = bench_clock::now();
    if (!exchange()) {
      state.SkipWithError("no answer");
      break;
    }
    times.add(bench_clock::now() - t0);
  }
  times.report(state);
}

void udp_library(benchmark::State& state) {
  tessaro::library_init();
  tessaro::port_registry().reset();
  sim_process sim(size_t(state.range(0)));
  if (!sim.ok() || !robot_port_open_udp("127.0.0.1", sim.udp_port(), 500)) {
    state.SkipWithError("cannot open the UDP link");
    return;
  }
  const auto t = scratch_read(state);
  time_exchanges(state, [&] { return tessaro::device_transaction(255, t).ok == 1; });
  tessaro::port_registry().reset();
}

void udp_plain_c(benchmark::State& state) {
  sim_process sim(size_t(state.range(0)));
  const std::vector<uint8_t> frame = request_frame(scratch_read(state));
  int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(sim.udp_port());
  if (!sim.ok() || sock < 0 || connect(sock, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
    state.SkipWithError("cannot open the socket");
    if (sock >= 0) close(sock);
    return;
  }
  timeval limit{0, 500000};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  // Envelope: FF 3B, payload length (u16), index (u32), two zero bytes, the frame.
  uint8_t datagram[512] = {0xFF, 0x3B, uint8_t(frame.size()), uint8_t(frame.size() >> 8)};
  std::memcpy(datagram + 10, frame.data(), frame.size());
  const size_t length = 10 + frame.size();
  const size_t answer_length = 10 + size_t(state.range(0)) + 5;
  uint32_t index = 0;
  uint8_t answer[512];
  time_exchanges(state, [&] {
    ++index;
    std::memcpy(datagram + 4, &index, 4);  // little-endian on this machine
    if (send(sock, datagram, length, 0) != ssize_t(length)) return false;
    for (;;) {
      ssize_t n = recv(sock, answer, sizeof(answer), 0);
      if (n < 0) return false;
      uint32_t got;
      std::memcpy(&got, answer + 4, 4);
      if (size_t(n) == answer_length && answer[1] == 0x3C && got == index) return true;
    }
  });
  close(sock);
}

void pty_library(benchmark::State& state) {
  tessaro::library_init();
  auto& reg = tessaro::port_registry();
  reg.reset();
  sim_process sim(size_t(state.range(0)));
  if (!sim.ok()) {
    state.SkipWithError("devsim did not start");
    return;
  }
  auto* item = reg.find_or_add_serial_port("ttyBENCH");
  item->device_path = sim.pty();
  if (item->open_device() != 0) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  const auto t = scratch_read(state);
  time_exchanges(state, [&] { return tessaro::device_transaction(255, t).ok == 1; });
  reg.reset();
}

// The pseudo-terminal opened raw at 115200 8N1 as a plain client does; -1 (and the run
// skipped) when it cannot be.
int open_raw_pty(benchmark::State& state, const sim_process& sim) {
  int fd = sim.ok() ? open(sim.pty().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  termios tio{};
  if (fd < 0 || tcgetattr(fd, &tio) != 0) {
    state.SkipWithError("cannot open the pseudo-terminal");
    if (fd >= 0) close(fd);
    return -1;
  }
  cfmakeraw(&tio);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetspeed(&tio, B115200);
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

// One exchange of the plain client: the frame written, then the answer read with poll and
// read until its expected length; with `refused` the exchange counts when a whole exception
// answer came instead, as a client that knows the exception length stops there.
bool plain_pty_exchange(int fd, const uint8_t* frame, size_t frame_length, size_t answer_length, bool refused) {
  uint8_t answer[512];
  if (write(fd, frame, frame_length) != ssize_t(frame_length)) return false;
  size_t have = 0;
  while (have < answer_length) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 500) <= 0) return false;
    ssize_t n = read(fd, answer + have, answer_length - have);
    if (n > 0) have += size_t(n);
    if (refused && tessaro::is_complete_exception(answer, have)) return true;
  }
  return !refused;
}

void time_plain_pty(benchmark::State& state, const sim_process& sim, const uint8_t* frame, size_t frame_length,
                    size_t answer_length, bool refused) {
  const int fd = open_raw_pty(state, sim);
  if (fd < 0) return;
  time_exchanges(state, [&] { return plain_pty_exchange(fd, frame, frame_length, answer_length, refused); });
  close(fd);
}

void pty_plain_c(benchmark::State& state) {
  sim_process sim(size_t(state.range(0)));
  const std::vector<uint8_t> frame = request_frame(scratch_read(state));
  time_plain_pty(state, sim, frame.data(), frame.size(), size_t(state.range(0)) + 5, false);
}

// ---- processor time, side by side ----
//
//   pty_cpu_pairs/N   the library and the plain client on one devsim, taking turns in
//                     short blocks of kBlockExchanges exchanges (the library first in even
//                     turns, the plain client first in odd ones), kTurns turns in all. The
//                     turns are dealt round into kBins bins; each bin's ratio is its
//                     library processor time over its plain client's (process time, user
//                     and system, every thread). Counters:
//                       lib_cpu_us, plain_cpu_us    processor time per exchange, all turns
//                       cpu_ratio                   the ratio over all turns
//                       bin_ratio, bin_lo, bin_hi   the bins' median, lowest and highest
//                       lib_queue_counts            the library's counts of the input
//                                                   queue per exchange (a system call each)
//                     Turns a few milliseconds long meet the same load on both sides, so
//                     the ratio holds still on a busy machine where the wall time of single
//                     exchanges, or long runs of one side, swing by half.

constexpr int kBlockExchanges = 50;
constexpr int kTurns = 360;
constexpr int kBins = 9;

double process_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

void pty_cpu_pairs(benchmark::State& state) {
  tessaro::library_init();
  auto& reg = tessaro::port_registry();
  reg.reset();
  sim_process sim(size_t(state.range(0)));
  auto* item = sim.ok() ? reg.find_or_add_serial_port("ttyBENCH") : nullptr;
  if (item) item->device_path = sim.pty();
  if (!item || item->open_device() != 0) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  const int fd = open_raw_pty(state, sim);
  if (fd < 0) return;
  const auto t = scratch_read(state);
  const std::vector<uint8_t> frame = request_frame(t);
  const size_t answer_length = size_t(state.range(0)) + 5;
  // One block of one side; its processor time (ns), or -1 when an exchange failed.
  auto block = [&](bool library) {
    const double c0 = process_cpu_ns();
    for (int i = 0; i < kBlockExchanges; ++i) {
      const bool ok = library ? tessaro::device_transaction(255, t).ok == 1
                              : plain_pty_exchange(fd, frame.data(), frame.size(), answer_length, false);
      if (!ok) return -1.0;
    }
    return process_cpu_ns() - c0;
  };
  double lib[kBins] = {}, plain[kBins] = {};
  bool failed = false;
  const uint64_t counts_before = item->queue_counts.load();
  for (auto _ : state) {
    for (int turn = 0; turn < kTurns && !failed; ++turn) {
      const double first = block(turn % 2 == 0);
      const double second = block(turn % 2 != 0);
      failed = first < 0 || second < 0;
      lib[turn % kBins] += turn % 2 == 0 ? first : second;
      plain[turn % kBins] += turn % 2 == 0 ? second : first;
    }
  }
  const uint64_t queue_counts = item->queue_counts.load() - counts_before;
  close(fd);
  reg.reset();
  if (failed) {
    state.SkipWithError("no answer");
    return;
  }
  double lib_all = 0, plain_all = 0;
  std::vector<double> ratios;
  for (int bin = 0; bin < kBins; ++bin) {
    lib_all += lib[bin];
    plain_all += plain[bin];
    ratios.push_back(lib[bin] / plain[bin]);
  }
  std::sort(ratios.begin(), ratios.end());
  const double exchanges = double(kTurns) * kBlockExchanges;
  state.counters["lib_cpu_us"] = lib_all / exchanges / 1000.0;
  state.counters["plain_cpu_us"] = plain_all / exchanges / 1000.0;
  state.counters["cpu_ratio"] = lib_all / plain_all;
  state.counters["bin_ratio"] = ratios[kBins / 2];
  state.counters["bin_lo"] = ratios.front();
  state.counters["bin_hi"] = ratios.back();
  state.counters["lib_queue_counts"] = double(queue_counts) / exchanges;
}

// ---- exception answers ----

constexpr uint16_t kHoldingStart = 0x0010, kHoldingCount = 8;

// One run of the export; true when the device's exception ended it.
bool holding_read_refused() {
  uint8_t buffer[2 * kHoldingCount];
  uint8_t ok = 1;
  mb_read_holding_regs(255, kHoldingStart, kHoldingCount, buffer, int32_t(sizeof(buffer)) - 1, &ok);
  return ok == 0;
}

void pty_library_exception(benchmark::State& state) {
  tessaro::library_init();
  auto& reg = tessaro::port_registry();
  reg.reset();
  sim_process sim(0, true);
  auto* item = sim.ok() ? reg.find_or_add_serial_port("ttyBENCH") : nullptr;
  if (item) item->device_path = sim.pty();
  if (!item || item->open_device() != 0) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  time_exchanges(state, holding_read_refused);
  reg.reset();
}

void udp_library_exception(benchmark::State& state) {
  tessaro::library_init();
  tessaro::port_registry().reset();
  sim_process sim(0, true);
  if (!sim.ok() || !robot_port_open_udp("127.0.0.1", sim.udp_port(), 500)) {
    state.SkipWithError("cannot open the UDP link");
    return;
  }
  time_exchanges(state, holding_read_refused);
  tessaro::port_registry().reset();
}

void pty_plain_c_exception(benchmark::State& state) {
  sim_process sim(0, true);
  // The raw read frame of the export: address, 0x13, start and count high byte first.
  uint8_t frame[8] = {0xFF, 0x13, uint8_t(kHoldingStart >> 8), uint8_t(kHoldingStart),
                      uint8_t(kHoldingCount >> 8), uint8_t(kHoldingCount)};
  tessaro::crc16_append(frame, 6);
  time_plain_pty(state, sim, frame, sizeof(frame), 2 * kHoldingCount + 5, true);
}

void configure_exception(benchmark::internal::Benchmark* b) {
  b->Iterations(100)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime()->MeasureProcessCPUTime()
      ->Unit(benchmark::kMicrosecond);
}

void configure(benchmark::internal::Benchmark* b) {
  b->Arg(8)->Arg(200)->Iterations(kIterations)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)
      ->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

}  // namespace

BENCHMARK(udp_library)->Apply(configure);
BENCHMARK(udp_plain_c)->Apply(configure);
BENCHMARK(pty_library)->Apply(configure);
BENCHMARK(pty_plain_c)->Apply(configure);
BENCHMARK(pty_cpu_pairs)->Arg(8)->Arg(200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pty_library_exception)->Apply(configure_exception);
BENCHMARK(pty_plain_c_exception)->Apply(configure_exception);
BENCHMARK(udp_library_exception)->Apply(configure_exception);
