// The modem pulled out: the loss shows where the operator looks; another modem on another
// port, chosen from the port menu, is connected without a restart.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>

#include "app/shell/main_window.h"
#include "app/shell/status_bar.h"
#include "devices/records/bar_button.h"
#include "devices/records/device_record.h"
#include "journeys/journey.h"
#include "journeys/waiting.h"

namespace {

TEST(journey, a_lost_modem_is_shown_and_another_port_is_chosen_from_the_port_menu) {
  JOURNEY_WAITS_FOR_MEND("the port menu listing every port, and a lost port told beyond the status bar");
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    const std::string first = d.sim().pty();
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    ASSERT_TRUE(d.wait_until([&] { return !d.device_button(3).isNull(); }, 30000));
    const qint64 before_loss = d.clock_ms();
    journey::actions().add("devsim killed");
    d.sim().kill();
    EXPECT_TRUE(d.wait_until([&] { return !d.status_text(0).startsWith("Connected"); }, 15000))
        << d.status_text(0).toStdString();
    // Where the operator looks: a message list or a dialog says so.
    EXPECT_TRUE(d.wait_until([&] { return d.told_failure_since(before_loss); }, 15000))
        << "nothing but the status bar tells of the lost port";

    // Another modem on another port.
    testsupport::devsim_process& next =
        d.restart_sim({"--type", "48", "--fw", "8.66.0", "--device", "5:56:8.66.0"});
    ASSERT_TRUE(next.serving());
    ASSERT_NE(next.pty(), first);
    const QString port = QString::fromStdString(next.pty().substr(std::string("/dev/").size()));
    // The port menu: a right click on the status bar.
    auto* main = dynamic_cast<vz::Tmainform*>(d.main());
    ASSERT_NE(main, nullptr);
    QWidget* bar = main->statusbar_main();
    d.close_dialogs_after(60000);  // the menu stays open while the journey reads it
    d.click(bar, QPoint(20, bar->height() / 2), Qt::RightButton);
    ASSERT_TRUE(d.wait_until([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 5000))
        << "no port menu";
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* choice = nullptr;
    QStringList listed;
    for (QAction* a : menu->actions()) {
      listed << a->text();
      if (a->text().contains(port)) choice = a;
    }
    d.close_dialogs_after(400);
    if (!choice) menu->close();
    ASSERT_NE(choice, nullptr) << "the port menu lists: " << listed.join(" | ").toStdString();
    d.click(menu, menu->actionGeometry(choice).center());
    EXPECT_TRUE(d.wait_until([&] { return d.status_text(0) == "Connected: Modem (" + port + ")"; }, 30000))
        << d.status_text(0).toStdString();
    EXPECT_TRUE(d.wait_until([&] { return !d.device_button(5).isNull(); }, 30000)) << "the new modem's beacon";
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
