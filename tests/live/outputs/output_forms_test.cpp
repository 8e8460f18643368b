// The settings windows of the data outputs, offscreen: what a change applies, saves and
// restarts, and what it leaves alone.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "live/outputs/http_output.h"
#include "live/outputs/mqtt_output.h"
#include "live/outputs/output_hub.h"
#include "live/outputs/params_form.h"
#include "live/outputs/rest_mqtt_forms.h"
#include "live/outputs/udp_position_server.h"
#include "live/outputs/udp_stream_output.h"
#include "base/util/message_dlg.h"
#include "support/http_sink.h"
#include "support/mqtt_broker.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace {

using namespace vz;
using namespace std::chrono_literals;

// Drives the REST, MQTT and network windows with simulated typing and clicks, then looks for the
// effect in the shared settings object, in the ini text read back from disk, and in the sender
// generation, which goes up by one when a change restarts an output. The fixture builds the
// outputs, the hub and the position server that the windows act on. No event loop runs between
// steps, so tests call tick() themselves wherever a window has to catch up with time or with an
// output. Reading a file that does not exist gives an empty string.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Types text into an edit and leaves it as the operator does with Enter.
void type_and_enter(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->setText(text);
  // setText alone does not emit editingFinished; the Return key does. A disabled edit ignores the
  // key, so its output must be switched on first. sendEvent delivers directly, so the window's
  // handlers have run by the time the helper returns.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QCoreApplication::sendEvent(edit, &press);
}

// A window's picture for the docs, when VZ_SCREENSHOTS names a folder.
void screenshot(QWidget* w, const char* name) {
  if (const char* dir = std::getenv("VZ_SCREENSHOTS")) w->grab().save(QString(dir) + "/" + name);
}

// Gives the position server nothing to report and a clock that stands at 0, which is enough for
// tests that look only at its port.
struct no_sources : udp_server_sources {
  std::optional<device_position> position_of(int) override { return std::nullopt; }
  std::optional<imu_sample> last_imu_of(int) override { return std::nullopt; }
  uint32_t uptime_ms() override { return 0; }
  int64_t realtime_ms() override { return 0; }
};

// The order of the members matters: path needs folder, and the hub is built from the settings and
// the three outputs declared before it. The hub is also destroyed before them.
struct OutputForms : ::testing::Test {
  testsupport::temp_folder folder;
  std::string path = folder.file("global_params.ini");
  global_params settings;
  udp_stream_output udp;
  rest_output rest{settings};
  mqtt_output mqtt{settings};
  output_hub hub{settings, udp, rest, mqtt};
  no_sources sources;
  udp_position_server server{sources};
  void SetUp() override {
    testsupport::qt_app();
    // The static initialiser builds the string table once per process, however many tests use the
    // fixture.
    static const bool strings = (build_string_table(), true);
    (void)strings;
  }
  void TearDown() override {
    rest.shutdown();
    mqtt.shutdown();
  }
};

TEST_F(OutputForms, RestDestinationAppliesOnceAndComparesOnlyTheHostWithoutCase) {
  testsupport::http_sink sink;
  settings.rest_server = sink.url("/in");
  settings.rest_enabled = true;  // the destination edit is enabled with the output
  Trest_form form(settings, path, rest);
  form.after_creation();
  // Taken after after_creation(), so a start made while the window is set up does not count as a
  // restart caused by typing.
  const uint64_t started = rest.sender_generation();

  type_and_enter(form.destination_server_edit, QString::fromStdString(sink.url("/In")));
  EXPECT_EQ(settings.rest_server, sink.url("/In")) << "a path differing in case is another address";
  EXPECT_EQ(rest.sender_generation(), started + 1);
  EXPECT_NE(file_text(path).find("rest_server= " + sink.url("/In")), std::string::npos);
  EXPECT_TRUE(form.label_changed()->isVisibleTo(&form));
  EXPECT_TRUE(output_settings_form::marked(form.destination_server_edit));

  emit form.destination_server_edit->editingFinished();  // left again without a change
  // Spells out the address with the /In path that is now stored. It must compare as equal, so the
  // generation stays at the one restart made by the real change.
  const std::string host_case = "http://127.0.0.1:" + std::to_string(sink.port()) + "/In";
  type_and_enter(form.destination_server_edit, QString::fromStdString(host_case));
  EXPECT_EQ(rest.sender_generation(), started + 1);
}

