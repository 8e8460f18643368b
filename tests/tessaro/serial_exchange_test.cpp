// A serial port item and the request transaction against the simulated network on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include "support/sim_port.h"
#include "tessaro.h"
#include "tessaro_line.h"
#include "tessaro/ports/serial_line.h"
#include "tessaro/ports/serial_port_item.h"
#include "tessaro/transport/frame.h"
#include "tessaro/transport/transaction.h"
#include "tessaro/transport/transport_state.h"
#include "tools/devsim/stream_source.h"
#include "wire/crc16.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

using namespace tessaro;
using testsupport::library_test;
using testsupport::sim_port;

namespace {

const request_template kVersionRead = request_template::read(protocol::kRegVersion, 32, 2);

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// The modem's port opened with device 3 (type 23) behind it, answering through the relay.
static void open_with_relayed_unit(sim_port& sim) {
  devsim::identity id;
  id.type_code = 23;
  sim.net.add_device(3, id);
  sim.open_in_registry();
}

// Waits until the program's side of the line holds at least `count` bytes (counted on a
// plain second handle, which takes no hold of the port), so that an exchange starts with
// them waiting.
static bool wait_until_readable(sim_port& sim, size_t count) {
  const int counter = ::open(sim.link.slave_path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (counter < 0) return false;
  auto waiting = [&] {
    int n = 0;
    return ::ioctl(counter, FIONREAD, &n) == 0 ? n : -1;
  };
  for (int i = 0; i < 2000 && waiting() < int(count); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool there = waiting() >= int(count);
  ::close(counter);
  return there;
}

// Puts bytes on the line from the device's side and waits until the program's side can
// read them all.
static bool send_until_readable(sim_port& sim, const std::vector<uint8_t>& bytes) {
  sim.link.send_raw(bytes);
  return wait_until_readable(sim, bytes.size());
}

class serial_exchange : public library_test {};

TEST_F(serial_exchange, request_is_answered_within_the_standard_profile) {
  sim_port sim;
  sim.net.change([&] { sim.net.modem().id().type_code = 46; });
  sim.open_in_registry();

  auto t0 = std::chrono::steady_clock::now();
  transaction_outcome out = device_transaction(255, kVersionRead);
  EXPECT_LT(ms_since(t0), 100.0);
  EXPECT_EQ(out.ok, 1);
  EXPECT_EQ(out.code, 0);
  const auto& answer = request_buffers::instance().answer;
  EXPECT_EQ(answer[4], protocol::kFamilyMarker);
  EXPECT_EQ(answer[5], 46);
  ASSERT_EQ(sim.net.request_count(), 1u);
  EXPECT_EQ(sim.net.requests()[0].reg, protocol::kRegVersion);
  EXPECT_EQ(transport_state::instance().rq_total, 1);
  EXPECT_EQ(transport_state::instance().rq_failed, 0);
}

TEST_F(serial_exchange, silence_ends_the_read_at_the_profile_time_out) {
  sim_port sim;
  sim.open_in_registry();
  sim.net.inject(devsim::fault::silence);
  auto t0 = std::chrono::steady_clock::now();
  transaction_outcome out = device_transaction(255, kVersionRead);
  double elapsed = ms_since(t0);
  EXPECT_EQ(out.code, kTxPort);
  EXPECT_EQ(out.detail, kExNoAnswer);
  EXPECT_GE(elapsed, 95.0);   // read total constant of the standard profile
  EXPECT_LT(elapsed, 400.0);
  EXPECT_EQ(transport_state::instance().rq_failed, 1);
}

TEST_F(serial_exchange, a_read_waits_its_whole_time_out_to_the_last_millisecond) {
  struct wait_case {
    serial_timeouts timeouts;
    std::vector<uint8_t> sent;  // bytes on the line before the read
    size_t got;
    double at_least_ms;
  };
  const wait_case cases[] = {
      {{0, 0, 1, 0, 100}, {}, 0, 1.0},       // total constant of one millisecond
      {{0, 0, 3, 0, 100}, {}, 0, 3.0},
      {{0, 1, 2, 0, 100}, {}, 0, 2.0 + 8.0},  // per byte: 8 bytes asked
      {{2, 0, 200, 0, 100}, {0x11}, 1, 2.0},  // the interval after the only byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at_least_ms);
    sim_port sim;
    serial_line line;
    ASSERT_EQ(line.open(sim.link.slave_path()), 0);
    line.set_timeouts(c.timeouts);
    if (!c.sent.empty()) {
      sim.link.send_raw(c.sent);
      for (int i = 0; i < 200 && line.bytes_waiting() < long(c.sent.size()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    uint8_t buf[8];
    const auto t0 = std::chrono::steady_clock::now();
    const serial_io_result r = line.read(buf, sizeof(buf));
    const double elapsed = ms_since(t0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, c.got);
    // Rounded down to whole milliseconds the wait ended up to one millisecond early.
    EXPECT_GE(elapsed, c.at_least_ms);
    EXPECT_LT(elapsed, c.at_least_ms + 150.0);
  }
}

// What waits on the line is counted from the first byte (the count is looked up only
// when the line shows something), and a line whose far end went away is an error.
TEST_F(serial_exchange, the_bytes_waiting_on_the_line_are_counted_and_a_lost_line_is_an_error) {
  struct row {
    const char* what;
    std::vector<uint8_t> sent;
    bool far_end_gone;
    long waiting;
    int error;
  };
  const row rows[] = {
      {"nothing sent", {}, false, 0, 0},
      {"a single byte", {0x11}, false, 1, 0},
      {"a frame's worth", {1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 9, 0},
      {"the far end gone", {}, true, -1, EIO},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    sim_port sim;
    serial_line line;
    ASSERT_EQ(line.open(sim.link.slave_path()), 0);
    if (!r.sent.empty()) sim.link.send_raw(r.sent);
    if (r.far_end_gone) sim.link.stop();
    int error = 0;
    long waiting = line.bytes_waiting(&error);
    for (int i = 0; i < 200 && waiting != r.waiting; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      waiting = line.bytes_waiting(&error);
    }
    EXPECT_EQ(waiting, r.waiting);
    if (r.error) {
      EXPECT_EQ(error, r.error);
    }
  }
  serial_line closed;
  int error = 0;
  EXPECT_EQ(closed.bytes_waiting(&error), -1);
  EXPECT_EQ(error, EBADF);
}

TEST_F(serial_exchange, a_whole_exception_answer_ends_the_read_before_its_time_out) {
  sim_port sim;
  auto* item = sim.open_in_registry();
  // The firmware profile waits 3.1 s for an answer and between its bytes: an exception
  // read to the answer's full length would take at least that long.
  ASSERT_TRUE(item->apply_timeout_profile(kProfileFirmwareLong));
  sim.net.modem().set_register(0x0102, std::vector<uint8_t>(48, 0x11));
  const auto block = request_template::read(0x0102, 48, 0);
  sim.net.inject(devsim::fault::exception, 1, 2);
  const auto t0 = std::chrono::steady_clock::now();
  const transaction_outcome out = device_transaction(255, block);
  EXPECT_LT(ms_since(t0), 1500.0);
  EXPECT_EQ(out.code, kTxException);
  EXPECT_EQ(out.detail, 2);
  // Nothing of it is left to spoil the next answer.
  EXPECT_EQ(device_transaction(255, block).ok, 1);

  // The line on its own (a port of its own: the library holds the first): with a stop
  // rule the read ends at the rule, without one it waits for the count asked.
  sim_port own;
  serial_line line;
  ASSERT_EQ(line.open(own.link.slave_path()), 0);
  line.set_timeouts({3000, 0, 3000, 0, 100});
  std::vector<uint8_t> exc = {0x05, 0x83, 0x02, 0, 0};
  crc16_append(exc.data(), 3);
  own.link.send_raw(exc);
  uint8_t buf[37];
  const auto t1 = std::chrono::steady_clock::now();
  const serial_io_result r = line.read(buf, sizeof(buf), is_complete_exception);
  EXPECT_LT(ms_since(t1), 1500.0);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.count, 5u);
}

// On a line paced as a real one carries bytes, the read waits for the rest of an answer as
// long as the line needs for it: every length still arrives whole and in order, and an
// exception still ends the read at once.
TEST_F(serial_exchange, paced_answers_of_every_length_arrive_whole) {
  constexpr uint16_t kScratchRegister = 0x0801;  // answers whatever length was stored
  devsim::sim_network net;
  devsim::pty_link link(net);
  link.set_line_rate(115200);
  ASSERT_TRUE(link.start());
  auto* item = port_registry().find_or_add_serial_port("ttySIM0");
  item->device_path = link.slave_path();
  ASSERT_EQ(item->open_device(), 0);
  for (const size_t length : {size_t(8), size_t(48), size_t(200), size_t(250)}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i) data[i] = uint8_t(i * 7 + 1);
    net.modem().set_register(kScratchRegister, data);
    const transaction_outcome out = device_transaction(255, request_template::read(kScratchRegister, uint8_t(length), 0));
    ASSERT_EQ(out.ok, 1) << "code " << out.code << " detail " << out.detail;
    const auto& answer = request_buffers::instance().answer;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), answer.begin()));
  }
  net.inject(devsim::fault::exception, 1, 2);
  const transaction_outcome refused = device_transaction(255, request_template::read(kScratchRegister, 250, 0));
  EXPECT_EQ(refused.code, kTxException);
  EXPECT_EQ(refused.detail, 2);
  EXPECT_EQ(device_transaction(255, request_template::read(kScratchRegister, 250, 0)).ok, 1);
}

// The calling thread's voluntary context switches so far: each time it slept and was
// woken (a poll that waited, a sleep, a lock it waited for).
static long voluntary_switches() {
  rusage ru{};
  getrusage(RUSAGE_THREAD, &ru);
  return ru.ru_nvcsw;
}

// On a line paced at 115200, the exchange sleeps through the wire time of an answer's rest
// once its first bytes showed what answer comes, instead of waking for every piece the
// line delivers; a short answer (an exception) still ends the wait as it arrives. Each
// case runs several exchanges and judges the lower quartile of the thread's wake-ups: a
// loaded machine only adds wake-ups (a piece that came late), never takes them away.
TEST_F(serial_exchange, a_paced_answer_wakes_the_exchange_once_for_its_start_and_once_for_its_rest) {
  constexpr uint16_t kScratchRegister = 0x0801;
  struct wake_case {
    const char* name;
    uint32_t device_baud;  // the rate the device sends at; the port is set up for 115200
    size_t data_bytes;
    devsim::fault f;
    uint32_t param;
    int32_t code;        // the outcome expected
    long most_wakes;     // wake-ups of one exchange (lower quartile), at most; 0: not judged
    double least_ms;     // an exchange lasts at least this long (its time-out)
  };
  const wake_case cases[] = {
      // 13 bytes on the wire, about 1.1 ms: two or three of the line's pieces, depending on
      // where the device's slices fall against the request, and too short a rest to sleep
      // through; a wake per byte would still show.
      {"8 bytes", 115200, 8, devsim::fault::none, 0, kTxOk, 3, 0},
      {"48 bytes", 115200, 48, devsim::fault::none, 0, kTxOk, 2, 0},
      {"200 bytes", 115200, 200, devsim::fault::none, 0, kTxOk, 2, 0},
      {"an exception", 115200, 200, devsim::fault::exception, 2, kTxException, 1, 0},
      // Half an answer, then silence: the gap after its last byte ends the read.
      {"a cut answer", 115200, 200, devsim::fault::partial_frame, 0, kTxCrc, 4, 100},
      // A device slower than the line: the sleeps through the wire time at the line's rate
      // end before its answer did, and the answer still comes whole.
      {"a slow device", 38400, 48, devsim::fault::none, 0, kTxOk, 0, 0},
  };
  constexpr int kRounds = 16;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    devsim::sim_network net;
    devsim::pty_link link(net);
    link.set_line_rate(c.device_baud);
    ASSERT_TRUE(link.start());
    auto* item = port_registry().find_or_add_serial_port("ttySIM0");
    item->device_path = link.slave_path();
    ASSERT_EQ(item->open_device(), 0);
    std::vector<uint8_t> data(c.data_bytes);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 5 + 3);
    net.modem().set_register(kScratchRegister, data);
    const auto read = request_template::read(kScratchRegister, uint8_t(c.data_bytes), 0);
    std::vector<long> wakes;
    for (int round = 0; round < kRounds; ++round) {
      if (c.f != devsim::fault::none) net.inject(c.f, 1, c.param);
      const long before = voluntary_switches();
      const auto t0 = std::chrono::steady_clock::now();
      const transaction_outcome out = device_transaction(255, read);
      const double took = ms_since(t0);
      wakes.push_back(voluntary_switches() - before);
      ASSERT_EQ(out.code, c.code) << "round " << round << " detail " << out.detail;
      EXPECT_GE(took, c.least_ms);
      if (c.code == kTxOk) {
        const auto& answer = request_buffers::instance().answer;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), answer.begin()));
      } else if (c.code == kTxException) {
        EXPECT_EQ(out.detail, 2);
      }
    }
    std::sort(wakes.begin(), wakes.end());
    if (c.most_wakes > 0)
      EXPECT_LE(wakes[kRounds / 4], c.most_wakes) << "fewest " << wakes.front() << ", most " << wakes.back();
    port_registry().reset();
  }
}

