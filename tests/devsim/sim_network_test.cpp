#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tessaro/requests/map_requests.h"
#include "tessaro/transport/frame.h"
#include "tools/devsim/command_registers.h"
#include "tools/devsim/live_state.h"
#include "tools/devsim/sim_network.h"
#include "wire/crc16.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

using namespace devsim;

TEST(sim_network, frame_lengths_by_function_code) {
  struct c {
    std::vector<uint8_t> bytes;
    size_t expected;
  };
  const c cases[] = {
      {{0xFF}, 0},
      {{0xFF, 0x03}, 8},
      {{0xFF, 0x23}, 8},
      {{0xFF, 0x13}, 8},
      {{0xFF, 0x10, 0, 0, 0, 0}, 0},
      {{0xFF, 0x10, 0, 0, 0, 0, 12}, 21},
      {{0xFF, 0x31, 0, 0, 0, 0, 3}, 12},
      {{0xFF, 0x47, 0, 0, 2}, 9},
      {{0xFF, 0x20, 0, 1, 0, 2, 4}, 13},
      {{0xFF, 0x99}, SIZE_MAX},
  };
  for (const auto& k : cases) EXPECT_EQ(sim_network::frame_length(k.bytes.data(), k.bytes.size()), k.expected);
}

TEST(sim_network, writes_are_stored_and_read_back_and_bad_frames_ignored) {
  sim_network net;
  uint8_t data[256] = {1, 2, 3, 4};
  uint8_t frame[tessaro::kFrameBufferSize];
  auto w = tessaro::request_template::write(0x0801, 4, 0);
  size_t n = tessaro::build_request_frame(255, w, data, false, frame);
  auto out = net.handle(frame, n);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].bytes.size(), 8u);
  EXPECT_EQ(net.modem().get_register(0x0801), (std::vector<uint8_t>{1, 2, 3, 4}));

  auto r = tessaro::request_template::read(0x0801, 4, 0);
  n = tessaro::build_request_frame(255, r, data, false, frame);
  out = net.handle(frame, n);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].bytes, with_crc({0xFF, 0x03, 4, 1, 2, 3, 4}));

  frame[3] ^= 1;  // a frame with a spoiled CRC gets no answer
  EXPECT_TRUE(net.handle(frame, n).empty());

  // An unknown register answers with an exception.
  auto u = tessaro::request_template::read(0x7777, 4, 0);
  n = tessaro::build_request_frame(255, u, data, false, frame);
  out = net.handle(frame, n);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].bytes, with_crc({0xFF, 0x83, 2}));
}

TEST(sim_network, faults_apply_to_the_given_number_of_requests) {
  sim_network net;
  uint8_t data[256] = {};
  uint8_t frame[tessaro::kFrameBufferSize];
  auto r = tessaro::request_template::read(tessaro::protocol::kRegVersion, 32, 2);
  size_t n = tessaro::build_request_frame(255, r, data, false, frame);
  net.inject(fault::silence, 2);
  EXPECT_TRUE(net.handle(frame, n).empty());
  EXPECT_TRUE(net.handle(frame, n).empty());
  EXPECT_EQ(net.handle(frame, n).size(), 1u);
  EXPECT_EQ(net.request_count(), 3u);
  for (const char* name : {"silence", "late", "bad_crc", "exception", "wrong_count", "stray", "partial",
                           "refused", "stale_index", "oversize", "foreign"})
    EXPECT_TRUE(fault_from_name(name).has_value()) << name;
  EXPECT_FALSE(fault_from_name("nonsense").has_value());
}

