#include "live/outputs/mqtt_output.h"

#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "base/util/program_folder.h"
#include "base/util/secret_file.h"

namespace vz {

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr auto kDisconnectGrace = std::chrono::milliseconds(100);
constexpr int kWatchdogChecks = 10;  // reconnected on the check after this many without an answer
constexpr const char* kPingFilter = "vodudoduz/ping";
constexpr const char* kSystemCertificates = "/etc/ssl/certs";

void library_init() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

// Runs the broker connection's connects and disconnects one after another on a thread of
// its own: they wait for the network and for the client's own thread, which the GUI
// thread must not.
class connection_jobs {
 public:
  connection_jobs() : thread_([this] { run(); }) {}
  ~connection_jobs() { finish(); }
  void post(std::function<void()> job) {
    {
      std::lock_guard g(lock_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
  }
  void wait_idle() {
    std::unique_lock g(lock_);
    idle_.wait(g, [this] { return jobs_.empty() && !busy_; });
  }
  // Runs what is queued, then ends the thread.
  void finish() {
    {
      std::lock_guard g(lock_);
      ending_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock g(lock_);
        busy_ = false;
        idle_.notify_all();
        wake_.wait(g, [this] { return ending_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
      }
      job();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  bool ending_ = false;
  bool busy_ = false;
  std::thread thread_;
};

tmqtt_class::tmqtt_class() { library_init(); }

tmqtt_class::~tmqtt_class() { disconnect(); }

void tmqtt_class::configure(const mqtt_connection_settings& settings) {
  std::lock_guard lock(lock_);
  settings_ = settings;
}

void tmqtt_class::set_topic(const std::string& topic) {
  std::lock_guard lock(lock_);
  settings_.topic = topic;
}

void tmqtt_class::connect() {
  disconnect();
  mqtt_connection_settings s;
  {
    std::lock_guard lock(lock_);
    s = settings_;
  }
  mosquitto* client = mosquitto_new(nullptr, true, this);
  if (!client) return;
  mosquitto_connect_callback_set(client, on_connect);
  mosquitto_disconnect_callback_set(client, on_disconnect);
  mosquitto_subscribe_callback_set(client, on_subscribe);
  mosquitto_unsubscribe_callback_set(client, on_unsubscribe);
  mosquitto_message_callback_set(client, on_message);
  if (!s.user.empty()) mosquitto_username_pw_set(client, s.user.c_str(), s.password.empty() ? nullptr : s.password.c_str());
  if (s.tls) {
    mosquitto_tls_set(client, nullptr, kSystemCertificates, nullptr, nullptr, nullptr);
    mosquitto_tls_opts_set(client, 1 /* verify the broker */, nullptr, nullptr);
  }
  // A broker that comes back is found again within about a second.
  mosquitto_reconnect_delay_set(client, 1, 1, false);
  // A broker that is not there yet is no error here: the client's thread keeps trying.
  mosquitto_connect_async(client, s.broker.c_str(), s.port, kKeepAliveSeconds);
  mosquitto_loop_start(client);
  std::lock_guard lock(lock_);
  client_ = client;
}

void tmqtt_class::disconnect() {
  mosquitto* client = nullptr;
  {
    // Taken out under the lock, so a publish on the sender thread sees either the whole
    // client or none; the event handlers that still run take the lock themselves, so the
    // client is stopped outside it.
    std::lock_guard lock(lock_);
    client = client_;
    client_ = nullptr;
  }
  if (!client) return;
  int mid = 0;
  mosquitto_unsubscribe(client, &mid, "#");
  leave_mid_ = mid;
  mosquitto_disconnect(client);
  std::this_thread::sleep_for(kDisconnectGrace);
  mosquitto_loop_stop(client, false);
  mosquitto_destroy(client);
  connected_ = false;
}

bool tmqtt_class::publish(const std::string& batch) {
  std::lock_guard lock(lock_);
  if (!client_) return false;
  const std::string topic = settings_.topic;
  // Without an acknowledged connection the client would take the text and lose it.
  if (!connected_) {
    add_event("Publish to topic " + topic + ": fail (not connected)");
    return false;
  }
  const int rc = mosquitto_publish(client_, nullptr, topic.c_str(), int(batch.size()), batch.data(), 0, false);
  add_event("Publish to topic " + topic + ": " + (rc == MOSQ_ERR_SUCCESS ? "ok" : "fail"));
  return rc == MOSQ_ERR_SUCCESS;
}

void tmqtt_class::ping() {
  std::lock_guard lock(lock_);
  if (!client_) return;
  add_event("Ping send");
  mosquitto_unsubscribe(client_, nullptr, kPingFilter);
}

void tmqtt_class::add_event(const std::string& text) {
  std::lock_guard lock(lock_);
  std::string line = date_time_ms_text(now_local_days()) + ": " + text;
  if (line.size() > kEventText) line.resize(kEventText);
  events_[size_t(event_write_)] = std::move(line);
  event_write_ = (event_write_ + 1) % kEventCount;
  if (event_count_ < kEventCount) ++event_count_;
  new_events_ = true;
}

bool tmqtt_class::show_events(std::vector<std::string>& lines) {
  std::lock_guard lock(lock_);
  if (!new_events_) return false;
  lines.clear();
  int i = event_write_;
  for (int n = 0; n < event_count_; ++n) {
    i = (i + kEventCount - 1) % kEventCount;
    lines.push_back(events_[size_t(i)]);
  }
  new_events_ = false;
  return true;
}

void tmqtt_class::on_connect(mosquitto*, void* self, int rc) {
  auto* me = static_cast<tmqtt_class*>(self);
  me->connected_ = rc == 0;
  me->add_event(rc == 0 ? "ConnAck" : std::string("ConnAck: ") + mosquitto_connack_string(rc));
}

void tmqtt_class::on_disconnect(mosquitto*, void* self, int) { static_cast<tmqtt_class*>(self)->connected_ = false; }

void tmqtt_class::on_subscribe(mosquitto*, void* self, int, int, const int*) {
  static_cast<tmqtt_class*>(self)->add_event("SubAck");
}

void tmqtt_class::on_unsubscribe(mosquitto*, void* self, int mid) {
  auto* me = static_cast<tmqtt_class*>(self);
  if (mid == me->leave_mid_) return;  // the unsubscribe of a disconnect, no ping
  ++me->ping_responses_;
  me->add_event("Ping response");
}

void tmqtt_class::on_message(mosquitto*, void* self, const mosquitto_message* m) {
  std::string payload(static_cast<const char*>(m->payload), size_t(m->payloadlen > 0 ? m->payloadlen : 0));
  static_cast<tmqtt_class*>(self)->add_event(std::string("Publish topic=") + (m->topic ? m->topic : "") +
                                             " payload=" + payload);
}

mqtt_output::mqtt_output(const global_params& settings)
    : settings_(settings), connection_(std::make_unique<connection_jobs>()) {}

mqtt_output::~mqtt_output() {
  {
    std::lock_guard lock(sender_lock_);
    sender_.reset();
    retired_.clear();
  }
  connection_->finish();
}

void mqtt_output::wait_connection_work() { connection_->wait_idle(); }

mqtt_connection_settings mqtt_output::connection_settings() const {
  mqtt_connection_settings s;
  s.broker = settings_.mqtt_broker;
  s.port = uint16_t(settings_.mqtt_port);
  s.topic = settings_.mqtt_topic_folder;
  s.user = settings_.mqtt_user;
  s.tls = settings_.mqtt_tls;
  return s;
}

void mqtt_output::mqtt_output_restart() {
  // The password never enters the settings file: it is read from a file of its own that only
  // its owner may read; a file others may read is refused, and the memo says why.
  const secret_read secret = read_secret_file(program_file("mqtt_password"));
  if (!secret.problem.empty()) client_.add_event("Password file refused: " + secret.problem);
  mqtt_connection_settings s = connection_settings();
  s.password = secret.value;
  client_.configure(s);
  // No connection to any broker while the operator has the output switched off.
  const bool enabled = settings_.mqtt_enabled;
  connection_->post([this, enabled] {
    if (enabled)
      client_.connect();
    else
      client_.disconnect();
  });
  std::lock_guard lock(sender_lock_);
  retire_sender(std::move(sender_), retired_);
  counters_.failed = false;
  sender_ = std::make_unique<tmqtt_stream_thread>(settings_.mqtt_enabled, counters_, client_);
  sender_->start();
  ++generation_;
}

void mqtt_output::shutdown() {
  connection_->wait_idle();  // the last connect has run before the last batches go out
  {
    std::lock_guard lock(sender_lock_);
    retired_.clear();
    if (sender_) sender_->stop(true);
    sender_.reset();
  }
  connection_->post([this] { client_.disconnect(); });
  connection_->finish();
}

void mqtt_output::enqueue(json_item item) {
  std::lock_guard lock(sender_lock_);
  if (sender_) sender_->enqueue(std::move(item), std::string());
}

bool mqtt_output::timer_tick() {
  notices_.check(counters_, "MQTT", settings_.mqtt_broker + ":" + std::to_string(settings_.mqtt_port));
  phase_ = !phase_;
  if (!settings_.mqtt_enabled) return false;
  if (phase_) {
    client_.ping();
    return false;
  }
  const uint64_t responses = client_.ping_responses();
  if (responses == last_responses_) {
    if (++stall_count_ > kWatchdogChecks) {
      stall_count_ = 0;
      mqtt_output_restart();
    }
  } else {
    stall_count_ = 0;
  }
  last_responses_ = client_.ping_responses();
  return true;
}

}  // namespace vz
