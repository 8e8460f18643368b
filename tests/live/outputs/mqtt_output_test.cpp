// The MQTT output against the system's mosquitto broker on loopback.
#include "live/outputs/mqtt_output.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "base/settings/global_params.h"
#include "live/outputs/http_output.h"
#include "live/outputs/output_hub.h"
#include "live/outputs/udp_stream_output.h"
#include "support/mqtt_broker.h"

namespace {

using namespace vz;
using namespace std::chrono_literals;

struct MqttOutput : ::testing::Test {
  std::unique_ptr<testsupport::mqtt_broker> broker;
  global_params settings;
  udp_stream_output udp;
  rest_output rest{settings};
  mqtt_output mqtt{settings};
  output_hub hub{settings, udp, rest, mqtt};

  void SetUp() override {
    if (!testsupport::mqtt_broker::available()) GTEST_SKIP() << "no mosquitto broker installed";
    broker = std::make_unique<testsupport::mqtt_broker>();
    settings.mqtt_enabled = true;
    settings.mqtt_broker = "127.0.0.1";
    settings.mqtt_port = broker->port();
    settings.mqtt_topic_folder = "korvane/test";
    settings.mqtt_data_mask = int32_t(kMaskQuality | kMaskTelemetry);
    mqtt.mqtt_output_restart();
    wait_connected();
  }
  void TearDown() override { mqtt.shutdown(); }