TEST(sim_network, the_request_log_keeps_the_latest_and_counts_them_all) {
  sim_network net;
  uint8_t data[256] = {};
  uint8_t frame[tessaro::kFrameBufferSize];
  const size_t total = sim_network::kKeptRequests + 5;
  for (size_t i = 0; i < total; ++i) {
    // The register tells the requests apart; none of them is known, all are logged.
    auto r = tessaro::request_template::read(uint16_t(0x7000 + i % 0x800), 4, 0);
    size_t n = tessaro::build_request_frame(255, r, data, false, frame);
    net.handle(frame, n);
  }
  EXPECT_EQ(net.request_count(), total);
  const auto kept = net.requests();
  ASSERT_EQ(kept.size(), sim_network::kKeptRequests);
  EXPECT_EQ(kept.front().reg, uint16_t(0x7000 + 5));
  EXPECT_EQ(kept.back().reg, uint16_t(0x7000 + (total - 1) % 0x800));

  // What came after a count taken before, as a test takes it; a count from before the
  // kept part gives everything kept.
  struct since_case {
    size_t from;
    size_t size;
  };
  for (const auto& c : {since_case{total - 2, 2}, since_case{total, 0}, since_case{total + 3, 0},
                        since_case{6, total - 6}, since_case{0, sim_network::kKeptRequests}}) {
    SCOPED_TRACE(c.from);
    const auto since = net.requests_since(c.from);
    ASSERT_EQ(since.size(), c.size);
    if (c.size) {
      EXPECT_EQ(since.back().reg, kept.back().reg);
    }
  }
}

// The writes the devices took and acknowledged are kept for the whole run, past the
// request log's bound; a write that a fault spoiled, refused or left unanswered is not
// among them, though the request log has it.
TEST(sim_network, acknowledged_writes_are_kept_whole_and_spoiled_ones_left_out) {
  sim_network net;
  uint8_t data[256] = {};
  uint8_t frame[tessaro::kFrameBufferSize];
  const auto write = [&](uint8_t value) {
    data[0] = value;
    auto w = tessaro::request_template::write(0x0801, 4, 0);
    net.handle(frame, tessaro::build_request_frame(255, w, data, false, frame));
  };
  write(1);
  const struct {
    fault f;
    uint32_t param;
  } spoiled[] = {{fault::silence, 0}, {fault::exception, 4}, {fault::bad_crc, 0}, {fault::partial_frame, 0}};
  for (const auto& c : spoiled) {
    net.inject(c.f, 1, c.param);
    write(2);
  }
  net.inject(fault::late_answer, 1, 5);
  write(3);
  auto r = tessaro::request_template::read(0x0801, 4, 0);
  for (size_t i = 0; i < sim_network::kKeptRequests; ++i)
    net.handle(frame, tessaro::build_request_frame(255, r, data, false, frame));
  write(4);
  ASSERT_EQ(net.accepted_write_count(), 3u);
  std::vector<uint8_t> firsts;
  for (const auto& w : net.accepted_writes()) firsts.push_back(w.data.at(0));
  EXPECT_EQ(firsts, (std::vector<uint8_t>{1, 3, 4}));
  ASSERT_EQ(net.accepted_writes(2).size(), 1u);
  EXPECT_EQ(net.accepted_writes(2).front().data.at(0), 4);
  EXPECT_TRUE(net.accepted_writes(3).empty());
  EXPECT_TRUE(net.accepted_writes(99).empty());
}

TEST(sim_network, guarded_commands_with_a_wrong_guard_or_complement_are_refused) {
  sim_network net;
  auto* commands = net.behaviour<command_registers>();
  ASSERT_NE(commands, nullptr);
  auto le = [](uint32_t v) {
    return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  namespace proto = tessaro::protocol;
  struct guard_case {
    uint16_t reg;
    std::vector<uint8_t> data;
    bool accepted;
  };
  const guard_case cases[] = {
      {proto::kRegReset, cat(le(proto::kResetGuard), {0, 0, 0, 0}), true},
      {proto::kRegReset, cat(le(proto::kSleepGuard), {0, 0, 0, 0}), false},  // another register's guard
      {proto::kRegSleep, cat(le(proto::kSleepGuard), {2, 1, 0, 0}), true},
      {proto::kRegSleep, {0x06, 0x0B}, false},                               // too short for a guard
      {proto::kRegMisc, cat(le(proto::kMiscGuard), {5, 0xFA}), true},
      {proto::kRegMisc, cat(le(proto::kMiscGuard), {5, 0xFB}), false},       // complement wrong
      {proto::kRegMisc, cat(le(proto::kMiscGuard ^ 1), {5, 0xFA}), false},
  };
  size_t accepted = 0, refused = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reg);
    uint8_t frame[tessaro::kFrameBufferSize];
    auto t = tessaro::request_template::write(c.reg, uint8_t(c.data.size()), 1);
    const size_t n = tessaro::build_request_frame(255, t, c.data.data(), false, frame);
    const auto out = net.handle(frame, n);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ((out[0].bytes[1] & 0x80) == 0, c.accepted);
    c.accepted ? ++accepted : ++refused;
  }
  EXPECT_EQ(commands->accepted(255).size(), accepted);
  EXPECT_EQ(commands->refused(), refused);
  EXPECT_EQ(commands->accepted(255)[1].code, 2);  // the sleep's power kind
}

