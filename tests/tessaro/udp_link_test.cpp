// A UDP port item against the simulated network modem on loopback: resends, the down
// link with its probes and socket reopen, refusals, stray datagrams and the idle thread.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/sim_port.h"
#include "support/temp_folder.h"
#include "tessaro.h"
#include "tessaro/ports/udp_port_item.h"
#include "tessaro/transport/traffic_log.h"
#include "tessaro/transport/transaction.h"
#include "tools/devsim/udp_link.h"
#include "wire/registers.h"

using namespace tessaro;
using namespace std::chrono_literals;
using testsupport::library_test;

namespace {

constexpr uint16_t kBlockReg = 0x0102;
const std::vector<uint8_t> kBlock = [] {
  std::vector<uint8_t> v(48);
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(0x30 + i);
  return v;
}();
const request_template kBlockRead = request_template::read(kBlockReg, 48, 0);

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double ms_between(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

bool block_arrived() {
  const auto& a = request_buffers::instance().answer;
  return std::equal(kBlock.begin(), kBlock.end(), a.begin());
}

}  // namespace

class udp_link_test : public library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    write_err_traffic_stop();
    std::filesystem::remove(traffic_log::file_path());
    write_err_traffic_start();
    net.modem().set_register(kBlockReg, kBlock);
    std::string error;
    ASSERT_TRUE(link.start(0, &error)) << error;
  }
  void TearDown() override {
    write_err_traffic_stop();
    library_test::TearDown();
  }

  tudp_port_item* open(devsim::udp_link& l, uint16_t timeout_ms) {
    EXPECT_EQ(robot_port_open_udp("127.0.0.1", l.port(), timeout_ms), 1);
    return current_udp_port();
  }

  // The library's UDP lines of the traffic log, without their time stamps.
  std::vector<std::string> udp_lines() {
    traffic_log::instance().flush();
    std::vector<std::string> out;
    std::istringstream in(testsupport::read_file(traffic_log::file_path()));
    std::string line;
    while (std::getline(in, line)) {
      size_t at = line.find(": ");
      if (at == std::string::npos) continue;
      std::string text = line.substr(at + 2);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (text.rfind("UDP ", 0) == 0) out.push_back(text);
    }
    return out;
  }
  bool logged(const std::string& text) {
    auto lines = udp_lines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }

  devsim::sim_network net;
  devsim::udp_link link{net};
};

TEST_F(udp_link_test, opening_takes_over_the_main_port_and_requests_are_answered) {
  testsupport::sim_port serial;
  auto* serial_item = serial.open_in_registry();
  devsim::identity id;
  id.type_code = 23;
  net.add_device(3, id);

  auto* item = open(link, 500);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(port_registry().main_port, item);
  EXPECT_EQ(serial_item->is_open, 0);  // the previous main port is closed
  EXPECT_EQ(item->host, "127.0.0.1");
  EXPECT_TRUE(logged("UDP port open: 127.0.0.1:" + std::to_string(link.port()) + "; ok=1"));

  EXPECT_EQ(device_transaction(255, kBlockRead).ok, 1);
  EXPECT_TRUE(block_arrived());
  // A relayed request gets the device's frame alone, never the modem's confirmation.
  transaction_outcome relayed = device_transaction(3, request_template::read(protocol::kRegVersion, 32, 1));
  EXPECT_EQ(relayed.ok, 1) << relayed.code << "/" << relayed.detail;
  EXPECT_EQ(request_buffers::instance().answer[5], 23);

  auto arrivals = link.arrivals();
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[0].index, 1u);
  EXPECT_EQ(arrivals[1].index, 2u);
  EXPECT_EQ(arrivals[0].frame.size(), 8u);

  // The same host in another case and the same port is the same item.
  EXPECT_EQ(port_registry().find_or_add_udp_port("127.0.0.1", link.port()), item);
  EXPECT_NE(port_registry().find_or_add_udp_port("modem.example", link.port()), item);
}

