// The MQTT output: the JSON batches of the HTTP output published to one topic of a broker
// through libmosquitto. tmqtt_class owns the broker connection and the ring of the last 20
// connection events; tmqtt_stream_thread batches the items; mqtt_output ties them to the
// settings and runs the ping and the watchdog that the MQTT window's timer drives.
//
// The user name and password (optional) go to the broker only; no event, log line or text
// of the window ever shows them. TLS, when switched on, verifies the broker against the
// system's certificate store.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/outputs/json_batch_sender.h"

struct mosquitto;
struct mosquitto_message;

namespace vz {

struct global_params;

struct mqtt_connection_settings {
  std::string broker = "127.0.0.1";
  uint16_t port = 1883;
  std::string topic;
  std::string user;      // empty: no credentials
  std::string password;
  bool tls = false;
};

class tmqtt_class {
 public:
  static constexpr int kEventCount = 20;
  static constexpr size_t kEventText = 255;

  tmqtt_class();
  ~tmqtt_class();  // disconnects
  tmqtt_class(const tmqtt_class&) = delete;
  tmqtt_class& operator=(const tmqtt_class&) = delete;

  // The destination of the next connect; the topic counts from the next publish.
  void configure(const mqtt_connection_settings& settings);
  void set_topic(const std::string& topic);

  // GUI thread. connect drops any client first, then connects to the configured broker
  // in the background (the client's own thread reconnects after a lost connection).
  void connect();
  void disconnect();
  bool connected() const { return connected_; }

  // Any thread. True when the client took the text for sending; false while no broker
  // has acknowledged the connection, so the batch is kept rather than lost.
  bool publish(const std::string& batch);
  // Asks the broker for an answer; ping_responses grows when it comes. The client library
  // keeps its own keep-alive but reports none of it, so the program's ping is a request
  // that every broker acknowledges and that no other client sees: an unsubscribe from a
  // filter this client never subscribed to.
  void ping();
  uint64_t ping_responses() const { return ping_responses_; }

  void add_event(const std::string& text);
  // When events were added since the last call: all of them, newest first, into lines.
  bool show_events(std::vector<std::string>& lines);

 private:
  static void on_connect(mosquitto*, void* self, int rc);
  static void on_disconnect(mosquitto*, void* self, int rc);
  static void on_subscribe(mosquitto*, void* self, int mid, int count, const int* granted);
  static void on_unsubscribe(mosquitto*, void* self, int mid);
  static void on_message(mosquitto*, void* self, const mosquitto_message* message);

  mutable std::recursive_mutex lock_;
  mosquitto* client_ = nullptr;
  mqtt_connection_settings settings_;
  std::array<std::string, kEventCount> events_;
  int event_write_ = 0;
  int event_count_ = 0;
  bool new_events_ = true;
  std::atomic<uint64_t> ping_responses_{0};
  std::atomic<bool> connected_{false};
  std::atomic<int> leave_mid_{-1};
};

class tmqtt_stream_thread : public json_batch_sender {
 public:
  tmqtt_stream_thread(bool enabled, json_sender_counters& counters, tmqtt_class& client)
      : json_batch_sender(enabled, counters), client_(client) {}
  ~tmqtt_stream_thread() override { stop(false); }

 protected:
  bool deliver(const json_batch& batch, std::stop_token) override { return client_.publish(batch.text); }

 private:
  tmqtt_class& client_;
};

class mqtt_output {
 public:
  explicit mqtt_output(const global_params& settings);
  ~mqtt_output();

  tmqtt_class& client() { return client_; }

  // Reconnects to the broker of the settings (only while the output is enabled; switched
  // off it disconnects), then replaces the sender; its queued items join the backlog. The
  // connection's work runs on a thread of its own and the old sender ends on its own, so
  // the GUI thread never waits for the network.
  void mqtt_output_restart();
  // Program exit: the sender publishes its open batch, then the client disconnects.
  void shutdown();

  // Item making (GUI thread).
  void enqueue(json_item item);

  uint64_t published() const { return counters_.items_sent; }
  bool failed() const { return counters_.failed; }
  uint64_t sender_generation() const { return generation_; }

  // The MQTT window's 500 ms tick. While the output is enabled the ticks alternate: one
  // pings, the next checks the ping responses (more than 10 checks in a row without one
  // reconnect and replace the sender) and answers true, when the window shows the events.
  bool timer_tick();
  // Told when publishing fails and when it works again (from timer_tick).
  void set_notice_hook(std::function<void(const std::string& text, bool failure)> hook) {
    notices_.hook = std::move(hook);
  }
  size_t backlog_batches() const { return counters_.backlog.size(); }
  // Waits until the connects and disconnects asked so far have run (tests).
  void wait_connection_work();

 private:
  // From the settings file; the restart adds the password from its own file.
  mqtt_connection_settings connection_settings() const;

  const global_params& settings_;
  tmqtt_class client_;
  json_sender_counters counters_;
  std::mutex sender_lock_;
  std::unique_ptr<tmqtt_stream_thread> sender_;
  std::vector<std::unique_ptr<json_batch_sender>> retired_;
  uint64_t generation_ = 0;
  output_notices notices_;
  // Declared after the client it works on, so it ends first.
  std::unique_ptr<class connection_jobs> connection_;
  bool phase_ = false;
  int stall_count_ = 0;
  uint64_t last_responses_ = 0;
};

}  // namespace vz