TEST_F(OutputForms, RestEnableAndMaskBoxesRestartAndCounterTurnsRedOnRefusal) {
  // A free port has no listener, so the post is refused and the failure path runs without any
  // server.
  settings.rest_server = "http://127.0.0.1:" + std::to_string(testsupport::free_tcp_port()) + "/x";
  settings.rest_data_mask = int32_t(kMaskQuality);
  Trest_form form(settings, path, rest);
  form.after_creation();
  form.open_window();
  EXPECT_FALSE(form.rest_output_group->isEnabled());
  form.rest_output_enable_check->setChecked(true);
  EXPECT_TRUE(settings.rest_enabled);
  EXPECT_TRUE(form.rest_output_group->isEnabled());
  // Box 3 stands for quality and box 4 for IMU: starting from quality alone, clearing one and
  // setting the other leaves exactly kMaskImu.
  form.data_boxes.boxes[3]->setChecked(false);
  form.data_boxes.boxes[4]->setChecked(true);
  EXPECT_EQ(settings.rest_data_mask, int32_t(kMaskImu));
  // Quality has to be back in the mask, or the word sent next would not be posted and nothing
  // could fail.
  form.data_boxes.boxes[3]->setChecked(true);
  hub.output_quality(0, quality_word(1, 1));
  // The post fails some time after the hub call returns, so this polls for up to 5 s. The label
  // takes up the new state in the tick that follows.
  for (int i = 0; i < 500 && !rest.rest_post_failed(); ++i) std::this_thread::sleep_for(10ms);
  form.tick();
  EXPECT_TRUE(form.rest_cnt_label->isVisible());
  EXPECT_EQ(form.rest_cnt_label->text(), "0");
  EXPECT_NE(form.rest_cnt_label->styleSheet().indexOf("red"), -1);
  screenshot(&form, "rest_settings.png");
}