TEST_F(udp_link_test, a_failed_open_leaves_the_main_port_alone) {
  auto* item = open(link, 500);
  // Connecting to the broadcast address is refused without resolving anything.
  EXPECT_EQ(robot_port_open_udp("255.255.255.255", 9, 500), 0);
  EXPECT_EQ(robot_port_open_udp(nullptr, 9, 500), 0);
  EXPECT_EQ(port_registry().main_port, item);
  EXPECT_EQ(item->is_open, 1);
  EXPECT_TRUE(logged("UDP port open: 255.255.255.255:9; ok=0"));
  EXPECT_EQ(device_transaction(255, kBlockRead).ok, 1);
}

TEST_F(udp_link_test, only_requests_to_the_modem_are_resent_with_the_same_index) {
  struct resend_case {
    uint8_t address;
    size_t sends;
  };
  for (const auto& c : {resend_case{255, 4}, resend_case{5, 1}}) {
    SCOPED_TRACE(int(c.address));
    // Each case on a link of its own: the silent window takes the link down.
    devsim::sim_network quiet;
    quiet.inject(devsim::fault::silence, 10);
    devsim::udp_link l(quiet);
    ASSERT_TRUE(l.start());
    open(l, 300);  // window 0.4 s: room for three resends

    auto t0 = std::chrono::steady_clock::now();
    transaction_outcome out = device_transaction(c.address, kBlockRead);
    EXPECT_GE(ms_since(t0), 390.0);
    EXPECT_EQ(out.code, kTxPort);
    EXPECT_EQ(out.detail, kExNoAnswer);
    std::this_thread::sleep_for(100ms);  // nothing more comes after the window

    auto arrivals = l.arrivals();
    ASSERT_EQ(arrivals.size(), c.sends);
    for (size_t i = 1; i < arrivals.size(); ++i) {
      EXPECT_EQ(arrivals[i].index, arrivals[0].index);
      const double at = ms_between(arrivals[0].at, arrivals[i].at);
      // Arrival times carry the scheduling delays of a loaded machine on both ends.
      EXPECT_GE(at, 80.0 * double(i) - 25.0) << "resend " << i;
      EXPECT_LE(at, 80.0 * double(i) + 120.0) << "resend " << i;
    }
    if (c.sends == 4) {
      const std::string idx = " idx=" + std::to_string(arrivals[0].index);
      for (int r = 1; r <= 3; ++r) EXPECT_TRUE(logged("UDP rq retry " + std::to_string(r) + idx));
    }
  }
}

