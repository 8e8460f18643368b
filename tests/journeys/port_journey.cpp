// The modem pulled out: the loss shows where the operator looks; another modem on another
// port, chosen in the port chooser, is connected without a restart.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <cstring>

#include "app/shell/main_window.h"
#include "app/shell/status_bar.h"
#include "app/widgets/page_switch.h"
#include "devices/records/bar_button.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "journeys/journey.h"
#include "journeys/panel_edit.h"
#include "journeys/waiting.h"
#include "tessaro.h"

namespace {

// The port chooser of the Settings menu; a pty is not among the USB ports it finds, so the
// operator types its path, as for any port not listed, and presses Connect.
void connect_in_chooser(journey::driver& d, const std::string& pty) {
  QAction* item = d.menu_item("Modem port...");
  ASSERT_NE(item, nullptr) << "no port chooser in the menus";
  d.close_dialogs_after(60000);  // the chooser stays open while the journey uses it
  d.click_menu_item(item);
  QWidget* chooser = nullptr;
  ASSERT_TRUE(d.wait_until([&] { return (chooser = d.window("port_chooser")) != nullptr; }, 15000))
      << "the port chooser did not open";
  auto* path = chooser->findChild<QLineEdit*>("port_chooser_path");
  auto* connect = chooser->findChild<QPushButton*>("port_chooser_connect");
  ASSERT_TRUE(path && connect);
  d.type(path, QString::fromStdString(pty));
  d.click(connect, connect->rect().center());
}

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
    ASSERT_NO_FATAL_FAILURE(connect_in_chooser(d, next.pty()));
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

// The operator leaves a modem that still answers for another one: the port left is closed
// and stays so. It is no unit of the program's on a port of its own, the status bar names
// the chosen modem alone, and the first modem going away afterwards changes nothing.
TEST(journey, the_port_left_for_another_modem_is_closed_and_no_longer_shown) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected: Modem"); }, 30000));
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3); }, 30000));
    testsupport::devsim_process& first = d.sim();  // stays running beside the second
    testsupport::devsim_process& next = d.restart_sim({"--type", "48", "--fw", "8.66.0", "--device", "5:56:8.66.0"});
    ASSERT_TRUE(next.serving());
    const QString chosen = "Connected: Modem (" + QString::fromStdString(next.pty().substr(5)) + ")";
    ASSERT_NO_FATAL_FAILURE(connect_in_chooser(d, next.pty()));
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0) == chosen && d.device_ready(5); }, 30000))
        << d.status_text(0).toStdString();
    const qint64 chosen_at = d.clock_ms();
    while (d.clock_ms() - chosen_at < 8000) {
      d.run_for(250);
      ASSERT_EQ(d.status_text(0), chosen) << "after " << d.clock_ms() - chosen_at << " ms";
    }
    EXPECT_EQ(kv_ports_open_count(), 1) << "the port left is still open";
    // Closed, not forgotten: the port left stays listed, for the menu or a command to take.
    port_list_buffer listed{};
    ASSERT_TRUE(kv_get_ports_list(&listed));
    bool still_listed = false;
    for (const port_list_entry& e : listed.entries)
      still_listed = still_listed || first.pty().substr(5) == std::string(e.name, strnlen(e.name, sizeof e.name));
    EXPECT_TRUE(still_listed) << first.pty() << " is no longer listed";
    journey::actions().add("the first devsim killed");
    first.kill();
    d.run_for(3000);
    EXPECT_EQ(d.status_text(0), chosen);
  });
  EXPECT_EQ(rc, 0);
}

// Beacon 3's setting edited in the panel; `wait_ms` later, a Connect to "a", which has no
// modem behind it, until the status bar says so.
void edit_then_connect_to_nothing(journey::driver& d, int wait_ms, std::optional<journey::tracked_edit>& e) {
  ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected: Modem"); }, 30000))
      << d.status_text(0).toStdString();
  ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3); }, 30000));
  d.click_device(3);
  QString held;
  ASSERT_TRUE(d.wait_until(
      [&] {
        journey::open_group_of(d, journey::kSoakRow, journey::kSoakGroup);
        held = journey::panel_value(journey::kSoakRow).trimmed();
        return !held.isEmpty() && held != "No data";
      },
      30000))
      << "the cell shows \"" << held.toStdString() << "\"";
  e = journey::edit_setting(d, 3, journey::kSoakRow, held == "42" ? "43" : "42", 30000);
  ASSERT_TRUE(e.has_value());
  if (wait_ms) d.run_for(wait_ms);
  ASSERT_NO_FATAL_FAILURE(connect_in_chooser(d, "a"));
  ASSERT_TRUE(d.wait_until([&] { return d.status_text(0) == "No plug: a"; }, 15000))
      << d.status_text(0).toStdString();
}

// The operator edits a beacon's setting and at once connects to another port name, one
// with no modem behind it: the port left takes the device along, and the edit is either
// written before the port goes or told not written, at each moment of its way out.
struct port_choice_moment {
  const char* name;
  int wait_ms;  // between the edit and the Connect
};
void PrintTo(const port_choice_moment& m, std::ostream* os) { *os << m.name; }

class edit_then_port_choice : public testing::TestWithParam<port_choice_moment> {};

TEST_P(edit_then_port_choice, the_waiting_edit_is_written_or_told_not_written) {
  const port_choice_moment c = GetParam();
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    std::optional<journey::tracked_edit> e;
    ASSERT_NO_FATAL_FAILURE(edit_then_connect_to_nothing(d, c.wait_ms, e));
    const std::string lost = journey::unchecked_edits(d, {*e});
    EXPECT_TRUE(lost.empty()) << lost;
  });
  EXPECT_EQ(rc, 0);
}