// A device that stops answering (here at once after it was first asked) answers nothing
// (the other devices still do), the modem's routed list reports it lost, and the next pack
// announces a stream-log block carrying one beacon-lost event, which the library's decoder
// reads back. The event is announced once.
TEST(sim_network, a_device_that_falls_silent_is_reported_lost_once) {
  namespace proto = tessaro::protocol;
  sim_network net;
  identity beacon;
  beacon.type_code = 56;
  net.add_device(3, beacon);
  net.add_device(4, beacon);
  // The data bytes of a read's answer (empty when nothing answered).
  auto ask = [&](uint8_t address, uint16_t reg, size_t length) {
    uint8_t data[256] = {};
    uint8_t frame[tessaro::kFrameBufferSize];
    const auto r = tessaro::request_template::read(reg, uint8_t(length), 0);
    const auto out = net.handle(frame, tessaro::build_request_frame(address, r, data, false, frame));
    if (out.empty()) return std::vector<uint8_t>{};
    const auto& b = out.back().bytes;
    return std::vector<uint8_t>(b.begin() + 3, b.end() - 2);
  };
  constexpr uint16_t kListPage = 0x3100;  // 16 entries of 7 bytes behind the count
  constexpr uint16_t kPack = 0x4110;      // its status byte at 96; bit 6: a stream log waits
  ASSERT_EQ(ask(3, proto::kRegVersion, 32).size(), 32u);
  EXPECT_EQ(ask(proto::kAddressOnPort, kListPage, 114)[1 + 6] & 0x03, 0x01);
  EXPECT_EQ(ask(proto::kAddressOnPort, kPack, 100)[96] & 0x40, 0);

  // Silent from the first request on: before it, the modem knows nothing of it.
  net.go_silent(3, 0);
  EXPECT_FALSE(net.silent(3));
  EXPECT_EQ(ask(proto::kAddressOnPort, kPack, 100)[96] & 0x40, 0);
  EXPECT_TRUE(ask(3, proto::kRegVersion, 32).empty());
  EXPECT_EQ(ask(4, proto::kRegVersion, 32).size(), 32u);
  const auto list = ask(proto::kAddressOnPort, kListPage, 114);
  EXPECT_EQ(list[1 + 6] & 0x03, 0x03);      // device 3: initialised, lost
  EXPECT_EQ(list[1 + 7 + 6] & 0x03, 0x01);  // device 4: initialised

  EXPECT_EQ(ask(proto::kAddressOnPort, kPack, 100)[96] & 0x40, 0x40);
  const auto block = ask(proto::kAddressOnPort, proto::kRegStreamLog, 128);
  ASSERT_EQ(block.size(), 128u);
  stream_log log{};
  tessaro::decode_stream_log(tessaro::byte_view(block.data(), block.size()), &log);
  EXPECT_EQ(log.bytes4[0] & 1, 1);  // the last block
  ASSERT_EQ(log.entry_count, 1);
  EXPECT_EQ(log.entries[0].kind, '3');
  ASSERT_EQ(log.entries[0].length, 2);
  EXPECT_EQ(log.entries[0].payload[0], 3);
  EXPECT_EQ(log.entries[0].payload[1], 1);
  // Announced once: the next pack has nothing waiting.
  EXPECT_EQ(ask(proto::kAddressOnPort, kPack, 100)[96] & 0x40, 0);
}

