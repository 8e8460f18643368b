// The HTTP output against a small HTTP server on loopback.
#include "live/outputs/http_output.h"
#include "live/outputs/http_client.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "base/settings/global_params.h"
#include "live/outputs/mqtt_output.h"
#include "live/outputs/output_hub.h"
#include "live/outputs/udp_stream_output.h"
#include "support/http_sink.h"
#include "support/mqtt_broker.h"

namespace {

using namespace vz;
using namespace std::chrono_literals;

struct HttpOutput : ::testing::Test {
  testsupport::http_sink server;
  global_params settings;
  udp_stream_output udp;
  rest_output rest{settings};
  mqtt_output mqtt{settings};
  output_hub hub{settings, udp, rest, mqtt};

  void SetUp() override {
    settings.rest_enabled = true;
    settings.rest_data_mask = int32_t(kMaskRovikPosition | kMaskQuality | kMaskImu | kMaskRawDistances);
    settings.rest_server = server.url("/anything");
    rest.rest_output_restart();
  }
  void TearDown() override { rest.shutdown(); }

  static std::vector<std::string> keys(const nlohmann::ordered_json& o) {
    std::vector<std::string> k;
    for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
    return k;
  }
};

TEST_F(HttpOutput, PostsJsonBatchesWithMemberNamesInOrder) {
  hub.output_rovik_position(0, 17, 0x1'0000'0005ull, 0, 1.2344f, -0.5f, 0.0f, kPosFlagsBit0, 89.6f, 1, -3, 4, 5);
  imu_sample raw;
  raw.raw = 1;
  raw.address = 17;
  raw.gyro_y = -9;
  hub.output_imu(0, 17, 42, 1, raw);
  raw_distances_sample d;
  d.rovik = 17;
  d.beacons[1] = {4, 2500};
  hub.output_raw_distances(0, d);
  ASSERT_TRUE(server.wait_for(1, 5000ms)) << "the last data of a quiet stream goes out by time";
  auto r = server.requests().at(0);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/anything");
  EXPECT_EQ(r.headers["content-type"], "application/json");
  EXPECT_EQ(r.headers["accept"], "application/json");
  EXPECT_EQ(r.headers["connection"], "close");
  EXPECT_EQ(r.body.size() % 8, 0u);
  EXPECT_EQ(r.body.rfind("{ \"Korvane_data\": [", 0), 0u);
  const auto body = nlohmann::ordered_json::parse(r.body);
  const auto& items = body.at("Korvane_data");
  ASSERT_EQ(items.size(), 3u);
  const auto& pos = items[0].at("RovikPos");
  EXPECT_EQ(keys(pos), (std::vector<std::string>{"Address", "Timestamp", "IsRealtime", "X_mm", "Y_mm", "Z_mm", "Flags",
                                                 "Angle_deg", "Speed_X_mms", "Speed_Y_mms", "Speed_Z_mms"}));
  EXPECT_EQ(pos["Timestamp"], 5) << "without the real-time flag only the low 32 bits count";
  EXPECT_EQ(pos["IsRealtime"], false);
  EXPECT_EQ(pos["X_mm"], 1234);
  EXPECT_EQ(pos["Y_mm"], -500);
  EXPECT_EQ(pos["Flags"], 3);
  EXPECT_EQ(pos["Angle_deg"], 90);
  EXPECT_EQ(pos["Speed_X_mms"], -3);
  const auto& imu = items[1].at("IMUData");
  EXPECT_EQ(keys(imu), (std::vector<std::string>{"Address", "Timestamp", "IsRealtime", "Accel_x", "Accel_y", "Accel_z",
                                                 "Gyro_x", "Gyro_y", "Gyro_z", "Compass_x", "Compass_y",
                                                 "Compass_z"}));
  EXPECT_EQ(imu["Gyro_y"], -9);
  EXPECT_EQ(imu["IsRealtime"], true);
  const auto& dist = items[2].at("RawDistances");
  EXPECT_EQ(dist["RovikAddress"], 17);
  ASSERT_EQ(dist["Distances"].size(), 1u) << "empty slots are left out";
  EXPECT_EQ(dist["Distances"][0]["Address"], 4);
  EXPECT_EQ(dist["Distances"][0]["Distance_mm"], 2500);
}

TEST_F(HttpOutput, QualityGoesOutOnEveryCallAndMaskSelects) {
  hub.output_quality(0, quality_word(3, 0x85));
  hub.output_quality(0, quality_word(3, 0x85));
  hub.output_telemetry(0, telemetry_sample{3, 3700, -60});  // not in the mask
  ASSERT_TRUE(server.wait_for(1, 5000ms));
  const auto items = nlohmann::json::parse(server.requests()[0].body).at("Korvane_data");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["LocationQUality"]["Quality"], 0x85) << "not masked over HTTP";
  EXPECT_EQ(items[1]["LocationQUality"]["Address"], 3);
}

