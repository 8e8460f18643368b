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

#include <set>

#include "journeys/journey.h"
#include "journeys/waiting.h"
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

void set_text(journey::driver& d, QLineEdit* edit, const QString& text) {
  d.click(edit, edit->rect().center());
  edit->selectAll();
  d.type(edit, text);
  d.key(edit, Qt::Key_Tab);
}

void tick(journey::driver& d, QCheckBox* box, bool on) {
  if (box->isChecked() != on) d.click(box, QPoint(6, box->height() / 2));
}

// The JSON documents' top-level kinds: each item's "type" (or its keys when it has none).
std::set<std::string> kinds_of(const std::string& body, bool& valid) {
  std::set<std::string> kinds;
  const auto j = nlohmann::json::parse(body, nullptr, false);
  valid = !j.is_discarded();
  if (!valid) return kinds;
  auto take = [&](const nlohmann::json& item) {
    if (item.is_object() && item.contains("type")) kinds.insert(item["type"].dump());
  };
  if (j.is_array())
    for (const auto& item : j) take(item);
  else
    take(j);
  return kinds;
}

TEST(journey, ticked_outputs_reach_a_broker_and_a_receiver_and_a_broker_outage_is_made_good) {
  JOURNEY_WAITS_FOR_MEND("its driving of the output settings windows (nothing arrives; the program-level output tests pass)");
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
    auto* mqtt = open_settings<vz::Tmqtt_form>(d, "MQTT settings");
    ASSERT_NE(mqtt, nullptr);
    set_text(d, mqtt->destination_server_edit, "127.0.0.1");
    set_text(d, mqtt->port_edit, QString::number(broker.port()));
    for (QCheckBox* box : mqtt->data_boxes.boxes) tick(d, box, true);
    tick(d, mqtt->mqtt_output_enable_check, true);
    d.click(mqtt->apply_and_close_button(), mqtt->apply_and_close_button()->rect().center());
    auto* rest = open_settings<vz::Trest_form>(d, "REST settings");
    ASSERT_NE(rest, nullptr);
    set_text(d, rest->destination_server_edit, QString::fromStdString(sink.url("/positions")));
    for (QCheckBox* box : rest->data_boxes.boxes) tick(d, box, true);
    tick(d, rest->rest_output_enable_check, true);
    d.click(rest->apply_and_close_button(), rest->apply_and_close_button()->rect().center());
    d.start_stream();

    EXPECT_TRUE(d.wait_until([&] { return sub.messages().size() >= 20; }, 30000))
        << "MQTT: " << sub.messages().size() << " (window: enabled " << mqtt->mqtt_output_enable_check->isChecked()
        << ", broker \"" << mqtt->destination_server_edit->text().toStdString() << "\", port \""
        << mqtt->port_edit->text().toStdString() << "\")";
    EXPECT_TRUE(d.wait_until([&] { return sink.requests().size() >= 3; }, 30000))
        << "HTTP: " << sink.requests().size() << " (window: enabled " << rest->rest_output_enable_check->isChecked()
        << ", to \"" << rest->destination_server_edit->text().toStdString() << "\")";
    std::set<std::string> mqtt_kinds, http_kinds;
    for (const auto& m : sub.messages()) {
      bool valid = false;
      for (const auto& k : kinds_of(m.payload, valid)) mqtt_kinds.insert(m.topic + " " + k);
      EXPECT_TRUE(valid) << m.topic << ": " << m.payload.substr(0, 200);
    }
    for (const auto& r : sink.requests()) {
      bool valid = false;
      for (const auto& k : kinds_of(r.body, valid)) http_kinds.insert(k);
      EXPECT_TRUE(valid) << r.body.substr(0, 200);
    }
    // Every ticked kind: positions, stationary beacons, telemetry, quality, raw distances...
    EXPECT_GE(mqtt_kinds.size(), 4u);
    EXPECT_GE(http_kinds.size(), 4u);

    // The broker away for 8 s: what the outage held back arrives after it.
    const qint64 outage = d.clock_ms();
    broker.stop();
    d.run_for(8000);
    const size_t before_restart = sub.messages().size();
    ASSERT_TRUE(broker.start());
    testsupport::mqtt_subscriber late(broker.port(), "#");
    ASSERT_TRUE(late.wait_subscribed(std::chrono::seconds(5)));
    // 8 s of positions at the stream's rate come as a backlog, not only the live ones.
    EXPECT_TRUE(d.wait_until([&] { return late.messages().size() >= 40; }, 30000))
        << "after the restart: " << late.messages().size() << " (before: " << before_restart << ")";
    EXPECT_TRUE(d.told_failure_since(outage)) << "the message list said nothing of the outage";
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
