// A beacon's setting edited in the parameter panel: the value reaches the device; a value
// the row refuses writes nothing; an edit caught by a link silence still reaches the device
// once it answers again, or the operator is told it failed, and the bar recovers; an edit
// made while an oscilloscope window stands over the program reaches the device; a scripted
// change reaches the modem whether the panel shows or not, and its saves leave the GUI
// thread free while the disk holds their flushes.
#include <sys/stat.h>

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/util/program_folder.h"
#include "base/util/switches.h"
#include "devices/links/device_links.h"
#include "devices/records/bar_button.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "journeys/journey.h"
#include "journeys/panel_edit.h"
#include "support/held_disk.h"

namespace {

using journey::kSoakRow;

// Beacon 3 selected and its setting read: the value the device holds.
QString beacon_ready(journey::driver& d) {
  EXPECT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
  EXPECT_TRUE(d.wait_until([&] { return !d.device_button(3).isNull(); }, 30000));
  d.click_device(3);
  EXPECT_TRUE(d.wait_until([&] {
    const auto* s = d.devices().selected_device();
    return s && s->radio_address == 3;
  }, 5000)) << "a click on its button selects beacon 3";
  const bool shown = d.wait_until(
      [&] {
        journey::open_group_of(d, kSoakRow, journey::kSoakGroup);
        const QString v = journey::panel_value(kSoakRow).trimmed();
        return !v.isEmpty() && v != "No data";
      },
      30000);
  EXPECT_TRUE(shown) << "the panel shows no \"" << kSoakRow.toStdString() << "\"";
  return journey::panel_value(kSoakRow);
}

// The modem on the port with its router block read: its update-rate row, or null (failed).
vz::tvodudoduz_parameter_enum* modem_rate_row(journey::driver& d) {
  EXPECT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
  vz::trobot_vodudoduz_parameters* modem = d.devices().device0();
  EXPECT_NE(modem, nullptr);
  if (!modem) return nullptr;
  EXPECT_TRUE(d.wait_until([&] { return modem->router_read && modem->rows.location_update_rate; }, 30000));
  return modem->rows.location_update_rate;
}

// A command given through the command file, answered "OK <its word>".
bool script_answers_ok(journey::driver& d, const std::string& command) {
  const std::string result = vz::program_file("_kv_cmd_result.txt");
  const std::string ok = "OK " + command.substr(0, command.find(' '));
  std::remove(result.c_str());
  std::ofstream(vz::program_file("_kv_cmd.txt"), std::ios::binary) << command << "\r\n";
  const bool answered =
      d.wait_until([&] { return testsupport::read_file(result).find(ok) != std::string::npos; }, 10000);
  EXPECT_TRUE(answered) << command << ": " << testsupport::read_file(result);
  return answered;
}

// The value the edit puts in: another than the device holds.
QString other_than(const QString& held) { return held.trimmed() == "42" ? "43" : "42"; }

TEST(journey, an_edited_setting_reaches_the_device) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    const QString held = beacon_ready(d);
    if (HasFailure()) return;
    const QString value = other_than(held);
    const auto e = journey::edit_setting(d, 3, kSoakRow, value);
    ASSERT_TRUE(e.has_value());
    EXPECT_TRUE(d.wait_until([&] { return journey::writes_to(d.devsim_writes(), 3) > e->writes_before; }, 15000))
        << "devsim: " << d.devsim_writes();
    EXPECT_TRUE(d.wait_until([&] { return journey::panel_value(kSoakRow).trimmed() == value; }, 10000))
        << "the cell shows " << journey::panel_value(kSoakRow).toStdString();
  });
  EXPECT_EQ(rc, 0);
}

TEST(journey, a_refused_value_writes_nothing) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    const QString held = beacon_ready(d);
    if (HasFailure()) return;
    for (const QString& refused : {QString("300"), QString("-5")}) {
      const auto e = journey::edit_setting(d, 3, kSoakRow, refused);
      ASSERT_TRUE(e.has_value());
      // The range error reaches the operator.
      EXPECT_TRUE(d.wait_until([&] { return d.closed_dialogs().size() > 0; }, 15000)) << refused.toStdString();
      // Longer than an accepted value takes to go out (a second after the last change).
      d.run_for(4000);
      EXPECT_EQ(journey::writes_to(d.devsim_writes(), 3), e->writes_before)
          << refused.toStdString() << " was written: " << d.devsim_writes();
      EXPECT_EQ(journey::panel_value(kSoakRow).trimmed(), held.trimmed()) << "after " << refused.toStdString();
    }
  });
  EXPECT_EQ(rc, 0);
}