TEST_F(HttpOutput, ItemAfterMoreThanOneSecondCompletesTheBatch) {
  hub.output_quality(0, quality_word(1, 1));
  std::this_thread::sleep_for(1500ms);
  hub.output_quality(0, quality_word(2, 1));
  ASSERT_TRUE(server.wait_for(1, 3000ms));
  std::this_thread::sleep_for(300ms);
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(reqs[0].body).at("Korvane_data").size(), 2u);
  EXPECT_EQ(rest.rest_items_sent(), 2u);
  EXPECT_FALSE(rest.rest_post_failed());
}

TEST_F(HttpOutput, OpenBatchIsDeliveredAtShutdown) {
  hub.output_quality(0, quality_word(1, 1));
  std::this_thread::sleep_for(100ms);
  hub.output_quality(0, quality_word(2, 1));
  rest.shutdown();
  ASSERT_EQ(server.requests().size(), 1u) << "delivered before the sender was joined";
  EXPECT_EQ(nlohmann::json::parse(server.requests()[0].body).at("Korvane_data").size(), 2u);
}

TEST_F(HttpOutput, LongBatchIsCompleteAtOnce) {
  for (int i = 0; i < 30; ++i) hub.output_quality(0, quality_word(uint8_t(i), 1));
  ASSERT_TRUE(server.wait_for(1, 1000ms)) << "past 1000 characters a batch needs no time";
  EXPECT_GT(server.requests()[0].body.size(), 1000u);
}

TEST_F(HttpOutput, RefusedConnectionTurnsFailedAndWatchdogRestartsAfterElevenTicks) {
  const int closed_port = testsupport::free_tcp_port();
  settings.rest_server = "127.0.0.1:" + std::to_string(closed_port) + "/x";  // gets http:// in front
  hub.output_quality(0, quality_word(1, 1));
  for (int i = 0; i < 600 && !rest.rest_post_failed(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(rest.rest_post_failed());
  const uint64_t generation = rest.sender_generation();
  for (int tick = 1; tick <= 10; ++tick) rest.watchdog_tick();
  EXPECT_EQ(rest.sender_generation(), generation);
  rest.watchdog_tick();
  EXPECT_EQ(rest.sender_generation(), generation + 1);
  EXPECT_FALSE(rest.rest_post_failed()) << "a restart clears the failure";
}

// The addresses of the quality items of every request, in the order they arrived.
std::vector<int> quality_addresses(const std::vector<testsupport::http_request>& requests) {
  std::vector<int> got;
  for (const auto& r : requests) {
    const auto batch = nlohmann::json::parse(r.body);
    for (const auto& item : batch.at("Korvane_data")) got.push_back(item.at("LocationQUality").at("Address").get<int>());
  }
  return got;
}

// Ticks the window's watchdog until the receiver has the item numbered last (at most
// 10 s), then expects it to have every item from 1 to last once, in order.
void expect_items_up_to(const testsupport::http_sink& sink, rest_output& rest, int last) {
  for (int i = 0; i < 100 && (quality_addresses(sink.requests()).empty() ||
                              quality_addresses(sink.requests()).back() != last);
       ++i) {
    std::this_thread::sleep_for(100ms);
    rest.watchdog_tick();
  }
  std::vector<int> expected(static_cast<size_t>(last), 0);
  for (int i = 0; i < last; ++i) expected[size_t(i)] = i + 1;
  EXPECT_EQ(quality_addresses(sink.requests()), expected);
}

// The receiver goes away for a few seconds while data keeps coming, long enough for the
// watchdog to replace the sender: nothing is lost, everything arrives once and in order
// after the receiver is back, and the output tells of the outage and of the recovery.
TEST_F(HttpOutput, AnOutageKeepsTheDataAndDeliversItInOrderWhenTheReceiverIsBack) {
  std::vector<std::pair<bool, std::string>> told;
  rest.set_notice_hook([&told](const std::string& text, bool failure) { told.emplace_back(failure, text); });
  hub.output_quality(0, quality_word(1, 1));
  ASSERT_TRUE(server.wait_for(1, 5000ms));
  server.go_down();
  const uint64_t generation = rest.sender_generation();
  int next = 2;
  for (int tick = 0; tick < 24; ++tick) {  // the window's timer, once a second, made faster
    for (int i = 0; i < 3; ++i) hub.output_quality(0, quality_word(uint8_t(next++), 1));
    std::this_thread::sleep_for(250ms);
    rest.watchdog_tick();
  }
  EXPECT_GT(rest.sender_generation(), generation) << "the watchdog replaced the failing sender";
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].first);
  EXPECT_NE(told[0].second.find("HTTP output"), std::string::npos) << told[0].second;
  EXPECT_GT(rest.backlog_batches(), 0u);
  ASSERT_TRUE(server.come_back());
  const int last = next - 1;
  expect_items_up_to(server, rest, last);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_FALSE(told[1].first) << "the recovery is told";
  EXPECT_EQ(rest.backlog_batches(), 0u);
}

