// The data outputs to real consumers: a mosquitto broker and a small HTTP receiver on the
// loopback. The operator ticks every data kind in the MQTT and REST settings windows and
// switches both on; with the stream on, each ticked kind arrives as valid JSON. The broker
// stopped and started again: what was sent meanwhile arrives afterwards, and the message
// list says that the output failed and recovered.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "base/util/program_folder.h"
#include "journeys/journey.h"
#include "live/outputs/rest_mqtt_forms.h"
#include "support/http_sink.h"
#include "support/mqtt_broker.h"

namespace {

template <class Form>
Form* open_settings(journey::driver& d, const QString& item) {
  QAction* a = d.menu_item(item);
  if (!a) return nullptr;
  d.click_menu_item(a);
  Form* form = nullptr;
  d.wait_until([&] {
    for (QWidget* w : d.shown_windows())
      if ((form = dynamic_cast<Form*>(w))) return true;
    return false;
  }, 5000);
  return form;
}

// A box is typed into as the operator does: clicked, its text selected, the new text typed
// and Enter pressed (which commits it). A box of a switched-off output is greyed and takes
// no keys, so the output is switched on first.
void set_text(journey::driver& d, QLineEdit* edit, const QString& text) {
  EXPECT_TRUE(edit->isEnabled()) << "a greyed box: " << edit->text().toStdString();
  d.click(edit, edit->rect().center());
  edit->selectAll();
  d.type(edit, text);
  d.key(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text(), text);
}

void tick(journey::driver& d, QCheckBox* box, bool on) {
  if (box->isChecked() != on) d.click(box, QPoint(6, box->height() / 2));
  EXPECT_EQ(box->isChecked(), on) << box->text().toStdString();
}

// The kinds of data a JSON document carries: a batch is one object holding a list of
// items, each item an object whose one key names its kind ({"RovikPosition": {...}}).
std::set<std::string> kinds_of(const std::string& body, bool& valid) {
  std::set<std::string> kinds;
  const auto j = nlohmann::json::parse(body, nullptr, false);
  valid = !j.is_discarded() && j.is_object();
  if (!valid) return kinds;
  for (const auto& [batch, items] : j.items()) {
    if (!items.is_array()) continue;
    for (const auto& item : items)
      if (item.is_object())
        for (const auto& [kind, fields] : item.items()) kinds.insert(kind);
  }
  return kinds;
}

// The stamps of the mobile beacons' positions a JSON document carries.
std::vector<int64_t> position_stamps(const std::string& body) {
  std::vector<int64_t> out;
  const auto j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return out;
  for (const auto& [batch, items] : j.items())
    if (items.is_array())
      for (const auto& item : items)
        if (item.is_object() && item.contains("RovikPos") && item["RovikPos"].contains("Timestamp"))
          out.push_back(item["RovikPos"]["Timestamp"].get<int64_t>());
  return out;
}

// The message lists' lines with a wrapped message's further lines joined to its first.
std::vector<std::pair<qint64, QString>> whole_messages(const journey::driver& d) {
  std::vector<std::pair<qint64, QString>> out;
  for (const auto& [at, line] : d.messages_seen()) {
    if (line.startsWith("    ") && !out.empty() && out.back().first == at)
      out.back().second += " " + line.trimmed();
    else
      out.push_back({at, line});
  }
  return out;
}

// When the message list last told the MQTT output's failure (or its recovery); -1: never.
qint64 last_told(const journey::driver& d, const QString& words) {
  qint64 last = -1;
  for (const auto& [at, text] : whole_messages(d))
    if (text.startsWith("MQTT output:") && text.contains(words)) last = at;
  return last;
}

TEST(journey, ticked_outputs_reach_a_broker_and_a_receiver_and_a_broker_outage_is_made_good) {
  if (!testsupport::mqtt_broker::available()) GTEST_SKIP() << "no mosquitto broker on this machine";
  testsupport::mqtt_broker broker;
  testsupport::mqtt_subscriber sub(broker.port(), "#");
  ASSERT_TRUE(sub.wait_subscribed(std::chrono::seconds(5)));
  testsupport::http_sink sink;
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                   "--device", "7:57:8.66.0", "--stream", "all"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    // A switched-off output's boxes are greyed: the operator switches it on first.
    auto* mqtt = open_settings<vz::Tmqtt_form>(d, "MQTT settings");
    ASSERT_NE(mqtt, nullptr);
    tick(d, mqtt->mqtt_output_enable_check, true);
    set_text(d, mqtt->destination_server_edit, "127.0.0.1");
    set_text(d, mqtt->port_edit, QString::number(broker.port()));
    for (QCheckBox* box : mqtt->data_boxes.boxes) tick(d, box, true);
    d.click(mqtt->apply_and_close_button(), mqtt->apply_and_close_button()->rect().center());
    auto* rest = open_settings<vz::Trest_form>(d, "REST settings");
    ASSERT_NE(rest, nullptr);
    tick(d, rest->rest_output_enable_check, true);
    set_text(d, rest->destination_server_edit, QString::fromStdString(sink.url("/positions")));
    for (QCheckBox* box : rest->data_boxes.boxes) tick(d, box, true);
    d.click(rest->apply_and_close_button(), rest->apply_and_close_button()->rect().center());
    d.start_stream();

    // Every ticked kind the stream carries (positions of both kinds of beacon, telemetry,
    // quality, IMU, raw distances) arrives as valid JSON at both.
    std::set<std::string> mqtt_kinds, http_kinds;
    size_t mqtt_read = 0, http_read = 0;
    auto take_kinds = [&] {
      const auto messages = sub.messages();
      for (; mqtt_read < messages.size(); ++mqtt_read) {
        bool valid = false;
        for (const auto& k : kinds_of(messages[mqtt_read].payload, valid)) mqtt_kinds.insert(k);
        EXPECT_TRUE(valid) << messages[mqtt_read].topic << ": " << messages[mqtt_read].payload.substr(0, 200);
      }
      const auto requests = sink.requests();
      for (; http_read < requests.size(); ++http_read) {
        bool valid = false;
        for (const auto& k : kinds_of(requests[http_read].body, valid)) http_kinds.insert(k);
        EXPECT_TRUE(valid) << requests[http_read].body.substr(0, 200);
      }
      return mqtt_kinds.size() >= 5 && http_kinds.size() >= 5;
    };
    auto listed = [](const std::set<std::string>& kinds) {
      std::string out;
      for (const auto& k : kinds) out += " " + k;
      return out;
    };
    EXPECT_TRUE(d.wait_until(take_kinds, 30000))
        << "MQTT (" << sub.messages().size() << " messages):" << listed(mqtt_kinds) << "\nHTTP ("
        << sink.requests().size() << " requests):" << listed(http_kinds);

    // The output settled: a failure told while the connection was being set up is followed
    // by its recovery.
    EXPECT_TRUE(d.wait_until([&] { return last_told(d, "answers again; the kept data") >= last_told(d, "does not take"); }, 20000));

    // The broker away for 8 s: the positions sent meanwhile arrive after it, so the
    // positions run on across the outage without a hole.
    int64_t last_before = -1;
    for (const auto& m : sub.messages())
      for (int64_t t : position_stamps(m.payload)) last_before = std::max(last_before, t);
    ASSERT_GE(last_before, 0) << "no position reached the broker";
    const qint64 outage = d.clock_ms();
    broker.stop();
    d.run_for(8000);
    ASSERT_TRUE(broker.start());
    testsupport::mqtt_subscriber late(broker.port(), "#");
    ASSERT_TRUE(late.wait_subscribed(std::chrono::seconds(5)));
    int64_t first_after = -1, last_after = -1;
    auto caught_up = [&] {
      first_after = last_after = -1;
      for (const auto& m : late.messages())
        for (int64_t t : position_stamps(m.payload)) {
          if (first_after < 0 || t < first_after) first_after = t;
          last_after = std::max(last_after, t);
        }
      return first_after >= 0 && last_after > last_before + 8000;
    };
    EXPECT_TRUE(d.wait_until(caught_up, 30000)) << "after the restart: positions " << first_after << " .. "
                                                 << last_after << ", the last before the outage " << last_before;
    // The first position after the restart follows the last one before it (a batch in
    // flight when the broker went may be lost, no more).
    EXPECT_LE(first_after, last_before + 2000) << "a hole from " << last_before << " to " << first_after;

    // The message list told of the outage and of the recovery, naming the output.
    auto seen = [&] {
      std::string out;
      for (const auto& [at, text] : whole_messages(d)) out += "\n  " + std::to_string(at) + " " + text.toStdString();
      return out;
    };
    EXPECT_TRUE(d.wait_until([&] { return last_told(d, "does not take the data") >= outage; }, 15000))
        << "the message list said nothing of the outage:" << seen();
    EXPECT_TRUE(d.wait_until([&] { return last_told(d, "answers again; the kept data") > last_told(d, "does not take"); }, 10000))
        << "the message list said nothing of the recovery:" << seen();
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace

namespace {

// Datagrams on a loopback port of its own, counted as they are drained.
class udp_counter {
 public:
  udp_counter() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~udp_counter() { ::close(fd_); }
  int port() const { return port_; }
  size_t drain() {
    char buf[65536];
    while (::recv(fd_, buf, sizeof buf, 0) >= 0) ++count_;
    return count_;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  size_t count_ = 0;
};

size_t lines_with(const std::string& text, const std::string& words) {
  size_t n = 0;
  for (size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) ++n;
  return n;
}

}  // namespace

// A long run, on demand (VZ_LONG_RUN_SECONDS; skipped otherwise): devsim streams every kind
// on a line paced as a 115200-baud serial line, so answers come late behind the stream,
// and every output is on (UDP, HTTP, MQTT). The modem keeps its identity the whole run,
// every output keeps receiving, and a line a minute says how it went.
TEST(journey, a_long_run_on_a_loaded_line_keeps_its_modem_and_feeds_every_output) {
  const char* seconds_text = std::getenv("VZ_LONG_RUN_SECONDS");
  if (!seconds_text) GTEST_SKIP() << "set VZ_LONG_RUN_SECONDS to run it";
  if (!testsupport::mqtt_broker::available()) GTEST_SKIP() << "no mosquitto broker on this machine";
  const int seconds = std::max(60, std::atoi(seconds_text));
  testsupport::mqtt_broker broker;
  testsupport::mqtt_subscriber sub(broker.port(), "#");
  ASSERT_TRUE(sub.wait_subscribed(std::chrono::seconds(5)));
  testsupport::http_sink sink;
  udp_counter udp;
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                   "--device", "5:56:8.66.0", "--device", "6:56:8.66.0", "--device", "7:57:8.66.0",
                   "--device", "8:57:8.66.0", "--baud", "115200", "--stream", "all"};
  o.settings_lines = {"udp_stream_enable= 1", "udp_stream_adr= 127.0.0.1", "udp_stream_port= " + std::to_string(udp.port()),
                      "rest_enabled= 1", "rest_server= " + sink.url("/positions"), "rest_data_mask= 255",
                      "mqtt_enabled= 1", "mqtt_broker= 127.0.0.1", "mqtt_port= " + std::to_string(broker.port()),
                      "mqtt_data_mask= 255"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 60000));
    d.start_stream();
    const std::string events = vz::program_file("_kv_events.txt");
    size_t udp_seen = 0, http_seen = 0, mqtt_seen = 0;
    for (int t = 60; t <= seconds; t += 60) {
      d.run_for(60000);
      const std::string journal = testsupport::read_file(events);
      const std::vector<testsupport::http_request> posts = sink.requests();
      const auto messages = sub.messages();
      const size_t udp_now = udp.drain(), http_now = posts.size(), mqtt_now = messages.size();
      // The receivers of this test keep every post and message they had: their share of the
      // process's memory is told apart from the program's.
      size_t kept = 0;
      for (const auto& p : posts) kept += p.body.size() + p.path.size();
      for (const auto& m : messages) kept += m.payload.size() + m.topic.size();
      rusage use{};
      ::getrusage(RUSAGE_SELF, &use);
      std::printf("long run t=%d s: identity changes %zu, unconfirmed %zu, line load %zu; udp %zu http %zu mqtt %zu; "
                  "peak memory %ld MB, of it kept by the test's receivers %zu MB\n",
                  t, lines_with(journal, "IDENTITY CHANGED"), lines_with(journal, "IDENTITY UNCONFIRMED"),
                  lines_with(journal, "LINE LOAD"), udp_now, http_now, mqtt_now, use.ru_maxrss / 1024,
                  kept / (1024 * 1024));
      std::fflush(stdout);
      EXPECT_GT(udp_now, udp_seen) << "the UDP output stopped by " << t << " s";
      EXPECT_GT(http_now, http_seen) << "the HTTP output stopped by " << t << " s";
      EXPECT_GT(mqtt_now, mqtt_seen) << "the MQTT output stopped by " << t << " s";
      udp_seen = udp_now, http_seen = http_now, mqtt_seen = mqtt_now;
    }
    EXPECT_EQ(lines_with(testsupport::read_file(events), "IDENTITY CHANGED"), 0u);
  });
  EXPECT_EQ(rc, 0);
}
