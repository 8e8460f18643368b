// The modem pulled out: the loss shows where the operator looks; another modem on another
// port, chosen in the port chooser, is connected without a restart.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "app/shell/main_window.h"
#include "app/shell/status_bar.h"
#include "devices/records/bar_button.h"
#include "devices/records/device_record.h"
#include "journeys/journey.h"
#include "journeys/waiting.h"

namespace {

TEST(journey, a_lost_modem_is_shown_and_another_port_is_chosen_from_the_port_chooser) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    // The new modem may get the freed pty's name again: the port is chosen all the same.
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    ASSERT_TRUE(d.wait_until([&] { return !d.device_button(3).isNull(); }, 30000));
    const qint64 before_loss = d.clock_ms();
    journey::actions().add("devsim killed");
    d.sim().kill();
    EXPECT_TRUE(d.wait_until([&] { return !d.status_text(0).startsWith("Connected"); }, 15000))
        << d.status_text(0).toStdString();
    // Where the operator looks: a message list or a dialog says so.
    EXPECT_TRUE(d.wait_until([&] { return d.told_failure_since(before_loss); }, 15000))
        << "nothing but the status bar tells of the lost port; the message lines:" << [&] {
             std::string out;
             for (const auto& [at, line] : d.messages_seen())
               out += "\n  " + std::to_string(at) + " " + line.toStdString();
             return out;
           }();

    // Another modem on another port.
    testsupport::devsim_process& next =
        d.restart_sim({"--type", "48", "--fw", "8.66.0", "--device", "5:56:8.66.0"});
    ASSERT_TRUE(next.serving());
    const QString port = QString::fromStdString(next.pty().substr(std::string("/dev/").size()));
    // The port chooser of the Settings menu; a pty is not among the USB ports it finds, so
    // the operator types its path, as for any port not listed.
    QAction* item = d.menu_item("Modem port...");
    ASSERT_NE(item, nullptr) << "no port chooser in the menus";
    d.close_dialogs_after(60000);  // the chooser stays open while the journey uses it
    d.click_menu_item(item);
    QWidget* chooser = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (chooser = d.window("port_chooser")) != nullptr; }, 5000))
        << "the port chooser did not open";
    auto* path = chooser->findChild<QLineEdit*>("port_chooser_path");
    auto* connect = chooser->findChild<QPushButton*>("port_chooser_connect");
    ASSERT_TRUE(path && connect);
    d.type(path, QString::fromStdString(next.pty()));
    d.click(connect, connect->rect().center());
    // Under a parallel run another program's pty may take the lost port's name at once; a
    // port that comes back under a known name is an extra unit, listed after the modem.
    EXPECT_TRUE(d.wait_until(
        [&] {
          const QString s = d.status_text(0);
          return s == "Connected: Modem (" + port + ")" || s.startsWith("Connected: Modem (" + port + "); ");
        },
        30000))
        << d.status_text(0).toStdString();
    EXPECT_TRUE(d.wait_until([&] { return !d.device_button(5).isNull(); }, 30000)) << "the new modem's beacon";
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
