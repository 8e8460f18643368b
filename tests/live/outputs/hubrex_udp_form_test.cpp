// The modems-over-UDP window: the list operations and what the grid shows.
#include "live/outputs/hubrex_udp_form.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QPushButton>
#include <QTableWidget>
#include <cstdlib>

#include "app/shell/port_menu_hooks.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace {

using namespace vz;

// Exercises the modem list first through the free functions that delete, move and add entries in
// global_params, then through the window, whose grid and buttons work on the same settings object.
// The fake port lets the test set via_udp to say whether the link is up and read from chosen which
// tag a button asked for. Choosing a tag leaves via_udp alone, so a test switches it by hand to
// act out a disconnect.
struct fake_port : udp_modem_port {
  bool via_udp = false;
  std::vector<int32_t> chosen;
  int reopened = 0;
  bool modem_via_udp() override { return via_udp; }
  void port_menu_choose(int32_t tag) override { chosen.push_back(tag); }
  void reopen_modem_port() override { ++reopened; }
};

global_params list_of(int count, int selected) {
  global_params p;
  p.udp_modems_count = 1;
  for (int i = 1; i < count; ++i) udp_modem_add(p);
  for (int i = 0; i < count; ++i) p.udp_modems[size_t(i)].ip = "10.0.0." + std::to_string(i + 1);
  p.udp_modem_sel = selected;
  p.normalize_udp_modem_list();
  return p;
}

TEST(UdpModemList, SelectionFollowsItsEntry) {
  struct {
    const char* name;
    int count, selected;
    int op;  // 0 delete, -1 up, +1 down
    int index;
    // row is the call's return value, -1 after deleting the only entry or when the move is
    // impossible. With A, B, C and A selected, moving B up gives B, A, C: row 0, and the selection
    // becomes 1 to stay on A.
    int row, selected_after;
  } cases[] = {
      {"delete the selected", 3, 1, 0, 1, 1, 0},
      {"delete before the selected", 3, 2, 0, 0, 0, 1},
      {"delete the last row", 3, 0, 0, 2, 1, 0},
      {"delete the only one", 1, 0, 0, 0, -1, 0},
      {"move the selected down", 3, 0, +1, 0, 1, 1},
      {"move its neighbour up past it", 3, 0, -1, 1, 0, 1},
      {"move the first up", 3, 0, -1, 0, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    global_params p = list_of(c.count, c.selected);
    const std::string selected_ip = p.udp_modems[size_t(c.selected)].ip;
    const int row = c.op == 0 ? udp_modem_delete(p, c.index) : udp_modem_move(p, c.index, c.op);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(p.udp_modem_sel, c.selected_after);
    // Left out for deletes, where the selected entry itself may be gone.
    if (c.op != 0) {
      EXPECT_EQ(p.udp_modems[size_t(p.udp_modem_sel)].ip, selected_ip);
    }
  }
  global_params full = list_of(kUdpModemsMax, 0);
  EXPECT_EQ(udp_modem_add(full), -1) << "no 33rd modem";
  EXPECT_EQ(full.udp_modems_count, kUdpModemsMax);
}

TEST(HubrexUdpForm, ConnectedModemStaysBoldWhenMovedAndBadPortsAreIgnored) {
  testsupport::qt_app();
  static const bool strings = (build_string_table(), true);
  (void)strings;
  testsupport::temp_folder folder;
  global_params p = list_of(3, 1);
  fake_port port;
  port.via_udp = true;
  Thubrex_udp_form form(p, folder.file("global_params.ini"), port);
  form.after_creation();
  form.open_window();
  EXPECT_EQ(form.connected_index(), 1);
  form.modems_grid->setCurrentCell(1, 0);
  EXPECT_EQ(form.connect_button->text(), "Disconnect");
  // Row 1 becomes row 2, and the selection, the connected index and the bold font must all go with
  // the entry.
  form.down_button->click();
  EXPECT_EQ(p.udp_modem_sel, 2);
  EXPECT_EQ(form.connected_index(), 2);
  EXPECT_TRUE(form.modems_grid->item(2, 0)->font().bold());
  EXPECT_FALSE(form.modems_grid->item(1, 0)->font().bold());

  form.modems_grid->item(0, 2)->setText("70000");  // out of range: the stored port stays
  form.modems_grid->item(0, 0)->setText("  ");     // empty: the default name
  EXPECT_EQ(p.udp_modems[0].port, kUdpModemDefaultPort);
  EXPECT_EQ(form.modems_grid->item(0, 2)->text(), QString::number(kUdpModemDefaultPort));
  EXPECT_EQ(p.udp_modems[0].name, udp_modem_default_name(0));

  // Row 2 is the connected one, so the same button now disconnects, which it does by choosing the
  // auto search tag.
  form.modems_grid->setCurrentCell(2, 0);
  form.connect_button->click();
  EXPECT_EQ(port.chosen, (std::vector<int32_t>{kPortTagAutoSearch}));
  port.via_udp = false;
  form.modems_grid->setCurrentCell(0, 0);
  form.connect_button->click();
  EXPECT_EQ(port.chosen.back(), kPortTagUdpFirst + 0);
  if (const char* dir = std::getenv("VZ_SCREENSHOTS")) form.grab().save(QString(dir) + "/hubrex_via_udp.png");
  form.close();
}

}  // namespace