// The count of requests a test asks for covers the whole run: it does not fall once the
// request log drops its oldest entries, so that a count taken at an edit and one taken
// minutes later tell how many requests went out between them.
TEST(sim_network, the_requests_asked_of_a_device_are_counted_over_the_whole_run) {
  sim_network net;
  uint8_t data[256] = {};
  uint8_t frame[tessaro::kFrameBufferSize];
  const auto ask = [&](uint8_t address, uint16_t reg, size_t times) {
    auto r = tessaro::request_template::read(reg, 4, 0);
    const size_t n = tessaro::build_request_frame(address, r, data, false, frame);
    for (size_t i = 0; i < times; ++i) net.handle(frame, n);
  };
  ask(3, 0x0301, 7);
  ask(255, 0x0801, sim_network::kKeptRequests);
  ask(3, 0x0301, 2);
  ask(3, 0x0302, 1);
  struct case_ {
    uint8_t address;
    std::optional<uint16_t> reg;
    size_t count;
  };
  const case_ cases[] = {
      {3, 0x0301, 9}, {3, 0x0302, 1}, {3, std::nullopt, 10}, {255, 0x0801, sim_network::kKeptRequests},
      {255, 0x0301, 0}, {4, std::nullopt, 0},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(std::to_string(c.address) + ":" + (c.reg ? std::to_string(*c.reg) : "any"));
    EXPECT_EQ(net.asked(c.address, c.reg), c.count);
  }
}

// A device restarts on a reset command it takes: the time since reset its state and its
// short telemetry report starts again at 0, as the program's reset check expects of a
// device that really restarted. A reset of all devices (the broadcast) restarts every
// device behind the modem; a refused reset, another device's reset or another command
// restarts nothing.
TEST(live_state, a_device_restarts_on_the_reset_it_takes) {
  namespace proto = tessaro::protocol;
  const auto le = [](uint32_t v) {
    return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24), 0, 0, 0, 0};
  };
  struct case_ {
    const char* name;
    uint8_t to;
    uint16_t reg;
    uint32_t guard;
    bool modem_restarts, three_restarts, four_restarts;
  };
  const case_ cases[] = {
      {"a reset of beacon 3", 3, proto::kRegReset, proto::kResetGuard, false, true, false},
      {"a reset of the unit on the port", proto::kAddressOnPort, proto::kRegReset, proto::kResetGuard, true, false,
       false},
      {"a reset of all devices", 0, proto::kRegReset, proto::kResetGuard, false, true, true},
      {"a reset with a wrong guard", 3, proto::kRegReset, proto::kSleepGuard, false, false, false},
      {"a sleep command", 3, proto::kRegSleep, proto::kSleepGuard, false, false, false},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.name);
    sim_network net;
    add_live_state(net);
    identity beacon;
    beacon.type_code = 56;
    net.add_device(3, beacon);
    net.add_device(4, beacon);
    uint8_t frame[tessaro::kFrameBufferSize];
    // The time since reset in a read's answer: the state's bytes 30..33 or the short
    // telemetry's 0..3; -1 when nothing answered.
    const auto uptime = [&](uint8_t address, uint16_t reg, size_t length, size_t at) -> int64_t {
      uint8_t data[256] = {};
      const auto r = tessaro::request_template::read(reg, uint8_t(length), 0);
      const auto out = net.handle(frame, tessaro::build_request_frame(address, r, data, false, frame));
      if (out.empty() || out.back().bytes.size() < 3 + at + 4 + 2) return -1;
      const auto& b = out.back().bytes;
      return int64_t(b[3 + at]) | int64_t(b[4 + at]) << 8 | int64_t(b[5 + at]) << 16 | int64_t(b[6 + at]) << 24;
    };
    for (uint8_t a : {uint8_t(proto::kAddressOnPort), uint8_t(3), uint8_t(4)})
      ASSERT_GE(uptime(a, proto::kRegState, 36, 30), sim_device::kUptimeAtStart) << int(a);
    std::vector<uint8_t> command = le(c.guard);
    const auto w = tessaro::request_template::write(c.reg, uint8_t(command.size()), 1);
    net.handle(frame, tessaro::build_request_frame(c.to, w, command.data(), false, frame));
    const auto restarted = [&](uint8_t a) {
      const int64_t state = uptime(a, proto::kRegState, 36, 30);
      const int64_t short_telemetry = uptime(a, 0x0003, 32, 0);
      EXPECT_EQ(state < 0, false) << int(a);
      EXPECT_EQ(state < int64_t(sim_device::kUptimeAtStart), short_telemetry < int64_t(sim_device::kUptimeAtStart))
          << int(a) << ": the state and the short telemetry disagree";
      return state >= 0 && state < 5;
    };
    EXPECT_EQ(restarted(proto::kAddressOnPort), c.modem_restarts);
    EXPECT_EQ(restarted(3), c.three_restarts);
    EXPECT_EQ(restarted(4), c.four_restarts);
  }
}