TEST_F(udp_link_test, a_silent_link_refuses_requests_probes_and_reopens_its_socket) {
  auto* item = open(link, 50);  // window 0.15 s
  item->timing.probe_interval = 200ms;
  auto& st = transport_state::instance();
  net.inject(devsim::fault::silence, 100);

  transaction_outcome out = device_transaction(255, kBlockRead);
  EXPECT_EQ(out.detail, kExNoAnswer);
  EXPECT_TRUE(logged("UDP link down: no datagrams for the whole window; requests are refused, "
                     "probe every 200 ms"));
  const auto down_at = std::chrono::steady_clock::now();
  // On a loaded machine the simulator's receive thread may not have taken the datagrams
  // in yet; reading back() of an empty list crashed this test once.
  for (int i = 0; i < 200 && link.arrivals().empty(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_FALSE(link.arrivals().empty());
  const size_t sent = link.arrivals().size();
  const int32_t total = st.rq_total;
  const size_t lines = udp_lines().size();

  // Within the probe interval: refused, neither sent nor counted nor logged.
  out = device_transaction(255, kBlockRead);
  EXPECT_EQ(out.code, kTxPort);
  EXPECT_EQ(out.detail, kExWriteFailed);
  EXPECT_EQ(robot_port_udp_link_down_refused(), 1);
  EXPECT_EQ(st.rq_total, total);
  EXPECT_EQ(link.arrivals().size(), sent);
  EXPECT_EQ(udp_lines().size(), lines);
  EXPECT_LT(ms_since(down_at), 200.0) << "the machine was too slow to test the refusal";

  // From then on one request per interval goes out as a probe with a short window;
  // the fifth silent probe reopens the socket (a new local port).
  const uint16_t first_port = link.arrivals().back().from_port;
  for (int probe = 1; probe <= 6; ++probe) {
    SCOPED_TRACE(probe);
    std::this_thread::sleep_for(item->next_probe - udp_clock::now() + 5ms);
    auto t0 = std::chrono::steady_clock::now();
    out = device_transaction(255, kBlockRead);
    EXPECT_LT(ms_since(t0), 80.0);  // 30 ms window: no resend either
    EXPECT_EQ(out.detail, kExNoAnswer);
    EXPECT_EQ(robot_port_udp_link_down_refused(), 0);
    auto arrivals = link.arrivals();
    ASSERT_EQ(arrivals.size(), sent + size_t(probe));
    EXPECT_EQ(arrivals.back().from_port == first_port, probe <= 5);
    EXPECT_EQ(logged("UDP socket reopen after 5 silent probes; ok=1"), probe >= 5);
  }
  EXPECT_EQ(st.rq_total, total + 6);

  // An answered probe brings the link back, and its answer counts.
  net.clear_faults();
  std::this_thread::sleep_for(item->next_probe - udp_clock::now() + 5ms);
  out = device_transaction(255, kBlockRead);
  EXPECT_EQ(out.ok, 1);
  EXPECT_TRUE(block_arrived());
  EXPECT_TRUE(logged("UDP link restored: probe answered"));
  EXPECT_EQ(item->link_down, 0);
  EXPECT_EQ(device_transaction(255, kBlockRead).ok, 1);
}

TEST_F(udp_link_test, any_datagram_brings_a_down_link_back) {
  auto* item = open(link, 50);
  item->timing.probe_interval = 10s;  // no probe is due during the test
  net.inject(devsim::fault::silence, 10);
  device_transaction(255, kBlockRead);
  ASSERT_EQ(item->link_down, 1);
  net.clear_faults();
  ASSERT_EQ(device_transaction(255, kBlockRead).detail, kExWriteFailed);

  link.send_raw({0x01, 0x02, 0x03});  // not even an envelope
  for (int i = 0; i < 100 && item->read_thread().datagram_count == item->link_down_count; ++i)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(device_transaction(255, kBlockRead).ok, 1);
  EXPECT_TRUE(logged("UDP link restored: datagram received"));
}

TEST_F(udp_link_test, the_link_comes_back_with_the_modem) {
  auto* item = open(link, 50);
  item->timing.probe_interval = 100ms;
  ASSERT_EQ(device_transaction(255, kBlockRead).ok, 1);
  const uint16_t port = link.port();
  link.stop();  // nobody listens: the system reports each send as refused
  EXPECT_EQ(device_transaction(255, kBlockRead).detail, kExNoAnswer);
  EXPECT_EQ(item->link_down, 1);  // a refusal report is not a datagram
  std::this_thread::sleep_for(item->next_probe - udp_clock::now() + 5ms);
  EXPECT_EQ(device_transaction(255, kBlockRead).detail, kExNoAnswer);

  std::string error;
  ASSERT_TRUE(link.start(port, &error)) << error;
  std::this_thread::sleep_for(item->next_probe - udp_clock::now() + 5ms);
  EXPECT_EQ(device_transaction(255, kBlockRead).ok, 1);
  EXPECT_EQ(item->link_down, 0);
}

TEST_F(udp_link_test, a_refusal_stops_the_resends_and_shortens_the_wait) {
  struct refusal_case {
    uint32_t answer_after_ms;  // 0: no proper answer follows
    uint8_t ok;
    double min_ms, max_ms;
  };
  const refusal_case cases[] = {
      {0, 0, 450, 1000},  // waits the grace time, not the 2.1 s window
      {200, 1, 180, 450},
  };
  auto* item = open(link, 2000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer_after_ms);
    const size_t before = link.arrivals().size();
    net.inject(devsim::fault::refused_answer, 1, c.answer_after_ms);
    auto t0 = std::chrono::steady_clock::now();
    transaction_outcome out = device_transaction(255, kBlockRead);
    const double elapsed = ms_since(t0);
    EXPECT_EQ(out.ok, c.ok) << out.code << "/" << out.detail;
    EXPECT_GE(elapsed, c.min_ms);
    EXPECT_LE(elapsed, c.max_ms);
    EXPECT_EQ(link.arrivals().size(), before + 1);  // no resend after the refusal
    EXPECT_EQ(item->link_down, 0);
  }
  EXPECT_TRUE(block_arrived());
}

TEST_F(udp_link_test, stray_datagrams_are_never_taken_for_the_answer) {
  struct stray_case {
    devsim::fault f;
    uint32_t param;
    uint8_t ok;
    uint32_t counted;  // datagrams the item's socket receives
  };
  const stray_case cases[] = {
      {devsim::fault::stale_index, 0, 1, 2},
      {devsim::fault::foreign_burst, 20, 1, 1},  // other senders never reach the socket
      {devsim::fault::oversize, 300, 0, 1},      // ends the wait without an answer
      {devsim::fault::oversize, 4000, 0, 1},
  };
  auto* item = open(link, 2000);
  for (const auto& c : cases) {
    SCOPED_TRACE(devsim::fault_name(c.f));
    request_buffers::instance().answer.fill(0);
    const uint32_t count = item->read_thread().datagram_count;
    net.inject(c.f, 1, c.param);
    auto t0 = std::chrono::steady_clock::now();
    transaction_outcome out = device_transaction(255, kBlockRead);
    EXPECT_LT(ms_since(t0), 500.0);
    EXPECT_EQ(out.ok, c.ok) << out.code << "/" << out.detail;
    if (c.ok) EXPECT_TRUE(block_arrived());
    else EXPECT_EQ(out.detail, kExNoAnswer);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(item->read_thread().datagram_count - count, c.counted);
    // The link stays up and the next request is clean.
    EXPECT_EQ(device_transaction(255, kBlockRead).ok, 1);
    EXPECT_TRUE(block_arrived());
  }
}

TEST_F(udp_link_test, a_read_outside_the_exchange_never_takes_its_answer) {
  auto* item = open(link, 500);
  net.inject(devsim::fault::late_answer, 1, 100);
  double other_ms = 0;
  uint8_t other_result = 1;
  size_t other_count = 1;
  // A stream channel on the link reads while the request waits for its answer.
  std::thread other([&] {
    std::this_thread::sleep_for(30ms);
    uint8_t buf[256];
    auto t0 = std::chrono::steady_clock::now();
    other_result = item->read(buf, sizeof(buf), other_count);
    other_ms = ms_since(t0);
  });
  transaction_outcome out = device_transaction(255, kBlockRead);
  other.join();
  EXPECT_EQ(out.ok, 1) << out.code << "/" << out.detail;
  EXPECT_TRUE(block_arrived());
  EXPECT_EQ(other_result, 0);
  EXPECT_EQ(other_count, 0u);
  EXPECT_LT(other_ms, 300.0);  // not a wait for an answer of its own
}

TEST_F(udp_link_test, the_profile_selects_the_answer_margin) {
  auto* item = open(link, 500);
  struct margin_case {
    uint8_t profile;
    int window_ms;
  };
  const margin_case cases[] = {{0, 600}, {1, 800}, {2, 1500}, {3, 1500}, {4, 1500}};
  for (const auto& c : cases) {
    EXPECT_FALSE(item->apply_timeout_profile(c.profile));
    EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(item->answer_window()).count(), c.window_ms)
        << int(c.profile);
  }
  EXPECT_EQ(com_timeouts_fwupd(1), 0);  // selected, but there is nothing to apply
  EXPECT_EQ(item->timeout_profile, kProfileFirmwareLong);
  EXPECT_EQ(com_timeouts_std(), 0);
  EXPECT_EQ(item->timeout_profile, kProfileStandard);

  // A silent request to another address (no resends) waits the whole window.
  robot_port_open_udp("127.0.0.1", link.port(), 100);
  auto t0 = std::chrono::steady_clock::now();
  device_transaction(7, kBlockRead);
  const double elapsed = ms_since(t0);
  EXPECT_GE(elapsed, 195.0);
  EXPECT_LT(elapsed, 500.0);
}