// The transmitter oscilloscope opened over the selected beacon: an edit of the beacon's
// setting still reaches the device while the window is open, and after it closes.
TEST(journey, an_edit_made_while_the_transmitter_oscilloscope_is_open_reaches_the_device) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    const QString held = beacon_ready(d);
    if (HasFailure()) return;
    QAction* item = d.menu_item("TX n-channel oscilloscope");
    ASSERT_NE(item, nullptr);
    d.click_menu_item(item);
    QWidget* scope = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (scope = d.window("Oscilloscope")) != nullptr; }, 15000));
    d.run_for(2000);
    EXPECT_EQ(journey::panel_value(kSoakRow).trimmed(), held.trimmed()) << "with the oscilloscope open";
    for (const QString& value : {other_than(held), QString("77")}) {
      const auto e = journey::edit_setting(d, 3, kSoakRow, value);
      ASSERT_TRUE(e.has_value()) << value.toStdString();
      const std::string lost = journey::unreported_edits(d, {*e});
      EXPECT_TRUE(lost.empty()) << lost << "devsim: " << d.devsim_writes();
      EXPECT_TRUE(d.wait_until([&] { return journey::panel_value(kSoakRow).trimmed() == value; }, 10000))
          << "the cell shows " << journey::panel_value(kSoakRow).toStdString();
      // Closed with its own Close button.
      if (scope && scope->isVisible()) {
        QPushButton* close = nullptr;
        for (auto* b : scope->findChildren<QPushButton*>())
          if (b->text() == "Close") close = b;
        ASSERT_NE(close, nullptr);
        d.click(close, close->rect().center());
        ASSERT_TRUE(d.wait_until([&] { return !scope->isVisible(); }, 15000));
      }
    }
  });
  EXPECT_EQ(rc, 0);
}

// Keys typed after an edit while the network modem window is open: into the main window,
// and into that window before it closes. None reaches the closed cell editor: kept in a
// hidden box, they came back at the next edit as the editor's own refusal ("Here must be
// integer number"), and the edit typed then had to wait on that refusal.
TEST(journey, keys_typed_after_an_edit_reach_no_hidden_editor) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    beacon_ready(d);
    if (HasFailure()) return;
    d.click_menu_item(d.menu_item("Hubrex via UDP"));
    QWidget* dialog = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (dialog = d.window("hubrex via UDP")) != nullptr; }, 15000));
    const auto stray_keys = [&](const char* where) {
      for (const auto& [key, mods] : {std::pair{Qt::Key_Minus, Qt::NoModifier}, {Qt::Key_7, Qt::NoModifier},
                                      {Qt::Key_Delete, Qt::ShiftModifier}}) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) continue;
        EXPECT_TRUE(focus->isVisible()) << where << ": the hidden " << focus->metaObject()->className()
                                        << " has the focus";
        d.key(focus, key, mods);
      }
    };
    struct moment {
      const char* name;
      bool into_the_dialog;  // typed into the dialog, then the dialog closed
      const char *first, *then;
    };
    for (const moment& m : {moment{"into the main window", false, "51", "52"},
                            moment{"into the dialog before it closes", true, "53", "54"}}) {
      SCOPED_TRACE(m.name);
      const auto first = journey::edit_setting(d, 3, kSoakRow, m.first);
      ASSERT_TRUE(first.has_value());
      if (m.into_the_dialog) {
        journey::activate_for_click(dialog);
        stray_keys("in the dialog");
        dialog->close();
        d.run_for(200);
      }
      stray_keys("in the main window");
      const auto then = journey::edit_setting(d, 3, kSoakRow, m.then);
      ASSERT_TRUE(then.has_value());
      EXPECT_EQ(then->entered.toStdString(), m.then);
      const std::string lost = journey::unchecked_edits(d, {*first, *then});
      EXPECT_TRUE(lost.empty()) << lost;
      for (const journey::closed_dialog& c : d.closed_dialogs())
        EXPECT_LT(c.at_ms, first->at_ms) << "a dialog after the edit: " << c.text.toStdString();
    }
  });
  EXPECT_EQ(rc, 0);
}

