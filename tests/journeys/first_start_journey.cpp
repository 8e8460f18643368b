// A first start on a network: every device devsim serves stands in the device bar,
// identified, and the modem and its port are named where the operator looks.
#include <QMainWindow>

#include "devices/records/device_record.h"
#include "devices/records/bar_button.h"
#include "journeys/journey.h"

namespace {

// One device the simulator is told to serve, and what the bar must then show for it.
struct served {
  int address;
  int type;
  const char* kind;  // the start of the button's hint
};

TEST(journey, first_start_shows_every_device_identified_and_names_modem_and_port) {
  const std::vector<served> network = {{3, 56, "Stationary beacon n3"},
                                       {4, 56, "Stationary beacon n4"},
                                       {5, 56, "Stationary beacon n5"},
                                       {7, 57, "Mobile beacon n7"},
                                       {8, 57, "Mobile beacon n8"}};
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0"};
  // Each row becomes one argument pair, so the first gives "--device" "3:56:8.66.0"; the version
  // must match the 8 and 66 that identified() compares.
  for (const served& s : network) o.devsim_args << "--device" << QString("%1:%2:8.66.0").arg(s.address).arg(s.type);
  std::string pty;
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    pty = d.sim().pty();
    // Drops the leading "/dev/", so "/dev/pts/5" is expected in the status bar as "pts/5".
    const QString port = QString::fromStdString(pty.substr(std::string("/dev/").size()));
    EXPECT_TRUE(d.wait_until([&] { return d.status_text(0) == "Connected: Modem (" + port + ")"; }, 30000))
        << "status bar: " << d.status_text(0).toStdString();
    vz::trobot_vodudoduz_parameters* modem = d.device(0);
    // A failed ASSERT returns from this lambda only, not from the test body.
    ASSERT_NE(modem, nullptr);
    EXPECT_TRUE(d.wait_until([&] { return modem->type_code == 48 && modem->firmware_minor == 66; }, 30000));
    EXPECT_FALSE(d.device_button(0).isNull()) << "the modem's slot in the bar";

    // Looks the record up afresh on each call and tests the pointers before using them.
    // rfind(kind, 0) == 0 is a prefix test, so the hint may go on after the kind, while a caption
    // still ending in "-?" counts as not identified.
    auto identified = [&](const served& s) {
      vz::trobot_vodudoduz_parameters* r = d.device(s.address);
      return r && r->active && r->type_code == s.type && r->firmware_major == 8 && r->firmware_minor == 66 &&
             r->button && r->button->visible && r->button->hint.rfind(s.kind, 0) == 0 &&
             !r->button->caption.ends_with("-?") && !d.device_button(s.address).isNull();
    };
    // All devices must pass within the same poll, and they share the one 60 s limit.
    const bool all = d.wait_until(
        [&] {
          for (const served& s : network)
            if (!identified(s)) return false;
          return true;
        },
        60000);
    // EXPECT lets the loop below run after a timeout and name each device that fell short.
    EXPECT_TRUE(all);
    for (const served& s : network) {
      vz::trobot_vodudoduz_parameters* r = d.device(s.address);
      EXPECT_TRUE(identified(s)) << "device " << s.address << ": "
                                 << (r && r->button ? r->button->caption + " / " + r->button->hint : "no button");
    }
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
