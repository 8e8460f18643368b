// A modem that stops answering on a port that stays open: devsim stopped where it stands
// (its pseudo-terminal or its UDP socket still there, nothing answered) and let go on. The
// operator must read it within seconds in the messages list and on the device bar (no
// device in its own colour while nothing can reach it), and read the end of it as soon as
// the modem answers again.
#include <gmock/gmock.h>

#include <QApplication>
#include <QMainWindow>
#include <QPixmap>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/widgets/messages_panel.h"
#include "devices/records/bar_button.h"
#include "devices/records/device_record.h"
#include "devices/records/device_state.h"
#include "journeys/journey.h"

namespace {

constexpr int kBeacons[] = {3, 4};

// The messages the lists show now, each whole: a message wrapped to the list's width goes
// on in lines that begin with an indent.
std::vector<QString> shown_lines() {
  std::vector<QString> lines;
  for (QWidget* top : QApplication::topLevelWidgets())
    for (auto* list : top->findChildren<vz::messages_panel*>())
      for (int i = 0; i < list->line_count(); ++i) {
        const QString line = list->line(i);
        if (line.startsWith("    ") && !lines.empty())
          lines.back() += " " + line.trimmed();
        else
          lines.push_back(line);
      }
  return lines;
}

bool shows(const QString& text) {
  for (const QString& line : shown_lines())
    if (line.contains(text)) return true;
  return false;
}

std::string all_shown() {
  std::string out;
  for (const QString& line : shown_lines()) out += "\n  " + line.toStdString();
  return out;
}

// The faces of a device that cannot be reached (both blink phases).
bool unreachable_face(vz::color_t face) { return face == 0xC8C8C8 || face == 0x2020D0; }

// The modem, the beacons behind it: read and shown in their own colours.
void wait_for_the_network(journey::driver& d) {
  for (int a : kBeacons) ASSERT_TRUE(d.wait_until([&] { return d.device_ready(a); }, 30000)) << a;
  for (int a : {0, 3, 4})
    ASSERT_TRUE(d.wait_until(
        [&] {
          vz::trobot_vodudoduz_parameters* r = d.device(a);
          return r && r->state_code() == vz::kStateNormal && r->button && !unreachable_face(r->button->face);
        },
        30000))
        << a;
}

// Stops the modem for longer than the program needs to notice it, then lets it go on. With
// a picture name, the main window is kept as the operator sees the silence, for the
// documentation.
void silence_then_answers(journey::driver& d, const std::string& port_shown, const char* picture = nullptr) {
  wait_for_the_network(d);
  const QString not_answering = QString::fromStdString("Modem not answering: " + port_shown +
                                                       " - no device can be reached until it answers");
  journey::actions().add("devsim stopped");
  d.sim().pause();
  const qint64 stopped_at = d.clock_ms();
  EXPECT_TRUE(d.wait_until([&] { return shows(not_answering); }, 10000))
      << "nothing told of the silent modem:" << all_shown();
  EXPECT_LE(d.clock_ms() - stopped_at, 7000) << "told too late";
  for (int a : {0, 3, 4}) {
    vz::trobot_vodudoduz_parameters* r = d.device(a);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->state_code(), vz::kStateNoAnswer) << a;
    EXPECT_THAT(vz::device_state_text(r->state_code(), r), testing::HasSubstr("the modem does not answer")) << a;
    EXPECT_TRUE(unreachable_face(r->button->face)) << a << " shows " << std::hex << r->button->face;
  }
  if (const char* pictures = std::getenv("VZ_JOURNEY_PICTURES"); pictures && picture)
    d.main()->grab().save(QString(pictures) + "/" + picture);
  // It stays told as long as the silence lasts (the library's own reopening of a silent
  // serial port included), and the buttons stay grey through their blinking.
  const qint64 told_at = d.clock_ms();
  for (int i = 0; i < 16; ++i) {
    d.run_for(250);
    EXPECT_TRUE(shows(not_answering)) << "gone after " << d.clock_ms() - told_at << " ms of silence";
    for (int a : kBeacons) EXPECT_TRUE(unreachable_face(d.device(a)->button->face)) << a;
  }
  for (const auto& [at, line] : d.messages_seen())
    EXPECT_FALSE(at >= stopped_at && line.contains("Modem answers again")) << line.toStdString();

  journey::actions().add("devsim goes on");
  d.sim().resume();
  EXPECT_TRUE(d.wait_until([&] { return shows(QString::fromStdString("Modem answers again: " + port_shown)); },
                           15000))
      << all_shown();
  EXPECT_TRUE(d.wait_until([&] { return !shows(not_answering); }, 5000)) << all_shown();
  for (int a : {0, 3, 4})
    EXPECT_TRUE(d.wait_until(
        [&] {
          vz::trobot_vodudoduz_parameters* r = d.device(a);
          return r->state_code() != vz::kStateNoAnswer && !unreachable_face(r->button->face);
        },
        15000))
        << a << ": " << vz::device_state_text(d.device(a)->state_code(), d.device(a));
}

TEST(journey, a_modem_that_stops_answering_on_its_serial_port_is_told_and_greys_the_device_bar_until_it_answers) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    silence_then_answers(d, d.sim().pty().substr(std::string("/dev/").size()), "modem_not_answering.png");
  });
  EXPECT_EQ(rc, 0);
}

TEST(journey, a_network_modem_that_stops_answering_is_told_and_greys_the_device_bar_until_it_answers) {
  journey::run_options o;
  o.port_argument = false;
  o.settings_lines = {"udp_modem_keep= 1"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    const std::string udp = "127.0.0.1:" + std::to_string(d.sim().udp_port());
    ASSERT_TRUE(d.wait_until(
        [&] { return d.status_text(0).startsWith("Connected") && d.status_text(0).contains(QString::fromStdString(udp)); },
        30000))
        << d.status_text(0).toStdString();
    silence_then_answers(d, "UDP " + udp);
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