TEST(journey, an_edit_caught_by_a_silence_is_written_after_it_or_told_failed) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    const QString held = beacon_ready(d);
    if (HasFailure()) return;
    const QString value = other_than(held);
    const auto e = journey::edit_setting(d, 3, kSoakRow, value);
    ASSERT_TRUE(e.has_value());
    d.run_for(700);
    d.devsim_send("fault silence 10");
    const std::string lost = journey::unreported_edits(d, {*e});
    EXPECT_TRUE(lost.empty()) << lost << "devsim: " << d.devsim_writes();
    // Answers came back: the bar shows the beacon as answering again.
    vz::trobot_vodudoduz_parameters* b = d.device(3);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(d.wait_until([&] { return b->button && !b->button->caption.ends_with("-?"); }, 15000))
        << "the bar still shows " << b->button->caption;
  });
  EXPECT_EQ(rc, 0);
}

// Another unit answers at beacon 3's address while an edit of its setting waits in the
// panel's commit delay: a mobile beacon, with the beacon's CPU id or another. What was
// edited for the beacon is not written to the newcomer, neither then nor once its blocks
// are read, and the operator is told so under the name the beacon had when it was edited.
struct newcomer_case {
  const char* name;
  const char* devsim;
};
void PrintTo(const newcomer_case& c, std::ostream* os) { *os << c.name; }
class edit_then_newcomer : public testing::TestWithParam<newcomer_case> {};

TEST_P(edit_then_newcomer, the_waiting_edit_is_told_not_written_under_the_edited_name) {
  const newcomer_case c = GetParam();
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    const QString held = beacon_ready(d);
    if (HasFailure()) return;
    const auto e = journey::edit_setting(d, 3, kSoakRow, other_than(held), 30000);
    ASSERT_TRUE(e.has_value());
    d.devsim_send(c.devsim);
    EXPECT_TRUE(d.wait_until([&] { return journey::told_not_written(d, *e); }, 30000))
        << "never told that " << e->device_name << "'s \"" << kSoakRow.toStdString()
        << "\" was not written; told since:" << [&] {
             std::string out;
             for (const auto& [at, line] : d.messages_seen())
               if (at >= e->at_ms) out += "\n  [" + std::to_string(at) + "] " + line.simplified().toStdString();
             return out;
           }();
    // Time for a write that would still go out, once the newcomer's blocks are read.
    d.run_for(5000);
    const std::vector<int> written = journey::written_since(d, *e);
    EXPECT_EQ(std::count(written.begin(), written.end(), e->value.toInt()), 0)
        << "the beacon's edit was written to the newcomer; devsim: " << d.devsim_writes();
  });
  EXPECT_EQ(rc, 0);
}

INSTANTIATE_TEST_SUITE_P(
    journey, edit_then_newcomer,
    testing::Values(newcomer_case{"of_another_type", "reidentify 3 57"},
                    newcomer_case{"of_another_type_and_cpu_id", "reidentify 3 57 B0B1B2B3B4B5B6B7B8B9BABB"}),
    [](const testing::TestParamInfo<newcomer_case>& p) { return p.param.name; });

// The disk holds every flush until the end: a change of the modem's update rate still goes
// out, and the saves it makes (the map's autosave after the router write) rename at once and
// leave their flush to the flushing thread; none waits on the disk on the GUI thread. Nor
// does the command file's removal or the replacing of its answer.
TEST(journey, a_change_saved_while_the_disk_holds_its_flushes_leaves_the_gui_thread_free) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    vz::tvodudoduz_parameter_enum* rate = modem_rate_row(d);
    ASSERT_NE(rate, nullptr);
    testsupport::held_disk disk;
    ASSERT_TRUE(script_answers_ok(d, "setrate 4"));
    EXPECT_TRUE(d.wait_until([&] { return !rate->modified; }, 15000)) << "the row still waits for its write";
    EXPECT_TRUE(d.wait_until([&] { return disk.flush_held(); }, 10000)) << "the change saved no file";
    EXPECT_EQ(disk.on_writer_thread(), 0) << "a save waited on the disk on the GUI thread";
    // The next command: its file and the answer it replaces lose their names at once, and
    // are freed (which waits on the disk as long as a flush) on the flushing thread, held
    // behind the flush.
    const std::string command = vz::program_file("_kv_cmd.txt"),
                      result = vz::program_file("_kv_cmd_result.txt");
    const std::string folder = std::filesystem::path(command).parent_path().string();
    struct stat command_file {
    }, old_answer{};
    ASSERT_EQ(::stat(result.c_str(), &old_answer), 0);
    std::ofstream(command, std::ios::binary) << "setrate 8\r\n";
    ASSERT_EQ(::stat(command.c_str(), &command_file), 0);
    const auto answered = [&] {
      struct stat now {};
      return ::stat(result.c_str(), &now) == 0 && now.st_ino != old_answer.st_ino &&
             testsupport::read_file(result).find("OK setrate") != std::string::npos;
    };
    ASSERT_TRUE(d.wait_until(answered, 10000)) << testsupport::read_file(result);
    EXPECT_FALSE(std::filesystem::exists(command));
    EXPECT_TRUE(testsupport::file_still_there(command_file, folder))
        << "the command file was freed on the GUI thread";
    EXPECT_TRUE(testsupport::file_still_there(old_answer, folder))
        << "the replaced answer was freed on the GUI thread";
    disk.release();
    vz::settle_file_flushes();
    EXPECT_FALSE(testsupport::file_still_there(command_file, folder));
    EXPECT_FALSE(testsupport::file_still_there(old_answer, folder));
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace

