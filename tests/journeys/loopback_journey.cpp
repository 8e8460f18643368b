// A run stays on its simulated network: the "Modem port" dialog and the network modem
// window offer devsim's two ends alone (its pseudo-terminal and its UDP address), and the
// operator's choices there reach devsim. ctest runs this journey under
// scripts/sends_beyond_loopback, which fails it on any send beyond the loopback.
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "app/shell/port_chooser.h"
#include "journeys/journey.h"
#include "live/outputs/hubrex_udp_form.h"

namespace {

vz::tport_chooser* open_chooser(journey::driver& d) {
  QAction* item = d.menu_item("Modem port...");
  if (!item) return nullptr;
  d.click_menu_item(item);
  vz::tport_chooser* chooser = nullptr;
  d.wait_until([&] { return (chooser = d.shown_window<vz::tport_chooser>()) != nullptr; }, 15000);
  return chooser;
}

// The status bar names the network modem by its address.
bool connected_over_udp(journey::driver& d, const std::string& address) {
  const QString s = d.status_text(0);
  return s.startsWith("Connected") && s.contains(QString::fromStdString(address)) &&
         !s.contains("not connected", Qt::CaseInsensitive);
}

TEST(network, only_devsim_is_offered_and_reached) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    const std::string udp = "127.0.0.1:" + std::to_string(d.sim().udp_port());
    d.close_dialogs_after(60000);  // the windows stay open while the journey uses them

    // The chooser lists devsim's terminal (open now) and its network modem, nothing else.
    vz::tport_chooser* chooser = open_chooser(d);
    ASSERT_NE(chooser, nullptr) << "the port chooser did not open";
    ASSERT_TRUE(d.wait_until([&] { return chooser->probes_done(); }, 15000));
    const std::vector<std::string> lines = chooser->lines();
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind(d.sim().pty() + " - open now", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "UDP hubrex 1 via UDP (" + udp + ")");

    // The network modem chosen there is devsim, answering over UDP.
    auto* list = chooser->findChild<QListWidget*>("port_chooser_list");
    ASSERT_NE(list, nullptr);
    const QRect row = list->visualItemRect(list->item(1));
    d.click(list->viewport(), row.center(), Qt::LeftButton, true);
    EXPECT_TRUE(d.wait_until([&] { return connected_over_udp(d, udp); }, 30000)) << d.status_text(0).toStdString();

    // The network modem window holds that one address; its Disconnect and Connect reach it.
    QAction* item = d.menu_item("Hubrex via UDP");
    ASSERT_NE(item, nullptr);
    d.click_menu_item(item);
    vz::Thubrex_udp_form* form = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (form = d.shown_window<vz::Thubrex_udp_form>()) != nullptr; }, 15000));
    ASSERT_EQ(form->modems_grid->rowCount(), 1);
    EXPECT_EQ(form->modems_grid->item(0, 1)->text().toStdString() + ":" +
                  form->modems_grid->item(0, 2)->text().toStdString(),
              udp);
    QPushButton* button = nullptr;
    for (auto* b : form->findChildren<QPushButton*>())
      if (b->text() == "Disconnect") button = b;
    ASSERT_NE(button, nullptr) << "no Disconnect while connected over UDP";
    d.click(button, button->rect().center());
    ASSERT_TRUE(d.wait_until([&] { return !connected_over_udp(d, udp); }, 30000)) << d.status_text(0).toStdString();
    ASSERT_TRUE(d.wait_until([&] { return button->text() == "Connect" && button->isEnabled(); }, 15000));
    d.click(button, button->rect().center());
    EXPECT_TRUE(d.wait_until([&] { return connected_over_udp(d, udp); }, 30000)) << d.status_text(0).toStdString();
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