// The operator's receiver refuses, then a mistyped one refuses too, then the right one is
// set. The data kept through both goes to the address in force when it goes out, in order,
// and the outage stays told, naming the receiver set, until something is delivered.
TEST_F(HttpOutput, KeptBatchesGoWhereTheSettingsSayWhenTheyGoOut) {
  std::vector<std::pair<bool, std::string>> told;
  rest.set_notice_hook([&told](const std::string& text, bool failure) { told.emplace_back(failure, text); });
  // All three listen before any goes down, so that none is given another's port.
  testsupport::http_sink mistyped;
  testsupport::http_sink right;
  server.go_down();
  mistyped.go_down();
  int next = 1;
  auto feed_for = [&](int ticks) {
    for (int tick = 0; tick < ticks; ++tick) {
      for (int i = 0; i < 3; ++i) hub.output_quality(0, quality_word(uint8_t(next++), 1));
      std::this_thread::sleep_for(250ms);
      rest.watchdog_tick();
    }
  };
  auto told_down_for = [&](const std::string& url) {
    return std::any_of(told.begin(), told.end(),
                       [&](const auto& t) { return t.first && t.second.find(url) != std::string::npos; });
  };
  for (int i = 0; i < 24 && !told_down_for(server.url("/anything")); ++i) feed_for(1);
  ASSERT_TRUE(told_down_for(server.url("/anything")));
  settings.rest_server = mistyped.url("/positions");
  rest.rest_output_restart();
  for (int i = 0; i < 24 && !told_down_for(mistyped.url("/positions")); ++i) feed_for(1);
  settings.rest_server = right.url("/positions");
  rest.rest_output_restart();
  feed_for(2);
  const int last = next - 1;
  expect_items_up_to(right, rest, last);
  for (const auto& r : right.requests()) EXPECT_EQ(r.path, "/positions");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(mistyped.requests().empty());
  EXPECT_EQ(rest.backlog_batches(), 0u);
  // Told down for the first receiver and again for the mistyped one, then up once.
  ASSERT_GE(told.size(), 3u);
  EXPECT_TRUE(told.front().first);
  EXPECT_NE(told.front().second.find(server.url("/anything")), std::string::npos) << told.front().second;
  EXPECT_TRUE(told_down_for(mistyped.url("/positions")));
  EXPECT_FALSE(told.back().first) << told.back().second;
  EXPECT_EQ(std::count_if(told.begin(), told.end(), [](const auto& t) { return !t.first; }), 1);
}

