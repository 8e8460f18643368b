// The UDP position server: its request decoder as a table, and the server on loopback.
#include "live/outputs/udp_position_server.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "live/outputs/udp_packets.h"
#include "base/util/udp_socket.h"
#include "wire/bytes.h"
#include "wire/crc16.h"

namespace {

using namespace vz;
using namespace std::chrono_literals;
using tessaro::byte_view;

// Answers the server's questions from two maps; an address that is not in them gives nullopt. The
// lookup and the copy into the result both happen under the lock, so the caller gets a value that
// no later change to the map can touch.
struct fake_sources : udp_server_sources {
  std::mutex mutex;
  std::map<int, device_position> positions;
  std::map<int, imu_sample> imu;
  std::optional<device_position> position_of(int a) override {
    std::lock_guard l(mutex);
    auto it = positions.find(a);
    return it == positions.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<imu_sample> last_imu_of(int a) override {
    std::lock_guard l(mutex);
    auto it = imu.find(a);
    return it == imu.end() ? std::nullopt : std::optional(it->second);
  }
  // Both clocks stand still so that stamps can be compared exactly: 1234 shows up in the 4-byte
  // stamps and the other in the 8-byte real-time stamps.
  uint32_t uptime_ms() override { return 1234; }
  int64_t realtime_ms() override { return 1'700'000'000'123; }
};

// Writes a single byte and counts its calls, so an answer of size 1 proves that a request reached
// the file transfer, and the count shows that refused ones did not.
struct fake_files : udp_file_transfer {
  int calls = 0;
  size_t handle(std::span<const uint8_t>, std::span<uint8_t> answer) override {
    ++calls;
    answer[0] = 0x4A;
    return 1;
  }
};

// The test point lives in the fixture and keeps its place from one request to the next, which is
// what makes it move. GoogleTest builds a new fixture for each test, so it starts afresh every
// time.
struct UdpServerRequest : ::testing::Test {
  fake_sources sources;
  test_point point;
  std::array<uint8_t, kUdpAnswerMax> answer{};
  // Calls the request handler directly, without a socket. A returned length of 0 means no answer
  // and comes back as an empty vector; leaving files null stands for a server without file
  // transfer.
  std::vector<uint8_t> ask(std::vector<uint8_t> request, udp_file_transfer* files = nullptr) {
    const size_t n = udp_server_handle_request(request, answer, sources, point, files);
    return {answer.begin(), answer.begin() + long(n)};
  }
};

// Address 0 asks for the test point instead of a device, so no position has to be put into the
// sources. The first answer shows the starting place, and the steps show from the second on.
TEST_F(UdpServerRequest, TestPointMovesTenAndThirtyMillimetresPerRequest) {
  const std::vector<uint8_t> req = {0x00, 0x47, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10};
  const int xs[] = {0, 10, 20}, ys[] = {0, 30, 60};
  for (int i = 0; i < 3; ++i) {
    const auto a = ask(req);
    ASSERT_EQ(a.size(), 23u);
    const byte_view v(a.data(), a.size());
    EXPECT_EQ(v.u16(2), kCodeRovikCm) << "the test point has flags 0: centimetres";
    EXPECT_EQ(v.u32(5), 1234u) << "uptime stamp";
    // The answer is in centimetres, so it is multiplied by 10 to compare with millimetres: the
    // third y is 6 cm, or 60 mm.
    EXPECT_EQ(v.i16(9) * 10, xs[i]);
    EXPECT_EQ(v.i16(11) * 10, ys[i]);
    EXPECT_EQ(tessaro::crc16(a.data(), a.size()), 0);
  }
  // Request i, counted from 0, gives x = 10 * i mm. The loops use up requests 0 to 999, and the
  // next one would stand at 10000 mm, where x wraps to 0.
  for (int i = 3; i < 1000; ++i) ask(req);
  EXPECT_EQ(byte_view(ask(req).data(), 23).i16(9), 0) << "x is back to 0 after 1000 requests";
}

// For 0x0001 and 0x0011 byte 7 must equal the data length of the answer, 16 or 22; for 0x0081 it
// may be anything. At least 8 bytes are needed and bytes beyond them are ignored. A refused
// request gets silence, not an error packet.
TEST_F(UdpServerRequest, ByteSevenAndFormRules) {
  sources.positions[5] = device_position{1.5f, 2.0f, 0.25f, kPosMillimetres, 45.0f, 0, 0, 0, 0};
  struct {
    const char* name;
    std::vector<uint8_t> request;
    uint16_t answer_code;  // 0: no answer
  } cases[] = {
      {"0x0001 with 16", {5, 0x47, 0x01, 0, 0, 0, 0, 16}, kCodeRovikCm},
      {"0x0001 with 17", {5, 0x47, 0x01, 0, 0, 0, 0, 17}, 0},
      {"0x0011 with 22", {5, 0x47, 0x11, 0, 0, 0, 0, 22}, kCodeRovikMm},
      {"0x0011 with 16", {5, 0x47, 0x11, 0, 0, 0, 0, 16}, 0},
      {"0x0081 with any length", {5, 0x47, 0x81, 0, 0, 0, 0, 0}, kCodeRovikRealtime},
      {"byte 4 not examined", {5, 0x47, 0x81, 0, 0x99, 0, 0, 0}, kCodeRovikRealtime},
      {"byte 5 not 0", {5, 0x47, 0x81, 0, 0, 1, 0, 0}, 0},
      {"byte 6 not 0", {5, 0x47, 0x81, 0, 0, 0, 1, 0}, 0},
      {"other type", {5, 0x48, 0x81, 0, 0, 0, 0, 0}, 0},
      {"unknown code", {5, 0x47, 0x02, 0, 0, 0, 0, 9}, 0},
      {"seven bytes", {5, 0x47, 0x81, 0, 0, 0, 0}, 0},
      {"longer datagram", {5, 0x47, 0x81, 0, 0, 0, 0, 0, 1, 2, 3}, kCodeRovikRealtime},
      {"no position of the address", {9, 0x47, 0x11, 0, 0, 0, 0, 22}, 0},
      {"no position, real-time", {9, 0x47, 0x81, 0, 0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = ask(c.request);
    if (c.answer_code == 0) {
      EXPECT_TRUE(a.empty());
      continue;
    }
    ASSERT_GE(a.size(), 7u);
    EXPECT_EQ(tessaro::load_le<uint16_t>(&a[2]), c.answer_code);
  }
  // The position is held in metres and degrees: 1.5 m goes out as 1500 and 45.0 degrees as 450.
  // The 8-byte stamp moves the coordinates to byte 13 and the angle to byte 27.
  const auto rt = ask({5, 0x47, 0x81, 0, 0, 0, 0, 0});
  const byte_view v(rt.data(), rt.size());
  EXPECT_EQ(v.u64(5), 1'700'000'000'123ull);
  EXPECT_EQ(v.i32(13), 1500);
  EXPECT_EQ(v.i32(17), 2000);
  EXPECT_EQ(v.i32(21), 250);
  EXPECT_EQ(v.u16(27), 450);
}

// The answer has the width the client asked for, whatever width the position came in.
TEST_F(UdpServerRequest, ThePositionComesInTheUnitAsked) {
  // The same place is held once with and once without the millimetre flag, and both must give the
  // same answers. The request code alone selects the width: 23 bytes with 150 for x, or 29 bytes
  // with 1500.
  for (position_flags held : {position_flags(0), kPosMillimetres}) {
    SCOPED_TRACE(held);
    sources.positions[5] = device_position{1.5f, -2.0f, 0.25f, held, 45.0f, 0, 0, 0, 0};
    const auto cm = ask({5, 0x47, 0x01, 0, 0, 0, 0, 16});
    ASSERT_EQ(cm.size(), 23u);
    const byte_view c(cm.data(), cm.size());
    EXPECT_EQ(c.u16(2), kCodeRovikCm);
    EXPECT_EQ(c.i16(9), 150);
    EXPECT_EQ(c.i16(11), -200);
    EXPECT_EQ(c.i16(13), 25);
    const auto mm = ask({5, 0x47, 0x11, 0, 0, 0, 0, 22});
    ASSERT_EQ(mm.size(), 29u);
    const byte_view m(mm.data(), mm.size());
    EXPECT_EQ(m.u16(2), kCodeRovikMm);
    EXPECT_EQ(m.i32(9), 1500);
    EXPECT_EQ(m.i32(13), -2000);
    EXPECT_EQ(m.i32(17), 250);
  }
  const auto test_point_mm = ask({0, 0x47, 0x11, 0, 0, 0, 0, 22});
  ASSERT_EQ(test_point_mm.size(), 29u);
  EXPECT_EQ(byte_view(test_point_mm.data(), 29).u16(2), kCodeRovikMm);
}

// One record is held per address, and its raw field says which kind it is. A request for the other
// kind gets no answer, even though a record of that address exists.
TEST_F(UdpServerRequest, ImuAnswerNeedsTheAskedKind) {
  imu_sample fusion;
  fusion.address = 7;
  fusion.raw = 0;
  fusion.pos_x = 99;
  sources.imu[7] = fusion;
  EXPECT_TRUE(ask({7, 0x47, 0x03, 0, 0, 0, 0, 32}).empty()) << "raw asked, fusion held";
  EXPECT_TRUE(ask({7, 0x47, 0x83, 0, 0, 0, 0, 0}).empty());
  EXPECT_TRUE(ask({7, 0x47, 0x05, 0, 0, 0, 0, 41}).empty()) << "byte 7 must be 42";
  EXPECT_TRUE(ask({8, 0x47, 0x05, 0, 0, 0, 0, 42}).empty()) << "no device record";
  const auto a = ask({7, 0x47, 0x05, 0, 0, 0, 0, 42});
  // 42 data bytes plus 7 of frame make 49. The real-time form below has a stamp 4 bytes longer,
  // which makes 53, and it is answered although its byte 7 is 0.
  ASSERT_EQ(a.size(), 49u);
  EXPECT_EQ(byte_view(a.data(), a.size()).i32(5), 99);
  EXPECT_EQ(ask({7, 0x47, 0x85, 0, 0, 0, 0, 0}).size(), 53u);
}

// The request has type 0x4A and code 0x0281, low byte first, with 'Y' and ':' at bytes 14 and 15.
// The handler is reached once in the three attempts: without one plugged in, or with 15 bytes, the
// request is dropped before it.
TEST_F(UdpServerRequest, FileTransferFormOnlyWhenPluggedInAndWhole) {
  std::vector<uint8_t> req(16, 0);
  req[1] = 0x4A, req[2] = 0x81, req[3] = 0x02, req[14] = 'Y', req[15] = ':';
  EXPECT_TRUE(ask(req).empty()) << "off unless enabled";
  fake_files files;
  EXPECT_EQ(ask(req, &files).size(), 1u);
  req.resize(15);
  EXPECT_TRUE(ask(req, &files).empty()) << "needs 16 bytes";
  EXPECT_EQ(files.calls, 1);
}

// Follows one server slot through its states: -1 while no port is open, 0 after a start with port
// 0, and the port number once it listens.
TEST(UdpPositionServer, AnswersOnLoopbackAndReportsItsPort) {
  fake_sources sources;
  udp_position_server servers(sources);
  EXPECT_EQ(servers.udp_server_port_state(), -1);
  EXPECT_EQ(udp_server_status_text(-1), "UDP port not opened");
  servers.udp_server_start(0, "127.0.0.1", 0, nullptr);
  EXPECT_EQ(servers.udp_server_port_state(), 0);
  EXPECT_EQ(udp_server_status_text(0), "");

  // A port that another socket holds: no listening until it is free.
  udp_socket holder;
  // Binding to port 0 lets the system pick a free port. The holder keeps that port, so the
  // server's own bind has to fail at first.
  ASSERT_TRUE(holder.bind("127.0.0.1", 0));
  const uint16_t port = holder.local_port();
  servers.udp_server_start(0, "127.0.0.1", port, nullptr);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(servers.udp_server_port_state(), -1);
  // Destroying the socket gives its port back in the middle of the test. The placement new then
  // puts a live object in the same storage, because the destructor runs on it again at the end of
  // the scope.
  holder.~udp_socket();
  new (&holder) udp_socket();
  // No second start is made: the server has to retry the bind by itself, and gets up to 300 * 10
  // ms for it.
  for (int i = 0; i < 300 && servers.udp_server_port_state() != port; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(servers.udp_server_port_state(), port);
  EXPECT_EQ(udp_server_status_text(port), "UDP port: " + std::to_string(port));

  udp_socket client;
  ASSERT_TRUE(client.set_destination("127.0.0.1", port));
  const uint8_t req[8] = {0, 0x47, 0x01, 0, 0, 0, 0, 16};
  std::array<uint8_t, 2048> buf{};
  // Two requests over the socket show that the server keeps its test point between datagrams: y is
  // 0 and then 3 cm.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(client.send(req, sizeof req));
    const long n = client.receive(buf.data(), buf.size(), 2000, nullptr);
    ASSERT_EQ(n, 23);
    EXPECT_EQ(byte_view(buf.data(), 23).i16(11), i * 3);
  }
  // Byte 7 is 17 instead of 16. The refusal can only be seen as a receive that runs out its 300
  // ms.
  const uint8_t bad[8] = {0, 0x47, 0x01, 0, 0, 0, 0, 17};
  ASSERT_TRUE(client.send(bad, sizeof bad));
  EXPECT_LT(client.receive(buf.data(), buf.size(), 300, nullptr), 0);
  servers.stop_all();
  EXPECT_EQ(servers.udp_server_port_state(), -1);
}

}  // namespace