// "panel <address> profiles <k>" from a script opens that device's k-th profile group alone
// and scrolls the parameter panel so that the profiles stand at its top.
TEST(journey, a_scripted_panel_profiles_opens_the_profile_at_the_top_of_the_panel) {
  journey::run_options o;
  o.settings_lines = {"view_advanced= 1"};  // the sensor fusion group shows in the advanced view
  const int rc = journey::run_program_with(o, [](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(7) && d.device(7)->active; }, 30000));
    vz::trobot_vodudoduz_parameters* rovik = d.device(7);
    vz::tvodudoduz_parameters_group* profiles = rovik->rows.profiles;
    ASSERT_NE(profiles, nullptr);
    std::vector<vz::tvodudoduz_parameters_group*> groups;
    for (const auto& child : profiles->children)
      if (auto* g = dynamic_cast<vz::tvodudoduz_parameters_group*>(child.row)) groups.push_back(g);
    ASSERT_GE(groups.size(), 3u);

    const std::string result = vz::program_file("_kv_cmd_result.txt");
    std::remove(result.c_str());
    std::ofstream(vz::program_file("_kv_cmd.txt"), std::ios::binary) << "panel 7 profiles 2\r\n";
    ASSERT_TRUE(d.wait_until([&] { return testsupport::read_file(result).find("OK panel: ") != std::string::npos; }, 10000))
        << testsupport::read_file(result);
    EXPECT_NE(testsupport::read_file(result).find("fusion group shown=True"), std::string::npos)
        << testsupport::read_file(result);
    for (size_t i = 0; i < groups.size(); ++i) EXPECT_EQ(groups[i]->expanded, i == 1) << "profile " << i + 1;
    vz::Tvodudoduz_symb_form* panel = journey::parameter_panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_GE(profiles->grid_row, 1) << "the profiles are in the panel";
    // The row above the profiles at the top, or the panel scrolled to its end where the
    // rows below the profiles are too few to take them higher.
    QScrollBar* bar = panel->grid()->verticalScrollBar();
    EXPECT_TRUE(d.wait_until(
        [&] {
          return panel->top_row() == profiles->grid_row - 1 ||
                 (bar->value() == bar->maximum() && panel->top_row() < profiles->grid_row);
        },
        3000))
        << "top row " << panel->top_row() << ", profiles at " << profiles->grid_row << ", scrolled " << bar->value()
        << " of " << bar->maximum();
    EXPECT_GT(panel->top_row(), 0);
  });
  EXPECT_EQ(rc, 0);
}

// A scripted change goes out when the device list says, whether the parameter panel shows
// or not: "setrate" changes the modem's update-rate row and leaves the write to the list's
// countdown; the modem receives a write of its router block and the row waits no more.
TEST(journey, a_scripted_change_reaches_the_modem_with_the_panel_hidden_or_shown) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    vz::tvodudoduz_parameter_enum* rate = modem_rate_row(d);
    ASSERT_NE(rate, nullptr);
    const struct {
      bool panel_shown;
      const char* command;
      int32_t index;
    } cases[] = {{false, "setrate 4", 3}, {true, "setrate 8", 4}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.command);
      vz::set_parameter_panel_visible(c.panel_shown);
      vz::Tvodudoduz_symb_form* panel = journey::parameter_panel();
      ASSERT_NE(panel, nullptr);
      EXPECT_EQ(panel->isVisible(), c.panel_shown);
      // The unit on the port takes its writes as address 255; its router block is 5000.
      const auto router_writes = [&] {
        const std::string all = d.devsim_writes();
        size_t n = 0;
        for (size_t at = all.find(" 255:5000:"); at != std::string::npos; at = all.find(" 255:5000:", at + 1)) ++n;
        return n;
      };
      const size_t before = router_writes();
      ASSERT_TRUE(script_answers_ok(d, c.command));
      EXPECT_TRUE(d.wait_until([&] { return router_writes() > before; }, 15000))
          << "devsim: " << d.devsim_writes();
      EXPECT_TRUE(d.wait_until([&] { return !rate->modified; }, 15000)) << "the row still waits for its write";
      EXPECT_EQ(rate->value(), c.index);
    }
  });
  EXPECT_EQ(rc, 0);
}