// A steady feed, far more items a second than the sender's queue holds, through a receiver
// outage of several seconds, with the window's timer ticking once a second and the
// receiver named by host name: the received items run on with no hole, across the outage
// and the catch-up after it (each POST of the catch-up opens a new connection).
TEST_F(HttpOutput, DataAtTheLiveRateArrivesWithoutAHoleAcrossAnOutage) {
  settings.rest_server = "http://localhost:" + std::to_string(server.port()) + "/anything";
  rest.rest_output_restart();
  int next = 1;
  auto feed = [&](std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    auto tick_at = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < until) {
      hub.output_quality(0, quality_word(uint8_t(next++), 1));
      std::this_thread::sleep_for(5ms);
      if (std::chrono::steady_clock::now() >= tick_at) {
        rest.watchdog_tick();
        tick_at += 1s;
      }
    }
  };
  feed(2000ms);
  server.go_down();
  feed(6000ms);
  ASSERT_TRUE(server.come_back());
  feed(3000ms);
  const int last = next - 1;
  for (int i = 0; i < 100 && quality_addresses(server.requests()).size() < size_t(last); ++i) {
    std::this_thread::sleep_for(100ms);
    rest.watchdog_tick();
  }
  const auto got = quality_addresses(server.requests());
  std::vector<int> expected(static_cast<size_t>(last), 0);
  for (int i = 0; i < last; ++i) expected[size_t(i)] = (i + 1) % 256;
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// The backlog's bounds: the oldest batches go first, past the count and past the age.
TEST(JsonBacklog, KeepsAtMostItsCountAndAge) {
  json_backlog backlog;
  const auto t0 = json_backlog::clock::now();
  for (size_t i = 0; i < json_backlog::kMaxBatches + 3; ++i) backlog.keep(json_batch{std::to_string(i), 1, ""}, t0);
  EXPECT_EQ(backlog.size(), json_backlog::kMaxBatches);
  EXPECT_EQ(backlog.dropped(), 3u);
  auto oldest = backlog.oldest(t0);
  ASSERT_TRUE(oldest);
  EXPECT_EQ(oldest->second.text, "3");
  backlog.done(oldest->first);
  EXPECT_EQ(backlog.oldest(t0)->second.text, "4");
  backlog.keep(json_batch{"young", 1, ""}, t0 + json_backlog::kMaxAge);
  EXPECT_EQ(backlog.oldest(t0 + json_backlog::kMaxAge + 1s)->second.text, "young");
  EXPECT_EQ(backlog.size(), 1u);
}

