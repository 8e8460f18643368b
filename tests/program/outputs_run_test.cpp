// The data outputs of the running program against devsim's stream and real consumers on
// loopback: the UDP position server asked as a client asks it, and what an HTTP receiver,
// an MQTT subscriber and a UDP listener get with every kind of data ticked.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <map>
#include <memory>
#include <thread>
#include <nlohmann/json.hpp>
#include <set>

#include "base/util/udp_socket.h"
#include "program/program_process.h"
#include "support/devsim_process.h"
#include "support/http_sink.h"
#include "support/mqtt_broker.h"
#include "support/temp_folder.h"
#include "wire/bytes.h"
#include "wire/crc16.h"

namespace {

using program_test::program_process;
using tessaro::byte_view;
using clock_type = std::chrono::steady_clock;

// A modem, a beacon (3) and a mobile beacon (7), streaming every kind it has.
const QStringList kStreamingNetwork = {"--type",   "48",          "--fw",     "9.20.0", "--device", "3:56:9.20.0",
                                       "--device", "7:43:9.20.0", "--stream", "all"};

uint16_t free_udp_port() {
  vz::udp_socket s;
  return s.bind("127.0.0.1", 0) ? s.local_port() : 0;
}

void write_settings(const testsupport::temp_folder& home, const std::string& lines) {
  FILE* f = std::fopen(home.file("global_params.ini").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(lines.c_str(), f);
  std::fclose(f);
}

// One request to the position server: its answer, or nothing within the wait.
std::optional<std::vector<uint8_t>> ask(vz::udp_socket& client, std::vector<uint8_t> request, int wait_ms) {
  if (!client.send(request.data(), request.size())) return std::nullopt;
  std::array<uint8_t, 2048> buffer{};
  const long n = client.receive(buffer.data(), buffer.size(), wait_ms, nullptr);
  if (n <= 0) return std::nullopt;
  return std::vector<uint8_t>(buffer.begin(), buffer.begin() + n);
}

// devsim's mobile beacon walks a 2 m circle around (4 m, 3 m) at a height of 1.5 m.
double off_circle_mm(double x_mm, double y_mm) { return std::abs(std::hypot(x_mm - 4000, y_mm - 3000) - 2000); }

// A client asks the program's position server while devsim streams: the mobile beacon's
// streamed position comes back in the unit asked for (centimetres or millimetres), an
// address no device streams gets no answer at all.
TEST(program_outputs, the_position_server_answers_the_streamed_positions_and_nothing_else) {
  testsupport::devsim_process sim(kStreamingNetwork);
  ASSERT_TRUE(sim.serving());
  testsupport::temp_folder home;
  const uint16_t port = free_udp_port();
  ASSERT_NE(port, 0);
  write_settings(home, "udp_server_enable= 1\r\nudp_server_a= " + std::to_string(port) + "\r\n");
  program_process run(home.path(), "VODUDODUZ_TEST_QUIT_MS=14000 VODUDODUZ_TEST_STREAM_MS=1500",
                      "'" + sim.pty() + "'");
  vz::udp_socket client;
  ASSERT_TRUE(client.set_destination("127.0.0.1", port));

  // The server listens once the program is up: the test point answers first.
  const auto deadline = clock_type::now() + std::chrono::seconds(10);
  while (clock_type::now() < deadline && !ask(client, {0, 0x47, 0x01, 0, 0, 0, 0, 16}, 200)) {
  }
  ASSERT_TRUE(ask(client, {0, 0x47, 0x01, 0, 0, 0, 0, 16}, 500)) << "the server never answered";

  // The mobile beacon's position, once the stream has brought one.
  std::optional<std::vector<uint8_t>> mm;
  while (clock_type::now() < deadline) {
    mm = ask(client, {7, 0x47, 0x11, 0, 0, 0, 0, 22}, 200);
    if (mm) break;
  }
  ASSERT_TRUE(mm) << "no answer for the streaming mobile beacon";
  // 22 bytes of payload, 29 when the position carries a velocity.
  ASSERT_TRUE(mm->size() == 29u || mm->size() == 36u) << mm->size();
  const byte_view m(mm->data(), mm->size());
  EXPECT_EQ(size_t(m.u8(4)) + 7, mm->size());
  EXPECT_EQ(tessaro::crc16(mm->data(), mm->size()), 0);
  EXPECT_EQ(m.u8(0), 7);
  EXPECT_EQ(m.u16(2), 0x0011) << "millimetres asked, millimetres answered";
  EXPECT_LE(off_circle_mm(m.i32(9), m.i32(13)), 20.0) << m.i32(9) << ", " << m.i32(13);
  EXPECT_EQ(m.i32(17), 1500);

  const auto cm = ask(client, {7, 0x47, 0x01, 0, 0, 0, 0, 16}, 500);
  ASSERT_TRUE(cm);
  ASSERT_TRUE(cm->size() == 23u || cm->size() == 30u) << cm->size();
  const byte_view c(cm->data(), cm->size());
  EXPECT_EQ(size_t(c.u8(4)) + 7, cm->size());
  EXPECT_EQ(c.u16(2), 0x0001) << "centimetres asked, centimetres answered";
  EXPECT_LE(off_circle_mm(c.i16(9) * 10.0, c.i16(11) * 10.0), 30.0) << c.i16(9) << ", " << c.i16(11);
  EXPECT_EQ(c.i16(13), 150);

  for (uint8_t unknown : {uint8_t(99), uint8_t(200)}) {
    SCOPED_TRACE(int(unknown));
    EXPECT_FALSE(ask(client, {unknown, 0x47, 0x11, 0, 0, 0, 0, 22}, 400));
    EXPECT_FALSE(ask(client, {unknown, 0x47, 0x81, 0, 0, 0, 0, 0}, 400));
  }
  EXPECT_EQ(run.finish().exit_code, 0);
}

// After the stream died the server goes on answering the mobile beacon's last position,
// but once no fix renewed it for longer than the stream's silence limit the answer marks
// its coordinates unavailable (bit 0 of the flags byte, as the devices mark a fix without
// coordinates) instead of passing the old place off as a live one.
TEST(program_outputs, the_position_server_marks_a_fix_the_stream_stopped_renewing) {
  testsupport::devsim_process sim(kStreamingNetwork);
  ASSERT_TRUE(sim.serving());
  testsupport::temp_folder home;
  const uint16_t port = free_udp_port();
  ASSERT_NE(port, 0);
  write_settings(home, "udp_server_enable= 1\r\nudp_server_a= " + std::to_string(port) + "\r\nrhu_silence_ms= 1500\r\n");
  program_process run(home.path(), "VODUDODUZ_TEST_QUIT_MS=16000 VODUDODUZ_TEST_STREAM_MS=1500",
                      "'" + sim.pty() + "'");
  vz::udp_socket client;
  ASSERT_TRUE(client.set_destination("127.0.0.1", port));
  const std::vector<uint8_t> request = {7, 0x47, 0x11, 0, 0, 0, 0, 22};
  // The flags byte follows the three 32-bit coordinates.
  auto unavailable = [](const std::vector<uint8_t>& a) { return (a.at(21) & 0x01) != 0; };

  std::optional<std::vector<uint8_t>> live;
  const auto deadline = clock_type::now() + std::chrono::seconds(10);
  while (clock_type::now() < deadline && !live) live = ask(client, request, 200);
  ASSERT_TRUE(live) << "no answer for the streaming mobile beacon";
  EXPECT_FALSE(unavailable(*live)) << "a streamed fix is marked unavailable";

  sim.kill();
  std::optional<std::vector<uint8_t>> after;
  const auto until = clock_type::now() + std::chrono::seconds(6);
  while (clock_type::now() < until) {
    after = ask(client, request, 200);
    if (after && unavailable(*after)) break;
  }
  ASSERT_TRUE(after) << "the server stopped answering";
  EXPECT_TRUE(unavailable(*after)) << "a fix the stream no longer renews is still served as live";
  const byte_view a(after->data(), after->size());
  EXPECT_EQ(a.u16(2), 0x0011) << "the answer keeps the form asked for";
  EXPECT_EQ(tessaro::crc16(after->data(), after->size()), 0);
  EXPECT_LE(off_circle_mm(a.i32(9), a.i32(13)), 20.0) << "the last place still comes with the mark";
  EXPECT_EQ(run.finish().exit_code, 0);
}

// The items of JSON batches by kind; a batch that is no valid JSON or has no item list
// counts under "invalid".
std::map<std::string, std::vector<nlohmann::json>> items_by_kind(const std::vector<std::string>& batches) {
  std::map<std::string, std::vector<nlohmann::json>> kinds;
  for (const std::string& text : batches) {
    const auto batch = nlohmann::json::parse(text, nullptr, false);
    if (batch.is_discarded() || !batch.contains("Korvane_data") || !batch["Korvane_data"].is_array()) {
      kinds["invalid"].push_back(text);
      continue;
    }
    for (const auto& item : batch["Korvane_data"])
      for (const auto& [kind, body] : item.items()) kinds[kind].push_back(body);
  }
  return kinds;
}

const char* const kEveryJsonKind[] = {"RovikPos",        "StationaryBeaconPos", "BeaconTelemetry",
                                      "LocationQUality", "IMUData",             "RawDistances"};

// Every kind ticked in the HTTP and MQTT windows and the UDP stream switched on: devsim's
// stream reaches the HTTP receiver, the MQTT subscriber and the UDP listener as every kind
// it carries, in valid JSON and whole datagrams; a position whose Z the device could not
// measure carries no Z.
TEST(program_outputs, every_ticked_kind_reaches_http_mqtt_and_the_udp_stream) {
  if (!testsupport::mqtt_broker::available()) GTEST_SKIP() << "no mosquitto broker installed";
  testsupport::devsim_process sim(kStreamingNetwork);
  ASSERT_TRUE(sim.serving());
  testsupport::http_sink http;
  testsupport::mqtt_broker broker;
  ASSERT_TRUE(broker.running());
  testsupport::mqtt_subscriber subscriber(broker.port(), "#");
  ASSERT_TRUE(subscriber.wait_subscribed(std::chrono::seconds(5)));
  vz::udp_socket listener;
  ASSERT_TRUE(listener.bind("127.0.0.1", 0));
  testsupport::temp_folder home;
  write_settings(home, "udp_stream_enable= 1\r\nudp_stream_port= " + std::to_string(listener.local_port()) +
                           "\r\nrest_enabled= 1\r\nrest_data_mask= 63\r\nrest_server= " + http.url() +
                           "\r\nmqtt_enabled= 1\r\nmqtt_data_mask= 63\r\nmqtt_broker= 127.0.0.1\r\nmqtt_port= " +
                           std::to_string(broker.port()) + "\r\n");
  // Long enough for devsim's stationary beacons, which it streams every 5 s.
  program_process run(home.path(), "VODUDODUZ_TEST_QUIT_MS=19000 VODUDODUZ_TEST_STREAM_MS=1500",
                      "'" + sim.pty() + "'");
  std::set<uint16_t> udp_codes;
  int bad_datagrams = 0;
  const auto until = clock_type::now() + std::chrono::seconds(18);
  std::array<uint8_t, 2048> buffer{};
  while (clock_type::now() < until) {
    const long n = listener.receive(buffer.data(), buffer.size(), 200, nullptr);
    if (n <= 0) continue;
    if (n < 7 || tessaro::crc16(buffer.data(), size_t(n)) != 0 || size_t(buffer[4]) + 7 != size_t(n))
      ++bad_datagrams;
    else
      udp_codes.insert(byte_view(buffer.data(), size_t(n)).u16(2));
  }
  const auto result = run.finish();
  EXPECT_EQ(result.exit_code, 0) << result.output;

  std::vector<std::string> posted, published;
  for (const auto& r : http.requests()) posted.push_back(r.body);
  for (const auto& m : subscriber.messages()) published.push_back(m.payload);
  for (const auto& [name, batches] : {std::pair{"HTTP", posted}, std::pair{"MQTT", published}}) {
    SCOPED_TRACE(name);
    auto kinds = items_by_kind(batches);
    EXPECT_EQ(kinds.count("invalid"), 0u) << (kinds.count("invalid") ? kinds["invalid"][0].dump() : "");
    for (const char* kind : kEveryJsonKind) EXPECT_GT(kinds[kind].size(), 0u) << kind;
    size_t without_z = 0;
    for (const auto& p : kinds["RovikPos"]) {
      if (!p.contains("Z_mm")) {
        ++without_z;
        EXPECT_TRUE(p.contains("X_mm") && p.contains("Y_mm")) << p.dump();
      }
    }
    EXPECT_GT(without_z, 0u) << "devsim marks every eighth extended position Z unavailable";
  }
  EXPECT_EQ(bad_datagrams, 0);
  // Positions, raw IMU, distances, fusion, telemetry, quality.
  for (uint16_t code : {0x0011, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007})
    EXPECT_EQ(udp_codes.count(code), 1u) << std::hex << code;
}

// The HTTP receiver is away for 6 s while devsim streams: the mobile beacon's positions it
// gets, in the order they arrive, run on across the outage and the catch-up in devsim's
// steady steps, with no hole and nothing out of order.
TEST(program_outputs, an_http_outage_leaves_no_hole_in_the_positions) {
  testsupport::devsim_process sim(kStreamingNetwork);
  ASSERT_TRUE(sim.serving());
  testsupport::http_sink http;
  testsupport::temp_folder home;
  write_settings(home, "rest_enabled= 1\r\nrest_data_mask= 63\r\nrest_server= " + http.url() + "\r\n");
  // Its own quit is only a bound: the test closes it once the catch-up has had its time.
  program_process run(home.path(), "VODUDODUZ_TEST_QUIT_MS=120000 VODUDODUZ_TEST_STREAM_MS=1500",
                      "'" + sim.pty() + "'");
  const auto posted_items = [&http] {
    std::vector<std::string> posted;
    for (const auto& r : http.requests()) posted.push_back(r.body);
    return items_by_kind(posted);
  };
  // The receiver goes away once positions reach it, however long the start-up took.
  const auto flowing_by = clock_type::now() + std::chrono::seconds(60);
  while (posted_items()["RovikPos"].size() < 16 && clock_type::now() < flowing_by)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  http.go_down();
  std::this_thread::sleep_for(std::chrono::seconds(6));
  ASSERT_TRUE(http.come_back());
  std::this_thread::sleep_for(std::chrono::seconds(8));
  run.close();
  const auto result = run.finish();
  EXPECT_EQ(result.exit_code, 0) << result.output;
  auto kinds = posted_items();
  std::vector<int64_t> stamps;
  for (const auto& p : kinds["RovikPos"]) stamps.push_back(p.at("Timestamp").get<int64_t>());
  ASSERT_GT(stamps.size(), 20u) << result.output;
  std::vector<int64_t> gaps;
  for (size_t i = 1; i < stamps.size(); ++i)
    if (stamps[i] != stamps[i - 1]) gaps.push_back(stamps[i] - stamps[i - 1]);
  ASSERT_GT(gaps.size(), 10u);
  auto sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  const int64_t median = sorted[sorted.size() / 2], widest = sorted.back();
  EXPECT_GT(sorted.front(), 0) << "the positions arrive in their order";
  EXPECT_LT(widest, 4 * median) << "widest gap " << widest << ", usual " << median << ", items " << stamps.size();
}

// "Stream same as from modem": the UDP listener gets the modem's own packets as devsim
// sent them (its 0xFF start byte, its CRC), every kind it streams.
TEST(program_outputs, the_stream_same_as_from_modem_repeats_the_modems_packets) {
  testsupport::devsim_process sim(kStreamingNetwork);
  ASSERT_TRUE(sim.serving());
  vz::udp_socket listener;
  ASSERT_TRUE(listener.bind("127.0.0.1", 0));
  testsupport::temp_folder home;
  write_settings(home, "udp_stream_enable= 1\r\nudp_stream_same_as_modem= 1\r\nudp_stream_port= " +
                           std::to_string(listener.local_port()) + "\r\n");
  program_process run(home.path(), "VODUDODUZ_TEST_QUIT_MS=8000 VODUDODUZ_TEST_STREAM_MS=1500",
                      "'" + sim.pty() + "'");
  std::set<uint16_t> codes;
  int foreign = 0;
  std::array<uint8_t, 2048> buffer{};
  const auto until = clock_type::now() + std::chrono::seconds(7);
  while (clock_type::now() < until) {
    const long n = listener.receive(buffer.data(), buffer.size(), 200, nullptr);
    if (n <= 0) continue;
    if (n < 7 || buffer[0] != 0xFF || tessaro::crc16(buffer.data(), size_t(n)) != 0)
      ++foreign;
    else
      codes.insert(byte_view(buffer.data(), size_t(n)).u16(2));
  }
  EXPECT_EQ(run.finish().exit_code, 0);
  EXPECT_EQ(foreign, 0) << "only the modem's packets, byte for byte";
  for (uint16_t code : {0x0001, 0x0011, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007})
    EXPECT_EQ(codes.count(code), 1u) << std::hex << code;
}

}  // namespace