// A beacon's link rows (supply, time from reset, RSSI, temperature) show in the panel what
// the rows hold as soon as the device's answers make them known: a value that stays the
// same across answers still reaches its cell, and no cell keeps the blank of before.
TEST(journey, a_beacons_link_rows_show_in_the_panel_what_they_hold) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3); }, 30000));
    d.click_device(3);
    vz::trobot_vodudoduz_parameters* beacon = d.device(3);
    ASSERT_NE(beacon, nullptr);
    vz::Tvodudoduz_symb_form* panel = journey::parameter_panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(d.wait_until([&] { return d.devices().selected_device() == beacon; }, 10000));
    vz::tdevice_rows& rows = beacon->rows;
    const std::vector<vz::tvodudoduz_parameter*> link_rows = {rows.supply_voltage, rows.time_from_reset, rows.rssi,
                                                              rows.measured_temperature};
    ASSERT_TRUE(d.wait_until(
        [&] { return std::all_of(link_rows.begin(), link_rows.end(), [](auto* r) { return r && r->value_known; }); },
        30000))
        << "the beacon's answers never made its link rows known";
    // Let the panel's refresh and a few more answers pass; each cell then says what its row says.
    d.run_for(3000);
    for (vz::tvodudoduz_parameter* r : link_rows) {
      SCOPED_TRACE(r->caption());
      ASSERT_GE(r->grid_row, 0) << "not laid out in the panel";
      const std::string cell = panel->cell_text(1, r->grid_row);
      EXPECT_FALSE(QString::fromStdString(cell).trimmed().isEmpty()) << "a known row shows a blank cell";
      EXPECT_EQ(QString::fromStdString(cell).trimmed().toStdString(), r->grid_value_text());
    }
  });
  EXPECT_EQ(rc, 0);
}

// On the run script's network (a modem, four beacons and two mobile beacons on a line paced
// at 115200 baud), a beacon selected once keeps its link rows (supply, time from reset,
// RSSI, temperature) filled in the panel, each cell saying what its row holds, 12 s and
// 25 s after the selection; the modem selected then shows its carrier frequency, not 0.0.
TEST(journey, a_beacon_selected_once_on_the_run_scripts_network_keeps_its_link_rows_filled) {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                   "--device", "5:56:8.66.0", "--device", "6:56:8.66.0", "--device", "7:57:8.66.0",
                   "--device", "8:57:8.66.0", "--baud", "115200"};
  const int rc = journey::run_program_with(o, [](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 60000));
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3) && !d.device_button(3).isNull(); }, 60000));
    vz::trobot_vodudoduz_parameters* beacon = d.device(3);
    ASSERT_NE(beacon, nullptr);
    d.click_device(3);
    ASSERT_TRUE(d.wait_until([&] { return d.devices().selected_device() == beacon; }, 10000));
    const qint64 selected_at = d.clock_ms();
    vz::Tvodudoduz_symb_form* panel = journey::parameter_panel();
    ASSERT_NE(panel, nullptr);
    const vz::tdevice_rows& rows = beacon->rows;
    const std::vector<vz::tvodudoduz_parameter*> link_rows = {rows.supply_voltage, rows.time_from_reset, rows.rssi,
                                                              rows.measured_temperature};
    for (const qint64 at : {12000, 25000}) {
      SCOPED_TRACE(std::to_string(at / 1000) + " s after the selection");
      d.run_for(int(std::max<qint64>(0, selected_at + at - d.clock_ms())));
      for (vz::tvodudoduz_parameter* r : link_rows) {
        ASSERT_NE(r, nullptr);
        SCOPED_TRACE(r->caption());
        ASSERT_GE(r->grid_row, 0) << "not laid out in the panel";
        EXPECT_TRUE(r->value_known) << "the beacon's answers left the row unknown";
        const QString cell = QString::fromStdString(panel->cell_text(1, r->grid_row)).trimmed();
        EXPECT_FALSE(cell.isEmpty()) << "blank; the row holds \"" << r->grid_value_text() << "\"";
        EXPECT_EQ(cell.toStdString(), r->grid_value_text());
      }
    }
    d.click_device(0);
    ASSERT_TRUE(d.wait_until([&] { return d.devices().selected_device() == d.devices().device0(); }, 10000));
    QString carrier;
    EXPECT_TRUE(d.wait_until(
        [&] {
          carrier = journey::panel_value("Carrier frequency").trimmed();
          return !carrier.isEmpty() && carrier.toDouble() > 0;
        },
        10000))
        << "the modem's carrier shows \"" << carrier.toStdString() << "\"";
  });
  EXPECT_EQ(rc, 0);
}