TEST_F(udp_link_test, an_idle_receive_thread_uses_no_cpu) {
  auto* item = open(link, 500);
  item->timing.fast_period = 200ms;
  ASSERT_EQ(device_transaction(255, kBlockRead).ok, 1);
  std::this_thread::sleep_for(400ms);  // past the watch period after the send

  clockid_t cpu;
  ASSERT_EQ(pthread_getcpuclockid(item->read_thread().native_handle(), &cpu), 0);
  auto cpu_ms = [&] {
    timespec ts{};
    clock_gettime(cpu, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
  };
  const double before = cpu_ms();
  std::this_thread::sleep_for(2s);
  // A thread that polled in a loop would burn a good part of the two seconds.
  EXPECT_LT(cpu_ms() - before, 5.0);
  EXPECT_EQ(device_transaction(255, kBlockRead).ok, 1);  // and it still wakes for a send
}

// A network modem's silence is timed from the first of its own requests that went out and
// got nothing back; requests the down link refuses without sending neither start nor end
// the count, a silent device behind the modem never starts it, and the answered probe ends it.
TEST_F(udp_link_test, the_modem_is_timed_while_it_leaves_its_own_requests_unanswered) {
  auto* item = open(link, 50);
  item->timing.probe_interval = 150ms;
  ASSERT_EQ(device_transaction(255, kBlockRead).ok, 1);
  EXPECT_EQ(robot_port_unanswered_ms(), 0u);

  // Nobody at address 9: the link goes down for it, and the modem's requests are refused
  // until the next probe, none of which is the modem's silence.
  EXPECT_EQ(device_transaction(9, kBlockRead).detail, kExNoAnswer);
  ASSERT_EQ(item->link_down, 1);
  EXPECT_EQ(device_transaction(255, kBlockRead).detail, kExWriteFailed);
  EXPECT_EQ(robot_port_unanswered_ms(), 0u);
  std::this_thread::sleep_for(item->next_probe - udp_clock::now() + 5ms);
  ASSERT_EQ(device_transaction(255, kBlockRead).ok, 1);

  net.inject(devsim::fault::silence, 100);
  const auto first_sent = std::chrono::steady_clock::now();
  EXPECT_EQ(device_transaction(255, kBlockRead).detail, kExNoAnswer);
  ASSERT_EQ(item->link_down, 1);
  EXPECT_EQ(device_transaction(255, kBlockRead).detail, kExWriteFailed);
  std::this_thread::sleep_for(item->next_probe - udp_clock::now() + 5ms);
  EXPECT_EQ(device_transaction(255, kBlockRead).detail, kExNoAnswer);  // a silent probe
  const uint32_t silent = robot_port_unanswered_ms();
  EXPECT_GE(silent, 150u);
  EXPECT_LE(double(silent), ms_since(first_sent) + 1.0);

  net.clear_faults();
  std::this_thread::sleep_for(item->next_probe - udp_clock::now() + 5ms);
  EXPECT_EQ(device_transaction(255, kBlockRead).ok, 1);
  EXPECT_EQ(robot_port_unanswered_ms(), 0u);
}