TEST_F(HttpOutput, RedirectToAnotherHostIsNotFollowed) {
  testsupport::http_sink other;
  server.answer(307, "Location: http://localhost:" + std::to_string(other.port()) + "/elsewhere\r\n", "");
  hub.output_quality(0, quality_word(1, 1));
  ASSERT_TRUE(server.wait_for(1, 5000ms));
  for (int i = 0; i < 300 && !rest.rest_post_failed(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(rest.rest_post_failed());
  EXPECT_TRUE(other.requests().empty());

  server.answer(307, "Location: /moved\r\n", "");  // same server: followed once, body kept
  hub.output_quality(0, quality_word(2, 1));
  ASSERT_TRUE(server.wait_for(3, 5000ms));
  EXPECT_EQ(server.requests()[2].path, "/moved");
  EXPECT_EQ(server.requests()[2].body, server.requests()[1].body);
}

TEST_F(HttpOutput, ResponseLinesReachTheWindow) {
  server.answer(200, "", "line one\r\nline two\n");
  hub.output_quality(0, quality_word(1, 1));
  std::vector<std::string> lines;
  for (int i = 0; i < 500 && !rest.rest_show_response(lines); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(lines, (std::vector<std::string>{"line one", "line two"}));
}

TEST_F(HttpOutput, AnEndlessAnswerIsCutAndThePostStillCounts) {
  std::string body;
  while (body.size() < 4 * kHttpAnswerKept) body += "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde\n";
  server.answer(200, "", body);
  hub.output_quality(0, quality_word(1, 1));
  std::vector<std::string> lines;
  for (int i = 0; i < 500 && !rest.rest_show_response(lines); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(lines.empty());
  size_t kept = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) kept += lines[i].size() + 1;
  EXPECT_LE(kept, kHttpAnswerKept);
  EXPECT_GE(kept, kHttpAnswerKept - 64);
  EXPECT_NE(lines.back().find("not kept"), std::string::npos) << lines.back();
  EXPECT_FALSE(rest.rest_post_failed());
}

TEST_F(HttpOutput, DisabledOrMaskedOutputSendsNothing) {
  settings.rest_data_mask = 0;
  hub.output_quality(0, quality_word(1, 1));
  settings.rest_data_mask = int32_t(kMaskQuality);
  settings.rest_enabled = false;
  rest.rest_output_restart();
  settings.rest_enabled = true;  // alone does nothing until the next restart
  hub.output_quality(0, quality_word(1, 1));
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpDestination, SchemeAndCaseRules) {
  EXPECT_EQ(rest_destination_url("example.org/in"), "http://example.org/in");
  EXPECT_EQ(rest_destination_url("ftp://example.org"), "ftp://example.org");
  EXPECT_EQ(rest_destination_url("host/a//b"), "host/a//b");
  struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"http://Example.ORG/in", "http://example.org/in", true},
      {"HTTP://example.org:80/in", "http://example.org:80/in", true},
      {"http://example.org/In", "http://example.org/in", false},
      {"http://example.org/in?K=1", "http://example.org/in?k=1", false},
      {"http://User@example.org/", "http://user@example.org/", false},
      {"example.org", "EXAMPLE.org", true},
  };
  for (const auto& c : cases) EXPECT_EQ(same_destination_url(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(JsonBatcher, BatchRules) {
  using clock = json_batcher::clock;
  const auto t0 = clock::now();
  json_batcher b(t0);
  EXPECT_FALSE(b.add("{}", "d", t0 + 100ms));
  EXPECT_FALSE(b.idle(t0 + 2000ms)) << "2 s after the last item, not the first";
  auto done = b.idle(t0 + 2100ms);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->text, "{ \"Korvane_data\": [{}] }");
  EXPECT_EQ(done->count, 1);
  EXPECT_EQ(pad_to_eight(std::string(1003, 'x')).size(), 1008u);
  EXPECT_EQ(pad_to_eight(std::string(1008, 'x')).size(), 1008u);
}

}  // namespace

namespace {

// A sender whose first delivery is held until the test lets it go, standing for one slow
// POST on a busy machine; it keeps what each delivery carried.
class held_sender : public vz::json_batch_sender {
 public:
  explicit held_sender(vz::json_sender_counters& c) : json_batch_sender(true, c) {}
  ~held_sender() override { stop(true); }
  std::atomic<bool> release{false};
  std::atomic<bool> holding{false};
  std::atomic<int> delivered{0};

 protected:
  bool deliver(const vz::json_batch& batch, std::stop_token stop) override {
    holding = true;
    while (!release && !stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    delivered += batch.count;
    return true;
  }
};

}  // namespace

// Items made while the sender waits on one slow delivery wait for it: a few seconds of the
// fullest stream (raw IMU, positions, distances: some 100 items a second) are all delivered
// once it returns.
TEST(json_sender, items_made_while_a_delivery_is_slow_all_go_out_after_it) {
  vz::json_sender_counters counters;
  held_sender sender(counters);
  sender.start();
  constexpr int kItems = 600;
  int accepted = 0;
  for (int i = 0; i < kItems; ++i) {
    vz::json_item item = {{"Address", 3}, {"Timestamp", i}};
    if (sender.enqueue(std::move(item), "http://127.0.0.1:1/x")) ++accepted;
    if (i == 40) {  // some 1,000 characters: the first batch is closed and goes to delivery
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!sender.holding && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_TRUE(sender.holding) << "the first batch never went to delivery";
    }
  }
  EXPECT_EQ(accepted, kItems) << "items dropped while the sender was held";
  sender.release = true;
  sender.stop(true);
  EXPECT_EQ(sender.delivered.load(), kItems);
}