TEST_F(OutputForms, ApplyAndCloseClosesAboutOneSecondLater) {
  Trest_form form(settings, path, rest);
  form.open_window();
  form.apply_and_close_button()->click();
  EXPECT_TRUE(form.label_changed()->isVisible());
  form.tick();
  EXPECT_TRUE(form.isVisible());
  // The first tick comes too early and must leave the window open. Sleeping blocks this thread, so
  // it is the tick after the wait that closes it.
  std::this_thread::sleep_for(1050ms);
  form.tick();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(OutputForms, MqttTopicComparesExactlyAndBrokerHostWithoutCase) {
  if (!testsupport::mqtt_broker::available()) GTEST_SKIP() << "no mosquitto broker installed";
  testsupport::mqtt_broker broker;
  settings.mqtt_port = broker.port();
  settings.mqtt_topic_folder = "korvane";
  settings.mqtt_enabled = true;
  Tmqtt_form form(settings, path, mqtt);
  form.after_creation();
  const uint64_t started = mqtt.sender_generation();
  type_and_enter(form.topic_folder_edit, "Korvane");
  EXPECT_EQ(settings.mqtt_topic_folder, "Korvane");
  EXPECT_EQ(mqtt.sender_generation(), started + 1);
  // Counts as unchanged only while the default of mqtt_broker is this address, since the test does
  // not set it.
  type_and_enter(form.destination_server_edit, "127.0.0.1");
  type_and_enter(form.topic_folder_edit, "Korvane");
  EXPECT_EQ(mqtt.sender_generation(), started + 1);
  // Written past the window to give the stored host another case. The typed name is the same host,
  // so the stored spelling has to survive.
  settings.mqtt_broker = "LOCALHOST";
  type_and_enter(form.destination_server_edit, "localhost");
  EXPECT_EQ(settings.mqtt_broker, "LOCALHOST");
  form.open_window();
  for (int i = 0; i < 40 && !mqtt.client().connected(); ++i) {
    form.tick();
    std::this_thread::sleep_for(50ms);
  }
  // The loop can end straight after a sleep, with no tick since the connection came up, so the
  // memo gets its chance to show the event here.
  form.tick();
  form.tick();
  EXPECT_TRUE(form.messages_last_memo->toPlainText().contains("ConnAck"));
  screenshot(&form, "mqtt_settings.png");
}

TEST_F(OutputForms, NetworkWindowStartsOutputsAndKeepsATypedAddressOnClose) {
  settings.udp_server_enable = false;
  settings.udp_server_a = 49200;
  Tparams_form form(settings, path, udp, server, nullptr);
  form.after_creation();
  EXPECT_EQ(server.udp_server_port_state(), 0) << "server off: port 0";
  // The sender exists even while the stream is off; only its enabled state changes when the box is
  // checked.
  ASSERT_NE(udp.sender(0), nullptr);
  EXPECT_FALSE(udp.sender(0)->enabled());

  type_and_enter(form.udp_server_port_edit, "49311");  // a new port with the server off
  EXPECT_EQ(settings.udp_server_a, 49311);
  EXPECT_EQ(server.udp_server_port_state(), 0);

  form.open_window();
  form.udp_stream_check->setChecked(true);
  EXPECT_TRUE(udp.sender(0)->enabled());
  // Set without Enter, so no editingFinished is emitted and close() itself has to take up and save
  // the text.
  form.udp_stream_host_edit->setText("localhost");
  form.close();
  EXPECT_EQ(settings.udp_stream_adr, "localhost");
  EXPECT_NE(file_text(path).find("udp_stream_adr= localhost"), std::string::npos);

  form.open_window();
  form.udp_stream_modem->setChecked(true);
  EXPECT_TRUE(settings.udp_stream_same_as_modem);
  EXPECT_TRUE(output_settings_form::marked(form.udp_stream_modem));
  screenshot(&form, "udp_settings.png");
  form.close();
}

// Port 0 is no port the settings file keeps (it comes back as the default after a
// restart): each port box of the windows refuses it with the range in its message, and
// the setting never takes it.
TEST_F(OutputForms, PortZeroIsRefusedWithTheRangeInTheMessage) {
  std::vector<std::string> shown;
  // Both hooks are shared beyond this test, so copies are kept and put back at the end. The
  // replacement box refers to the local vector shown and must not outlive it.
  const auto saved_gate = dialogs_enabled_source();
  const auto saved_box = message_box_hook();
  dialogs_enabled_source() = [] { return true; };
  message_box_hook() = [&shown](const std::string& text, int, int) {
    // Answers as if OK was pressed, so no real message box opens and waits for a click.
    shown.push_back(text);
    return int(res_ok);
  };
  settings.udp_server_enable = true;
  settings.udp_server_a = 49311;
  settings.udp_stream_port = 49312;
  settings.mqtt_port = 1883;
  Tparams_form network(settings, path, udp, server, nullptr);
  network.after_creation();
  Tmqtt_form mqtt_window(settings, path, mqtt);
  mqtt_window.after_creation();
  struct {
    const char* name;
    QLineEdit* edit;
    const int32_t* setting;
    // The carriage return ends the pattern right after the zero, so it matches a stored value of
    // exactly 0.
    const char* key;
    int32_t kept;  // the UDP ports keep their value; the broker's edit takes its lower limit
  } boxes[] = {
      {"position server port", network.udp_server_port_edit, &settings.udp_server_a, "udp_server_a= 0\r", 49311},
      {"stream destination port", network.udp_stream_port_edit, &settings.udp_stream_port, "udp_stream_port= 0\r",
       49312},
      {"broker port", mqtt_window.port_edit, &settings.mqtt_port, "mqtt_port= 0\r", 1},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.name);
    shown.clear();
    type_and_enter(b.edit, "0");
    ASSERT_EQ(shown.size(), 1u) << "refused with a message";
    EXPECT_NE(shown[0].find("65535"), std::string::npos) << shown[0];
    EXPECT_EQ(*b.setting, b.kept);
    EXPECT_EQ(file_text(path).find(b.key), std::string::npos);
  }
  // Listening may begin a little later than the setting, so this waits up to 2 s. The refused 0
  // must not have moved or stopped the server.
  for (int i = 0; i < 200 && server.udp_server_port_state() != 49311; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(server.udp_server_port_state(), 49311) << "the server still listens on its port";
  dialogs_enabled_source() = saved_gate;
  message_box_hook() = saved_box;
}

}  // namespace