INSTANTIATE_TEST_SUITE_P(journey, edit_then_port_choice,
                         testing::Values(port_choice_moment{"at_once_in_the_commit_delay", 0},
                                         port_choice_moment{"late_in_the_commit_delay", 700},
                                         port_choice_moment{"with_the_write_on_its_way", 1100}),
                         [](const testing::TestParamInfo<port_choice_moment>& p) { return p.param.name; });

// The same edit and Connect, then back to the modem's own port, at once or once the
// panel's commit delay ran out while the port was away: the beacon comes back, its
// ultrasound block is read again and its cell shows what the row holds, not "No data";
// the edit is written or told not written, and an edit told when the beacon left is not
// told again when it is back, as another identity's.
struct return_case {
  const char* name;
  int wait_ms;       // between the edit and the Connect
  int away_ms;       // on the port with nothing behind it, once it says so
  bool click_again;  // the beacon clicked once it is back
};
void PrintTo(const return_case& c, std::ostream* os) { *os << c.name; }
class edit_then_port_return : public testing::TestWithParam<return_case> {};

TEST_P(edit_then_port_return, the_beacons_cell_shows_its_block_read_anew) {
  const return_case c = GetParam();
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    std::optional<journey::tracked_edit> e;
    ASSERT_NO_FATAL_FAILURE(edit_then_connect_to_nothing(d, c.wait_ms, e));
    if (c.away_ms) d.run_for(c.away_ms);
    ASSERT_NO_FATAL_FAILURE(connect_in_chooser(d, d.sim().pty()));
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected: Modem"); }, 30000))
        << d.status_text(0).toStdString();
    vz::trobot_vodudoduz_parameters* beacon = nullptr;
    ASSERT_TRUE(d.wait_until(
        [&] {
          beacon = d.device(3);
          return beacon && beacon->active && beacon->ultrasound_read && !d.device_button(3).isNull();
        },
        30000))
        << "beacon 3 never came back with its block read";
    if (c.click_again) d.click_device(3);
    QString cell;
    EXPECT_TRUE(d.wait_until(
        [&] {
          journey::open_group_of(d, journey::kSoakRow, journey::kSoakGroup);
          cell = journey::panel_value(journey::kSoakRow).trimmed();
          return !cell.isEmpty() && cell != "No data" && cell.toStdString() == beacon->rows.duty->grid_value_text();
        },
        30000))
        << "the cell shows \"" << cell.toStdString() << "\", the row holds \"" << beacon->rows.duty->grid_value_text()
        << "\" (no data " << beacon->rows.duty->no_data << ", modified " << beacon->rows.duty->modified << ")";
    const std::string lost = journey::unchecked_edits(d, {*e});
    EXPECT_TRUE(lost.empty()) << lost;
    // What the operator was told is so: an edit told not written when the beacon left is
    // not told again, under another name or as another identity's, when it is back.
    for (const auto& [at, line] : d.messages_seen()) {
      if (at < e->at_ms) continue;
      EXPECT_FALSE(line.contains("another identity")) << "[" << at << " ms] " << line.toStdString();
      if (line.contains("changes not written"))
        EXPECT_TRUE(line.startsWith(QString::fromStdString(e->device_name) + ":"))
            << "[" << at << " ms] " << line.toStdString();
    }
  });
  EXPECT_EQ(rc, 0);
}

INSTANTIATE_TEST_SUITE_P(journey, edit_then_port_return,
                         testing::Values(return_case{"at_once_and_back_at_once", 0, 0, true},
                                         return_case{"at_once_and_back_after_the_commit_delay", 0, 1500, false},
                                         return_case{"with_the_write_on_its_way", 1100, 1500, true}),
                         [](const testing::TestParamInfo<return_case>& p) { return p.param.name; });

}  // namespace

namespace {

// A beacon alone on the port is connected, but the status bar names it as what it is: not
// the main modem, which the program would return to.
TEST(journey, a_beacon_alone_on_the_port_is_named_as_not_the_main_modem) {
  journey::run_options o;
  o.devsim_args = {"--type", "30", "--fw", "8.66.0"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    const QString port = QString::fromStdString(d.sim().pty().substr(std::string("/dev/").size()));
    EXPECT_TRUE(d.wait_until(
        [&] {
          return d.status_text(0) == "NOT the main modem on " + port + " - Beacon (" + port +
                                         ") - returning to modem cpu ";
        },
        30000))
        << d.status_text(0).toStdString();
    EXPECT_FALSE(d.device_button(0).isNull());
  });
  EXPECT_EQ(rc, 0);
}

// Every address has its cell on the device bar in address order, so device 20 lies past the
// first page of a narrow bar: the page switch's down arrow brings it, and a click selects it.
TEST(journey, a_device_past_the_first_page_of_the_bar_is_paged_to_and_selected) {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "20:57:8.66.0"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.device(20) && d.device(20)->active; }, 30000));
    auto* pager = d.device_bar()->findChild<vz::page_switch*>("butons_page");
    ASSERT_NE(pager, nullptr);
    for (int press = 0; press < 30 && d.device_button(20).isNull(); ++press) {
      d.click(pager->down(), pager->down()->rect().center());
      d.run_for(50);
    }
    ASSERT_FALSE(d.device_button(20).isNull()) << "no page of the bar shows device 20";
    d.click_device(20);
    EXPECT_TRUE(d.wait_until([&] { return d.devices().selected_device() == d.device(20); }, 15000));
    // Paged back, device 20 leaves the page and device 0's slot stays.
    for (int press = 0; press < 30 && d.devices().device_bar_offset > 0; ++press) {
      d.click(pager->up(), pager->up()->rect().center());
      d.run_for(50);
    }
    EXPECT_TRUE(d.device_button(20).isNull());
    EXPECT_FALSE(d.device_button(0).isNull());
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