  void wait_connected() {
    for (int i = 0; i < 500 && !mqtt.client().connected(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(mqtt.client().connected());
  }
};

TEST_F(MqttOutput, SubscriberGetsBatchesOnTheTopicAndTopicChangesApplyToTheNextBatch) {
  testsupport::mqtt_subscriber sub(broker->port(), "korvane/#");
  ASSERT_TRUE(sub.wait_subscribed(2000ms));
  hub.output_quality(0, quality_word(3, 0x85));
  hub.output_quality(0, quality_word(3, 0x85));  // every call, not once per position
  hub.output_telemetry(0, telemetry_sample{3, 3650, -70});
  ASSERT_TRUE(sub.wait_for(1, 5000ms));
  mqtt.client().set_topic("korvane/other");
  hub.output_telemetry(0, telemetry_sample{4, 3600, -72});
  ASSERT_TRUE(sub.wait_for(2, 5000ms));
  const auto got = sub.messages();
  EXPECT_EQ(got[0].topic, "korvane/test");
  const auto items = nlohmann::json::parse(got[0].payload).at("Korvane_data");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]["LocationQUality"]["Quality"], 0x85);
  EXPECT_EQ(items[2]["BeaconTelemetry"]["Vbat_mv"], 3650);
  EXPECT_EQ(got[0].payload.back(), '}') << "MQTT batches are not padded";
  EXPECT_EQ(got[1].topic, "korvane/other");
  // The sender counts a batch once its publish call returns, which can be after the
  // subscriber already has it.
  for (int i = 0; i < 200 && mqtt.published() < 4u; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(mqtt.published(), 4u);
}

TEST_F(MqttOutput, DisabledOutputNeitherConnectsNorPublishes) {
  testsupport::mqtt_subscriber sub(broker->port(), "#");
  ASSERT_TRUE(sub.wait_subscribed(2000ms));
  settings.mqtt_enabled = false;
  mqtt.mqtt_output_restart();
  mqtt.wait_connection_work();
  EXPECT_FALSE(mqtt.client().connected());
  hub.output_quality(0, quality_word(3, 1));
  settings.mqtt_enabled = true;  // the sender read it at its start
  hub.output_quality(0, quality_word(3, 1));
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(sub.messages().empty());
  settings.mqtt_enabled = false;
  EXPECT_FALSE(mqtt.timer_tick());
  EXPECT_FALSE(mqtt.timer_tick()) << "no pings while off";
}

TEST_F(MqttOutput, StoppedBrokerIsReconnectedByTheWatchdog) {
  // The window's timer: a tick every 500 ms, pings on one phase, checks on the other.
  auto run_ticks = [&](std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
      mqtt.timer_tick();
      std::this_thread::sleep_for(500ms);
    }
  };
  run_ticks(2000ms);
  EXPECT_GT(mqtt.client().ping_responses(), 0u);
  broker->stop();
  std::this_thread::sleep_for(200ms);
  const uint64_t generation = mqtt.sender_generation();
  int checks = 0;
  for (int tick = 0; tick < 40 && mqtt.sender_generation() == generation; ++tick)
    if (mqtt.timer_tick()) ++checks;
  EXPECT_EQ(mqtt.sender_generation(), generation + 1);
  // The first check may still see the last answer from before the stop.
  EXPECT_GE(checks, 11);
  EXPECT_LE(checks, 12);
  ASSERT_TRUE(broker->start());
  // The broker is back, but a client may not know: within about 11 s of silence the
  // watchdog reconnects and replaces the sender, or the client's own reconnect did so.
  const auto t0 = std::chrono::steady_clock::now();
  while (!mqtt.client().connected() && std::chrono::steady_clock::now() - t0 < 13s) run_ticks(500ms);
  EXPECT_TRUE(mqtt.client().connected());
  const uint64_t responses = mqtt.client().ping_responses();
  run_ticks(1500ms);
  EXPECT_GT(mqtt.client().ping_responses(), responses) << "pings answered again";
}

// The broker is stopped while data keeps coming and started again: the client finds it
// again by itself (no watchdog tick runs meanwhile), the batches kept during the outage
// arrive in order, and the output told of the outage and of the recovery.
TEST_F(MqttOutput, AnOutageKeepsTheDataAndPublishesItInOrderWhenTheBrokerIsBack) {
  std::vector<std::pair<bool, std::string>> told;
  mqtt.set_notice_hook([&told](const std::string& text, bool failure) { told.emplace_back(failure, text); });
  broker->stop();
  for (int i = 0; i < 200 && mqtt.client().connected(); ++i) std::this_thread::sleep_for(10ms);
  for (int a = 1; a <= 30; ++a) {
    hub.output_quality(0, quality_word(uint8_t(a), 1));
    std::this_thread::sleep_for(50ms);
  }
  for (int i = 0; i < 300 && mqtt.backlog_batches() == 0; ++i) std::this_thread::sleep_for(10ms);
  mqtt.timer_tick();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].first);
  const uint64_t generation = mqtt.sender_generation();
  ASSERT_TRUE(broker->start());
  testsupport::mqtt_subscriber sub(broker->port(), "korvane/#");  // before the client is back
  ASSERT_TRUE(sub.wait_subscribed(2000ms));
  std::vector<int> got;
  for (int i = 0; i < 150 && (got.empty() || got.back() != 30); ++i) {
    std::this_thread::sleep_for(100ms);
    got.clear();
    for (const auto& m : sub.messages()) {
      const auto batch = nlohmann::json::parse(m.payload);
      for (const auto& item : batch.at("Korvane_data")) got.push_back(item.at("LocationQUality").at("Address").get<int>());
    }
  }
  std::vector<int> expected(30);
  for (int i = 0; i < 30; ++i) expected[size_t(i)] = i + 1;
  EXPECT_EQ(got, expected);
  EXPECT_EQ(mqtt.sender_generation(), generation) << "reconnected by the client itself";
  mqtt.timer_tick();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_FALSE(told[1].first);
}

TEST(MqttEvents, MemoKeepsTheNewest20NewestFirstAndCutsLongLines) {
  tmqtt_class client;
  std::vector<std::string> lines;
  for (int i = 1; i <= 25; ++i) client.add_event("event " + std::to_string(i));
  ASSERT_TRUE(client.show_events(lines));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_NE(lines.front().find(": event 25"), std::string::npos);
  EXPECT_NE(lines.back().find(": event 6"), std::string::npos);
  EXPECT_FALSE(client.show_events(lines)) << "nothing new";
  client.add_event(std::string(400, 'p'));
  ASSERT_TRUE(client.show_events(lines));
  EXPECT_EQ(lines.front().size(), 255u);
}

}  // namespace