// Edits of a beacon's setting met by a link silence at each moment of their way to the
// device: before the write is queued, while it waits for the commit, sent and its answer
// lost, answered with an exception, several edits of the same register in a row with a
// silence between, a silence long enough for the beacon's exchanges to back off as far
// as they go while another device is selected, the log player's Play pressed while the
// write waits or before the edit (the player holds device polling until its window closes;
// a second edit made while the first one's message stands is told again), and the
// device's Reset pressed before, after or between edits (devsim's beacon restarts on it,
// and the program confirms the restart). Once answers come back, every edit is written
// or the operator is told it was not: the check the soak makes of its edits. The cases
// run one after another in one run of the program, each once the beacon answers again
// and has nothing left to write; a case's closing steps (the player closed, and the held
// edit then written) run after the check.
TEST(journey, edits_met_by_a_silence_at_each_moment_are_written_or_told_not_written) {
  struct step {
    enum {
      edit,
      devsim,
      wait,
      select,
      key,
      silence_to_ceiling,
      player_play,
      player_close,
      written,
      reset,
      reset_told
    } kind;
    QString text;  // the value typed, or devsim's command
    int n = 0;     // a wait's length, the address selected, the key, the clicks on Reset
  };
  using s = step;
  struct case_ {
    const char* name;
    std::vector<step> steps;
    std::vector<step> after_check = {};
  };
  const std::vector<case_> cases = {
      {"silence at once, before the write is queued", {{s::edit, "54"}, {s::devsim, "fault silence 25"}}},
      {"silence during the commit delay, then another",
       {{s::edit, "61"}, {s::wait, {}, 300}, {s::devsim, "fault silence 25"}, {s::devsim, "fault silence 10"}}},
      {"the write sent and its answer lost", {{s::edit, "47"}, {s::wait, {}, 1100}, {s::devsim, "fault silence 25"}}},
      {"the write answered with an exception, then silences",
       {{s::edit, "66"},
        {s::wait, {}, 1100},
        {s::devsim, "fault exception 4 6"},
        {s::devsim, "fault silence 25"},
        {s::devsim, "fault silence 25"},
        {s::devsim, "fault silence 10"}}},
      {"exceptions of an unknown function at once, the write waiting its commit delay",
       {{s::edit, "52"}, {s::devsim, "fault exception 3 1"}}},
      {"an edit, the modem selected, exceptions of an unknown function, another edit, busy exceptions, silences",
       {{s::edit, "52"},
        {s::wait, {}, 700},
        {s::select, {}, 0},
        {s::wait, {}, 300},
        {s::devsim, "fault exception 3 1"},
        {s::edit, "37"},
        {s::wait, {}, 1000},
        {s::devsim, "fault exception 4 6"},
        {s::devsim, "fault silence 3"},
        {s::devsim, "fault silence 3"}}},
      {"exceptions of an unknown function through the commit delay and the write",
       {{s::edit, "58"}, {s::wait, {}, 600}, {s::devsim, "fault exception 12 1"}}},
      {"busy exceptions through the commit delay and the write",
       {{s::edit, "59"}, {s::wait, {}, 600}, {s::devsim, "fault exception 12 6"}}},
      {"three edits of the register, a silence between",
       {{s::edit, "54"}, {s::edit, "81"}, {s::devsim, "fault silence 10"}, {s::edit, "32"},
        {s::devsim, "fault silence 25"}}},
      {"three edits, an exception, the modem selected, silences",
       {{s::edit, "55"},
        {s::edit, "82"},
        {s::edit, "33"},
        {s::devsim, "fault exception 4 6"},
        {s::devsim, "fault silence 25"},
        {s::select, {}, 0},
        {s::devsim, "fault silence 25"},
        {s::devsim, "fault silence 10"}}},
      {"three edits, a digit typed on the grid, an exception, the modem selected, silences",
       {{s::edit, "56"},
        {s::edit, "83"},
        {s::edit, "34"},
        {s::key, {}, Qt::Key_1},
        {s::devsim, "fault exception 4 6"},
        {s::devsim, "fault silence 25"},
        {s::select, {}, 0},
        {s::devsim, "fault silence 25"},
        {s::devsim, "fault silence 10"}}},
      {"a silence long enough for the beacon's back-off to reach its ceiling, the modem selected",
       {{s::edit, "71"}, {s::select, {}, 0}, {s::silence_to_ceiling, {}, 0}, {s::wait, {}, 30000}}},
      {"a silence, then the log player's Play pressed while the write waits",
       {{s::edit, "74"}, {s::devsim, "fault silence 25"}, {s::wait, {}, 1500}, {s::player_play, {}, 0}},
       {{s::player_close, {}, 0}, {s::written, {}, 0}}},
      {"the log player's Play pressed, then an edit", {{s::player_play, {}, 0}, {s::edit, "23"}},
       {{s::player_close, {}, 0}, {s::written, {}, 0}}},
      {"Reset pressed twice, then an edit at once", {{s::reset, {}, 2}, {s::edit, "19"}}},
      {"an edit, Reset pressed twice and the log player's Play while exceptions come, then an edit",
       {{s::edit, "72"},
        {s::reset, {}, 2},
        {s::devsim, "fault exception 3 1"},
        {s::player_play, {}, 0},
        {s::devsim, "fault exception 3 1"},
        {s::wait, {}, 1500},
        {s::edit, "19"}},
       {{s::player_close, {}, 0}, {s::written, {}, 0}}},
      {"an edit, then Reset pressed twice", {{s::edit, "72"}, {s::reset, {}, 2}}},
      {"Reset, then an edit while the restart wait runs",
       {{s::reset, {}, 1}, {s::wait, {}, 2500}, {s::edit, "27"}}},
      {"Reset, then an edit once the reset's outcome is told",
       {{s::reset, {}, 1}, {s::reset_told, {}, 0}, {s::edit, "38"}}},
  };
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    for (const case_& c : cases) {
      SCOPED_TRACE(c.name);
      beacon_ready(d);
      if (HasFailure()) return;
      vz::trobot_vodudoduz_parameters* b = d.device(3);
      ASSERT_NE(b, nullptr);
      std::vector<journey::tracked_edit> edits;
      QPointer<QWidget> player;
      qint64 reset_from_ms = 0;
      const auto run_step = [&](const step& st) {
        switch (st.kind) {
          case step::edit: {
            const auto e = journey::edit_setting(d, 3, kSoakRow, st.text, 30000);
            ASSERT_TRUE(e.has_value()) << st.text.toStdString();
            edits.push_back(*e);
            break;
          }
          case step::player_play: {
            QAction* item = d.menu_item("Player");
            ASSERT_NE(item, nullptr);
            d.click_menu_item(item);
            ASSERT_TRUE(d.wait_until([&] { return (player = d.window("Player")) != nullptr; }, 15000));
            auto* play = player->findChild<QAbstractButton*>("play_button");
            ASSERT_NE(play, nullptr);
            d.click(play, play->rect().center());
            ASSERT_TRUE(d.wait_until([&] { return vz::device_links().live->log_player_active(); }, 5000))
                << "Play did not start the player";
            break;
          }
          case step::written: {
            // The last edit reaches the device once nothing holds its write any more.
            ASSERT_FALSE(edits.empty());
            const journey::tracked_edit& e = edits.back();
            const auto has_it = [&] {
              const std::vector<int> w = journey::written_since(d, e);
              return std::find(w.begin(), w.end(), e.value.toInt()) != w.end();
            };
            EXPECT_TRUE(d.wait_until(has_it, 60000)) << e.value.toStdString() << " never written; devsim: "
                                                     << d.devsim_writes();
            break;
          }
          case step::player_close:
            ASSERT_FALSE(player.isNull());
            player->close();
            ASSERT_TRUE(d.wait_until([&] { return !vz::device_links().live->log_player_active(); }, 5000))
                << "the closed player still holds the link";
            break;
          case step::reset: {
            vz::Tvodudoduz_symb_form* panel = journey::parameter_panel();
            ASSERT_NE(panel, nullptr);
            QToolButton* button = panel->reset_button();
            ASSERT_NE(button, nullptr);
            reset_from_ms = d.clock_ms();
            for (int i = 0; i < st.n; ++i) d.click(button, button->rect().center());
            break;
          }
          case step::reset_told: {
            // devsim's beacon restarts on the reset it takes, and the program sees it.
            QString outcome;
            const auto told = [&] {
              for (const auto& [at, line] : d.messages_seen())
                if (at >= reset_from_ms && line.startsWith("Reset ") &&
                    (line.contains(": done") || line.contains("NOT confirmed")))
                  outcome = line;
              return !outcome.isEmpty();
            };
            ASSERT_TRUE(d.wait_until(told, 60000)) << "the reset's outcome was never told";
            EXPECT_TRUE(outcome.contains(": done - the device restarted")) << outcome.toStdString();
            break;
          }
          case step::devsim: d.devsim_send(st.text.toStdString()); break;
          case step::wait: d.run_for(st.n); break;
          case step::select: d.click_device(st.n); break;
          case step::key:
            if (QWidget* w = QApplication::focusWidget()) d.key(w, st.n);
            break;
          case step::silence_to_ceiling: {
            // Silences one after another until the beacon's exchanges back off as far as
            // they go: each failed exchange lengthens the wait before the next.
            const bool capped = d.wait_until(
                [&] {
                  if (!b->backoff_capped) d.devsim_send("fault silence 20");
                  d.run_for(1500);
                  return b->backoff_capped;
                },
                300000);
            ASSERT_TRUE(capped) << "failed exchanges " << b->failed_exchanges;
            break;
          }
        }
      };
      for (const step& st : c.steps) {
        run_step(st);
        if (HasFatalFailure()) return;
      }
      const std::string lost = journey::unchecked_edits(d, edits);
      EXPECT_TRUE(lost.empty()) << lost << "devsim: " << d.devsim_writes();
      for (const step& st : c.after_check) {
        run_step(st);
        if (HasFatalFailure()) return;
      }
      // The next case starts with the beacon answering and nothing of it left to write.
      EXPECT_TRUE(d.wait_until([&] { return !b->block_write_pending() && !b->exchange_delayed(); }, 60000))
          << "failed exchanges " << b->failed_exchanges;
    }
  });
  EXPECT_EQ(rc, 0);
}