// A read takes of what is there up to its limit, never past it: the bytes behind stay on
// the line for the next read.
TEST_F(serial_exchange, a_read_takes_what_is_there_up_to_its_limit_and_leaves_the_rest) {
  sim_port own;
  serial_line line;
  ASSERT_EQ(line.open(own.link.slave_path()), 0);
  line.set_timeouts({100, 0, 100, 0, 100});
  std::vector<uint8_t> bytes(10);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0xA0 + i);
  own.link.send_raw(bytes);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (line.bytes_waiting() < 10 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(line.bytes_waiting(), 10);
  uint8_t buf[16] = {};
  const serial_io_result first = line.read(buf, 3, nullptr, 6);
  ASSERT_TRUE(first.ok);
  ASSERT_EQ(first.count, 6u);
  EXPECT_EQ(buf[5], 0xA5);
  const serial_io_result rest = line.read(buf, 4);
  ASSERT_TRUE(rest.ok);
  ASSERT_EQ(rest.count, 4u);
  EXPECT_EQ(buf[0], 0xA6);
  EXPECT_EQ(buf[3], 0xA9);
}

TEST_F(serial_exchange, named_faults_give_their_outcomes) {
  struct fault_case {
    devsim::fault f;
    uint32_t param;
    int32_t code;
    int32_t detail;
  };
  const fault_case cases[] = {
      {devsim::fault::bad_crc, 0, kTxCrc, 0},
      {devsim::fault::exception, 2, kTxException, 2},
      {devsim::fault::exception, 6, kTxException, 6},
      {devsim::fault::wrong_byte_count, 0, kTxByteCount, 0},
      {devsim::fault::partial_frame, 0, kTxCrc, 0},
      {devsim::fault::late_answer, 400, kTxPort, kExNoAnswer},
  };
  sim_port sim;
  sim.open_in_registry();
  // A plain block read: version reads would bring their own prefix requests.
  sim.net.modem().set_register(0x0102, std::vector<uint8_t>(48, 0x11));
  const auto block = request_template::read(0x0102, 48, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(devsim::fault_name(c.f));
    sim.net.inject(c.f, 1, c.param);
    transaction_outcome out = device_transaction(255, block);
    EXPECT_EQ(out.ok, 0);
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(out.detail, c.detail);
    if (c.f == devsim::fault::late_answer) std::this_thread::sleep_for(std::chrono::milliseconds(450));
    // The next request is clean again: leftovers of the fault are drained first.
    transaction_outcome next = device_transaction(255, block);
    EXPECT_EQ(next.ok, 1) << "code " << next.code << " detail " << next.detail;
  }
  // Line noise ahead of an answer cannot start it: the answer behind it is taken.
  sim.net.inject(devsim::fault::stray_bytes, 1, 3);
  const transaction_outcome out = device_transaction(255, block);
  EXPECT_EQ(out.ok, 1) << "code " << out.code << " detail " << out.detail;
  EXPECT_EQ(request_buffers::instance().answer[0], 0x11);
}

TEST_F(serial_exchange, stale_bytes_before_a_request_are_drained) {
  sim_port sim;
  sim.open_in_registry();
  sim.link.send_raw(std::vector<uint8_t>(700, 0x55));
  // All of them wait on the line before the request goes out (counted on a plain second
  // handle, which takes no hold of the port: the port's own count stops at 255).
  const int counter = ::open(sim.link.slave_path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(counter, 0);
  auto waiting = [&] {
    int n = 0;
    return ::ioctl(counter, FIONREAD, &n) == 0 ? n : -1;
  };
  for (int i = 0; i < 2000 && waiting() < 700; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(waiting(), 700);
  ::close(counter);
  EXPECT_EQ(device_transaction(255, kVersionRead).ok, 1);
}

// The drain's count before a request is a system call; it is left out once every request
// sent has had exactly its answer, and made again after anything that can leave bytes
// behind. Each case brings a run of exchanges into step, then does what can leave an answer
// on the line, and reads a block of the same length whose data has changed since: an answer
// left behind and taken for the next request shows as the older bytes.
TEST_F(serial_exchange, what_a_request_leaves_on_the_line_is_never_taken_for_the_next_answer) {
  sim_port sim;
  auto* item = sim.open_in_registry();
  constexpr uint16_t kBlockA = 0x0102, kBlockB = 0x0104;
  sim.net.modem().set_register(kBlockA, std::vector<uint8_t>(48, 0x11));
  sim.net.modem().set_register(kBlockB, std::vector<uint8_t>(48, 0x22));
  const auto block_a = request_template::read(kBlockA, 48, 0);
  const auto block_b = request_template::read(kBlockB, 48, 0);
  constexpr size_t kAnswerLength = 48 + 5;

  // True when the read got its own block.
  auto read_block = [&](const request_template& t, uint8_t fill) {
    request_buffers::instance().answer.fill(0);
    const transaction_outcome out = device_transaction(255, t);
    const auto& answer = request_buffers::instance().answer;
    return out.ok == 1 && answer[0] == fill && answer[47] == fill;
  };
  // Brings the line into step; true when its last exchange made no count.
  auto into_step = [&] {
    for (int i = 0; i < 3; ++i)
      if (!read_block(block_b, 0x22)) return false;
    const uint64_t counts = item->queue_counts.load();
    return read_block(block_b, 0x22) && item->queue_counts.load() == counts;
  };

  struct leftover_case {
    const char* what;
    std::function<void()> leave;  // ends with block A's answer on the line or on its way
  };
  const leftover_case cases[] = {
      {"an answer that came after its request gave up",
       [&] {
         sim.net.inject(devsim::fault::late_answer, 1, 250);
         EXPECT_EQ(device_transaction(255, block_a).code, kTxPort);
         EXPECT_TRUE(wait_until_readable(sim, kAnswerLength));
       }},
      // The late answer comes while the next request waits for its own, and is taken for
      // it; that request's own answer comes behind, and the request after must drain it.
      {"the answer of a request that took a late answer for its own",
       [&] {
         sim.net.inject(devsim::fault::late_answer, 1, 160);
         EXPECT_EQ(device_transaction(255, block_a).code, kTxPort);
         EXPECT_EQ(device_transaction(255, block_b).ok, 1);
         // Nothing comes when that request started after the late answer came and drained it.
         (void)wait_until_readable(sim, kAnswerLength);
       }},
      {"the answer to raw bytes the stream reader sent",
       [&] {
         uint8_t frame[kFrameBufferSize];
         const size_t length =
             build_request_frame(255, block_a, request_buffers::instance().request.data(), false, frame);
         ASSERT_EQ(kv_port_write_raw_by_name("ttySIM0", frame, uint32_t(length)), 1);
         item->flush_outgoing();  // as the stream reader does before its read
         EXPECT_TRUE(wait_until_readable(sim, kAnswerLength));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim.net.change([&] { sim.net.modem().set_register(kBlockB, std::vector<uint8_t>(48, 0x22)); });
    ASSERT_TRUE(into_step());
    (void)get_modbus_late_answers();
    c.leave();
    sim.net.change([&] { sim.net.modem().set_register(kBlockB, std::vector<uint8_t>(48, 0x33)); });
    const uint64_t counts = item->queue_counts.load();
    EXPECT_TRUE(read_block(block_b, 0x33)) << "first byte " << int(request_buffers::instance().answer[0]);
    EXPECT_GT(item->queue_counts.load(), counts) << "the line was counted before the request";
    EXPECT_GE(get_modbus_late_answers(), 1) << "the left answer was thrown away as late";
  }
}

// Bytes that come unasked on a line in step are passed over by the answer's read.
TEST_F(serial_exchange, noise_on_a_line_in_step_is_passed_over) {
  sim_port sim;
  auto* item = sim.open_in_registry();
  sim.net.modem().set_register(0x0102, std::vector<uint8_t>(48, 0x11));
  const auto block = request_template::read(0x0102, 48, 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(device_transaction(255, block).ok, 1);
  const uint64_t counts = item->queue_counts.load();
  ASSERT_TRUE(send_until_readable(sim, std::vector<uint8_t>(700, 0x55)));
  request_buffers::instance().answer.fill(0);
  const transaction_outcome out = device_transaction(255, block);
  EXPECT_EQ(out.ok, 1) << "code " << out.code << " detail " << out.detail;
  EXPECT_EQ(request_buffers::instance().answer[0], 0x11);
  EXPECT_EQ(item->queue_counts.load(), counts) << "no count on a line in step";
  // What was passed over starts the count again.
  EXPECT_EQ(device_transaction(255, block).ok, 1);
  EXPECT_GT(item->queue_counts.load(), counts);
}

TEST_F(serial_exchange, no_open_port_gives_code_3_detail_3) {
  transaction_outcome out = device_transaction(255, kVersionRead);
  EXPECT_EQ(out.code, kTxPort);
  EXPECT_EQ(out.detail, kExNoPort);

  sim_port sim;
  auto* item = sim.open_in_registry();
  item->close();
  out = device_transaction(255, kVersionRead);
  EXPECT_EQ(out.detail, kExNoPort);
  EXPECT_EQ(sim.net.request_count(), 0u);
}

TEST_F(serial_exchange, relayed_requests_take_the_device_frame_after_the_modem_confirmation) {
  sim_port sim;
  open_with_relayed_unit(sim);
  auto t = request_template::read(protocol::kRegVersion, 32, 1);

  transaction_outcome out = device_transaction(3, t);
  EXPECT_EQ(out.ok, 1) << out.code;
  EXPECT_EQ(request_buffers::instance().answer[5], 23);

  struct relay_case {
    devsim::fault f;
    int32_t code;
  };
  for (const auto& c : {relay_case{devsim::fault::no_second_frame, kTxNoSecondFrame},
                        relay_case{devsim::fault::second_from_other, kTxWrongAddress}}) {
    sim.net.inject(c.f);
    EXPECT_EQ(device_transaction(3, t).code, c.code) << devsim::fault_name(c.f);
  }
  auto w = request_template::write(0x0801, 8, 1);
  sim.net.inject(devsim::fault::relayed_write_refused);
  EXPECT_EQ(device_transaction(3, w).code, kTxRelayRefused);
}

// Stream packets carry positions whose bytes can read as any address and function: a
// packet holding the request's own pair ahead of the answer is passed over whole, and the
// relayed request still gets its device's answer.
TEST_F(serial_exchange, a_stream_packet_holding_the_requests_address_and_function_is_never_taken_for_its_answer) {
  sim_port sim;
  open_with_relayed_unit(sim);

  struct relay_case {
    const char* what;
    request_template t;
    uint8_t function;
  };
  const relay_case cases[] = {
      {"a relayed write", request_template::write(0x0801, 8, 1), protocol::kFnWrite},
      {"a relayed read", request_template::read(protocol::kRegVersion, 32, 1), protocol::kFnRead},
  };
  devsim::stream_source stream;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> backlog;
    while (backlog.size() < 1000) {  // what the drain before the request takes
      const auto p = stream.next_in_mix();
      backlog.insert(backlog.end(), p.begin(), p.end());
    }
    backlog.resize(1000);
    for (int i = 0; i < 3; ++i) {
      // A position packet whose payload begins like device 3's answer to this request.
      std::vector<uint8_t> packet = {0xFF, 'G', 0x01, 0x00, 16, 3, c.function, 0x00, 0x4E, 0x02, 0xEE,
                                     0x00, 0x96, 0x00, 0x00, 0x07, 0xF4, 0x02, 0x23, 0x00, 0xBC};
      packet.resize(packet.size() + 2);
      crc16_append(packet.data(), packet.size() - 2);
      backlog.insert(backlog.end(), packet.begin(), packet.end());
    }
    ASSERT_TRUE(send_until_readable(sim, backlog));

    const transaction_outcome out = device_transaction(3, c.t);
    EXPECT_EQ(out.ok, 1) << "code " << out.code << " detail " << out.detail;
  }
}

// A modem that streams while the device stays silent puts a packet on the line more often
// than a read's time-out: the packets passed over must not keep the exchange waiting, or
// it (and the request queue behind it) waits for as long as the stream runs.
TEST_F(serial_exchange, a_stream_running_while_the_device_is_silent_ends_the_wait_at_the_time_out) {
  sim_port sim;
  open_with_relayed_unit(sim);
  std::atomic<bool> streaming{true};
  std::thread modem([&] {
    devsim::stream_source stream;
    while (streaming) {
      sim.link.send_raw(stream.next_in_mix());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  struct silent_case {
    const char* what;
    uint8_t address;
    request_template t;
  };
  const silent_case cases[] = {
      {"the modem's own read", 255, kVersionRead},
      {"a relayed write", 3, request_template::write(0x0801, 8, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim.net.inject(devsim::fault::silence);
    const auto t0 = std::chrono::steady_clock::now();
    const transaction_outcome out = device_transaction(c.address, c.t);
    const double elapsed = ms_since(t0);
    EXPECT_EQ(out.ok, 0);
    EXPECT_EQ(out.detail, kExNoAnswer);
    EXPECT_LT(elapsed, 600.0);  // the standard profile's 100 ms and the packet in hand
  }
  streaming = false;
  modem.join();
}

TEST_F(serial_exchange, write_while_the_port_is_busy_fails_at_once) {
  sim_port sim;
  auto* item = sim.open_in_registry();
  item->apply_timeout_profile(kProfileSlowAnswer);  // a long read holds the port
  std::thread reader([&] {
    uint8_t buf[16];
    size_t count = 16;
    item->read(buf, sizeof(buf), count);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const uint8_t byte = 0;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(item->write(&byte, 1, 1), 0);
  uint8_t buf[4];
  size_t count = 4;
  EXPECT_EQ(item->read(buf, sizeof(buf), count), 0);
  EXPECT_EQ(count, 4u);  // left unchanged
  EXPECT_EQ(item->bytes_available(), 0u);
  EXPECT_LT(ms_since(t0), 20.0);
  sim.link.send_raw(std::vector<uint8_t>(16, 1));  // lets the reader finish
  reader.join();
}

// The program looks whether the port is still open from the GUI thread while its exchange
// worker talks to the device. The look takes the port for a moment, and an exchange that
// met it would find the port busy and fail at once: it is made only between exchanges, so
// every exchange is answered, and the port stays open.
TEST_F(serial_exchange, a_look_from_another_thread_never_fails_an_exchange) {
  sim_port sim;
  sim.open_in_registry();
  std::atomic<bool> looking{true};
  std::atomic<long> looks{0}, closed_looks{0};
  std::thread looker([&] {
    while (looking.load()) {
      if (robot_port_opened() != 1) ++closed_looks;
      ++looks;
    }
  });
  // A block read, not the version: repeated version reads at the port's address make the
  // library reopen the port by its own rule.
  const auto block = request_template::read(0x0102, 48, 0);
  constexpr int kExchanges = 200;
  int answered = 0;
  for (int i = 0; i < kExchanges; ++i) answered += device_transaction(255, block).ok == 1 ? 1 : 0;
  looking = false;
  looker.join();
  EXPECT_EQ(answered, kExchanges);
  EXPECT_EQ(transport_state::instance().rq_failed, 0);
  EXPECT_EQ(sim.net.request_count(), size_t(kExchanges)) << "each request reached the device once";
  EXPECT_GT(looks.load(), kExchanges) << "the looks ran alongside the exchanges";
  EXPECT_EQ(closed_looks.load(), 0) << "the port stayed open throughout";
}

TEST_F(serial_exchange, far_end_going_away_closes_the_port) {
  sim_port sim;
  auto* item = sim.open_in_registry();
  item->status_changed = 0;
  sim.link.stop();
  uint8_t buf[8];
  size_t count = 8;
  EXPECT_EQ(item->read(buf, sizeof(buf), count), 1);  // a failed read still reports 1 ...
  EXPECT_EQ(count, 0u);                               // ... with nothing read
  EXPECT_EQ(item->is_open, 0);
  EXPECT_FALSE(item->handle_valid());
  EXPECT_EQ(item->status_changed, 1);
  EXPECT_EQ(device_transaction(255, kVersionRead).detail, kExNoPort);
}

// The exchange counts what waits on the line before its request without asking whether
// the line is still there: the request itself must then find a line that went away, with
// or without bytes left behind on it, and close the port instead of reporting an answer.
TEST_F(serial_exchange, an_exchange_on_a_line_whose_far_end_went_away_fails_and_closes_the_port) {
  struct case_t {
    const char* name;
    size_t left_behind;  // bytes the far end sent before it went away
  } cases[] = {{"nothing waiting", 0}, {"bytes left waiting", 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_port sim;
    auto* item = sim.open_in_registry();
    if (c.left_behind) {
      sim.link.send_raw(std::vector<uint8_t>(c.left_behind, 0x55));
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (item->bytes_available() < c.left_behind && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_EQ(item->bytes_available(), c.left_behind);
    }
    item->status_changed = 0;
    sim.link.stop();
    const transaction_outcome out = device_transaction(255, kVersionRead);
    EXPECT_EQ(out.ok, 0);
    EXPECT_EQ(out.code, kTxPort);
    EXPECT_EQ(item->is_open, 0);
    EXPECT_FALSE(item->handle_valid());
    EXPECT_EQ(item->status_changed, 1);
    EXPECT_EQ(device_transaction(255, kVersionRead).detail, kExNoPort);
    port_registry().reset();
  }
}

TEST_F(serial_exchange, virtual_ports_wait_longer_and_profiles_follow_the_selection) {
  sim_port sim;
  auto* item = sim.open_in_registry();
  EXPECT_EQ(item->applied_timeouts().read_interval, 100u);
  item->virtual_port = 1;
  EXPECT_EQ(com_timeouts_std(), 1);
  EXPECT_EQ(item->applied_timeouts().read_interval, 600u);
  EXPECT_EQ(item->applied_timeouts().read_constant, 600u);
  EXPECT_EQ(item->applied_timeouts().write_constant, 600u);
  EXPECT_EQ(com_timeouts_fwupd(1), 1);
  EXPECT_EQ(item->timeout_profile, kProfileFirmwareLong);
  EXPECT_EQ(item->applied_timeouts().read_constant, 3600u);
  EXPECT_EQ(com_timeouts_fwupd(0), 1);
  EXPECT_EQ(item->timeout_profile, kProfileFirmwareMedium);
  item->close();
  EXPECT_EQ(com_timeouts_std(), 0);  // closed: selected but not applied
}

// A program started against a modem that streams on a slow line finds a backlog on the
// port: more stream packets than one drain takes, and with them an answer that came too
// late for an earlier request to another unit. The next request must get its own unit's
// answer; the late one is thrown away and counted.
TEST_F(serial_exchange, an_answer_left_behind_a_stream_backlog_is_never_taken_for_the_next_request) {
  sim_port sim;
  sim.net.change([&] { sim.net.modem().id().type_code = 46; });
  devsim::identity other;
  other.type_code = 56;
  sim.net.add_device(3, other);
  sim.open_in_registry();

  // What device 3 said to its version read, as the modem relays it.
  uint8_t frame[kFrameBufferSize];
  const size_t frame_length =
      build_request_frame(3, kVersionRead, request_buffers::instance().request.data(), false, frame);
  std::vector<uint8_t> late;
  for (const auto& chunk : sim.net.handle(frame, frame_length)) late.insert(late.end(), chunk.bytes.begin(), chunk.bytes.end());
  ASSERT_FALSE(late.empty());
  const size_t late_frames = note_late_answers(late.data(), late.size());
  ASSERT_GE(late_frames, 1u);
  transport_state::instance().late_answers = 0;

  struct backlog_case {
    const char* what;
    size_t stream_before;  // stream bytes ahead of the late answer (one drain takes 1000)
  };
  const backlog_case cases[] = {
      {"the late answer first after the drain", 1000},
      {"the late answer inside the stream", 1130},
  };
  devsim::stream_source stream;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> backlog;
    while (backlog.size() < c.stream_before) {
      const auto p = stream.next_in_mix();
      backlog.insert(backlog.end(), p.begin(), p.end());
    }
    backlog.resize(c.stream_before);  // the line is read from wherever the program came in
    backlog.insert(backlog.end(), late.begin(), late.end());
    for (int i = 0; i < 2; ++i) {
      const auto p = stream.next_in_mix();
      backlog.insert(backlog.end(), p.begin(), p.end());
    }
    ASSERT_TRUE(send_until_readable(sim, backlog));

    request_buffers::instance().answer.fill(0);
    const transaction_outcome out = device_transaction(255, kVersionRead);
    EXPECT_EQ(out.ok, 1) << "code " << out.code << " detail " << out.detail;
    EXPECT_EQ(request_buffers::instance().answer[5], 46) << "the modem's own type";
    EXPECT_EQ(get_modbus_late_answers(), int32_t(late_frames));
    EXPECT_EQ(get_modbus_late_answers(), 0) << "the count starts again";
  }
}

// How long the unit on the port has left its own requests unanswered: counted from the
// first of them that got nothing back, never started by a device behind it that stays
// silent, ended by any answer, and kept across the library's own reopening of the port
// after a run of unanswered exchanges.
TEST_F(serial_exchange, the_unit_on_the_port_is_timed_while_it_leaves_its_own_requests_unanswered) {
  sim_port sim;
  open_with_relayed_unit(sim);
  ASSERT_EQ(device_transaction(255, kVersionRead).ok, 1);
  EXPECT_EQ(robot_port_unanswered_ms(), 0u);

  // Nobody at address 9: the modem relays and says nothing, as it does for a silent beacon.
  const auto relayed = request_template::read(protocol::kRegVersion, 32, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(device_transaction(9, relayed).ok, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(robot_port_unanswered_ms(), 0u) << "a silent device behind the modem is no silent modem";

  // The modem itself silent: the count runs from its first unanswered request, through the
  // ones after it.
  sim.net.inject(devsim::fault::silence, 3);
  const auto first_sent = std::chrono::steady_clock::now();
  EXPECT_EQ(device_transaction(255, kVersionRead).ok, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(device_transaction(255, kVersionRead).ok, 0);
  EXPECT_EQ(device_transaction(3, relayed).ok, 0);  // the relayed one goes unanswered too
  const uint32_t silent = robot_port_unanswered_ms();
  EXPECT_GE(silent, 150u) << "two time-outs of 100 ms and the pause";
  EXPECT_LE(double(silent), ms_since(first_sent) + 1.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(robot_port_unanswered_ms(), silent + 20);

  // A relayed answer proves the modem: the count ends.
  EXPECT_EQ(device_transaction(3, relayed).ok, 1);
  EXPECT_EQ(robot_port_unanswered_ms(), 0u);

  // Closed, the port has no unit to time. (A state read: after a run of version reads the
  // library sends a nudge first, which would take the silence.)
  sim.net.inject(devsim::fault::silence, 1);
  EXPECT_EQ(device_transaction(255, request_template::read(0x0001, 36, 0)).ok, 0);
  EXPECT_GT(robot_port_unanswered_ms(), 0u);
  robot_port_close();
  EXPECT_EQ(robot_port_unanswered_ms(), 0u);
}

TEST_F(serial_exchange, the_librarys_reopening_of_a_silent_port_keeps_its_silence_counted) {
  sim_port sim;
  // The port is opened by its name as the program opens a port named on its command line,
  // so that the library reopens it by that name after unanswered exchanges.
  testsupport::temp_folder dev;
  ASSERT_EQ(::symlink(sim.link.slave_path().c_str(), dev.file("ttySIM7").c_str()), 0);
  tessaro::port_discovery_roots().dev = dev.path();
  ASSERT_EQ(robot_port_open_by_name("ttySIM7"), 1);
  ASSERT_EQ(device_transaction(255, kVersionRead).ok, 1);

  sim.net.inject(devsim::fault::silence, 100);
  const size_t asked = sim.net.request_count();
  const auto first_sent = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(device_transaction(255, kVersionRead).ok, 0);
  ASSERT_GE(sim.net.request_count(), asked + 8);
  const uint32_t silent = robot_port_unanswered_ms();
  EXPECT_GE(double(silent), ms_since(first_sent) - 150.0) << "the count started again at the reopening";

  // Once it answers, the count ends; a port opened afresh starts with none.
  sim.net.clear_faults();
  EXPECT_EQ(device_transaction(255, kVersionRead).ok, 1);
  EXPECT_EQ(robot_port_unanswered_ms(), 0u);
  sim.net.inject(devsim::fault::silence, 1);
  EXPECT_EQ(device_transaction(255, kVersionRead).ok, 0);
  ASSERT_GT(robot_port_unanswered_ms(), 0u);
  robot_port_close();
  ASSERT_EQ(robot_port_open_by_name("ttySIM7"), 1);
  EXPECT_EQ(robot_port_unanswered_ms(), 0u);
}