// The panel shows the rows of the device selected, from its first selection on: a beacon
// shows its own "Real-time player" group and neither the list's player group nor the
// map-display rows, which go with the modem only.
TEST(journey, a_device_selected_shows_its_own_rows_from_its_first_selection) {
  const QStringList map_rows = {"Stationary beacons visible", "Service zones visible", "Service zones active",
                                "Map grid visible",           "Map axes visible",      "Paired beacons angle visible",
                                "Beacons view"};
  struct case_ {
    int address;
    bool map_rows_shown;
  };
  // Each beacon's first selection comes after the modem's.
  const case_ cases[] = {{0, true}, {3, false}, {0, true}, {7, false}, {4, false}, {0, true}, {3, false}};
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    for (int a : {3, 4, 7}) ASSERT_TRUE(d.wait_until([&] { return d.device_ready(a); }, 30000)) << a;
    for (const case_& c : cases) {
      SCOPED_TRACE("device " + std::to_string(c.address));
      d.click_device(c.address);
      std::string rows;
      const auto as_expected = [&] {
        vz::Tvodudoduz_symb_form* p = journey::parameter_panel();
        if (!p) return false;
        rows.clear();
        int players = 0, map = 0;
        bool shown_device = false;
        for (int r = 0; r < p->row_count(); ++r) {
          const QString caption = QString::fromStdString(p->cell_text(0, r)).trimmed();
          rows += " | " + caption.toStdString();
          if (caption == "Real-time player") ++players;
          if (map_rows.contains(caption)) ++map;
          // devsim gives a device at address N the CPU id 00000N, and the modem another.
          if (caption == "CPU ID") {
            const QString id = QString::fromStdString(p->cell_text(1, r)).trimmed();
            shown_device = c.address == 0 ? !id.startsWith("0000") : id == QString("%1").arg(c.address, 6, 10, QChar('0'));
          }
        }
        return shown_device && players == 1 && map == (c.map_rows_shown ? int(map_rows.size()) : 0);
      };
      EXPECT_TRUE(d.wait_until(as_expected, 10000)) << "the panel shows:" << rows;
    }
  });
  EXPECT_EQ(rc, 0);
}
