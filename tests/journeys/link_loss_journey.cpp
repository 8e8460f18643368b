// Jobs cut by the link: the modem's port pulled in the middle of a firmware update and
// brought back under the same name. The operator must be told that the port went and what
// was done, and when the port is back the job starts again or says what the device holds.
#include <gmock/gmock.h>

#include <QAction>
#include <QMainWindow>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/settings/global_params.h"
#include "base/util/program_folder.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "firmware/firmware_verification.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_start.h"
#include "firmware/fw_write_progress.h"
#include "firmware/window/fw_update_form.h"
#include "app/panel/parameter_panel.h"
#include "base/state/global_state.h"
#include "base/util/switches.h"
#include "devices/blocks/main_modem_guard.h"
#include "journeys/journey.h"
#include "journeys/panel_edit.h"
#include "support/hex_image.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBeaconBase = 0x10000;

std::string write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

QStringList network(const std::string& link) {
  return {"--type", "48",          "--fw",     "8.66.0",      "--device", "3:56:8.66.0", "--device",
          "4:56:8.66.0", "--fw-after", "3:8.67.0", "--baud", "115200",   "--link",      QString::fromStdString(link)};
}

// The program on the modem behind a stable link, which a later devsim takes over: the port
// can be pulled and brought back under its name.
journey::run_options on_link(const std::string& link) {
  journey::run_options o;
  o.devsim_args = network(link);
  o.port = link;
  return o;
}

TEST(journey, a_firmware_update_cut_by_the_lost_port_is_told_and_written_again_when_the_port_is_back) {
  testsupport::temp_folder links;
  const std::string link = links.file("modem");
  const int rc = journey::run_program_with(on_link(link), [&](journey::driver& d) {
    const std::string folder = vz::exe_folder() + "firmware";
    fs::create_directories(folder);
    const std::string image = write_file(folder + "/Lumetor_4_9_v8670.hex",
                                         testsupport::hex_text(kBeaconBase, testsupport::image_bytes(32 * 512)));
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    vz::trobot_vodudoduz_parameters* beacon = nullptr;
    ASSERT_TRUE(d.wait_until(
        [&] {
          beacon = d.device(3);
          return beacon && beacon->version_known && !d.device_button(3).isNull();
        },
        30000));
    d.click_device(3);
    QAction* upload = d.menu_item("Firmware > Upload firmware");
    ASSERT_NE(upload, nullptr);
    d.click_menu_item(upload);
    vz::Tfw_update_form* wizard = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (wizard = vz::fw_update_form()) && wizard->isVisible(); }, 15000));
    ASSERT_TRUE(d.wait_until([&] { return wizard->fw_get_file() == image; }, 15000)) << wizard->fw_get_file();
    // The Default after the update is another journey's: here the write alone.
    QCheckBox* defaults = wizard->apply_default_after_update_check;
    if (defaults->isChecked()) d.click(defaults, QPoint(6, defaults->height() / 2));
    // The write runs its blocks inside the button's handler, letting events through between
    // them: the port is pulled from a timer that fires between two blocks.
    qint64 lost_at = -1;
    std::string marker_when_pulled;
    QTimer puller;
    QObject::connect(&puller, &QTimer::timeout, [&] {
      if (lost_at >= 0 || vz::fw_write_progress().current_block <= 100) return;
      // Read as the port goes: once the cut write is over and told, the marker is gone.
      marker_when_pulled = testsupport::read_file(vz::exe_folder() + "_fw_flash_in_progress.txt");
      journey::actions().add("devsim killed mid-write");
      d.sim().kill();
      lost_at = d.clock_ms();
    });
    puller.start(10);
    d.click(wizard->next_button, wizard->next_button->rect().center());
    ASSERT_TRUE(d.wait_until([&] { return lost_at >= 0; }, 60000));
    puller.stop();
    // The marker of a running write names the file being written.
    EXPECT_THAT(marker_when_pulled, testing::HasSubstr("Lumetor_4_9_v8670.hex"));

    // ---- Told within seconds: the write ended, what was sent, nothing installed ----
    EXPECT_TRUE(d.wait_until([&] { return wizard->wizard().stage == vz::fw_stage_done; }, 20000))
        << "the wizard still writes: " << wizard->fw_update_label->text().toStdString();
    const std::string told = wizard->fw_update_label->text().toStdString();
    EXPECT_THAT(told, testing::HasSubstr("went away"));
    EXPECT_THAT(told, testing::HasSubstr("nothing was installed"));
    EXPECT_THAT(told, testing::HasSubstr("keeps its firmware v8.66.0"));
    EXPECT_TRUE(wizard->label_fail->isVisible());
    EXPECT_TRUE(d.wait_until([&] { return d.told_failure_since(lost_at); }, 10000));
    EXPECT_TRUE(d.wait_until([&] { return d.main()->windowTitle().contains("NOTHING INSTALLED"); }, 10000))
        << d.main()->windowTitle().toStdString();
    EXPECT_FALSE(fs::exists(vz::exe_folder() + "_fw_flash_in_progress.txt")) << "the write ended";

    // ---- The port comes back under its name: the wizard offers the write again ----
    testsupport::devsim_process& back = d.restart_sim(network(link));
    ASSERT_TRUE(back.serving());
    EXPECT_TRUE(d.wait_until([&] { return wizard->fw_update_label->text().contains("The port is back"); }, 60000))
        << wizard->fw_update_label->text().toStdString();
    ASSERT_TRUE(wizard->next_button->isEnabled());
    d.click(wizard->next_button, wizard->next_button->rect().center());
    EXPECT_TRUE(d.wait_until([&] { return wizard->wizard().stage == vz::fw_stage_done && vz::fw_start_state().write_ok; },
                             120000))
        << "the repeated write did not end well: " << wizard->fw_update_label->text().toStdString();
    EXPECT_EQ(back.ask("identity 3", "IDENTITY"), "IDENTITY 3 56 8.67.0 COMMITS 1");
    wizard->close();
  });
  EXPECT_EQ(rc, 0);
}

// "Write all" (every settings block of the beacon) with the port pulled a quarter of a
// second after the press: the operator is told within seconds that the writes did not go,
// and once the port is back the same press writes the blocks.
TEST(journey, a_write_all_cut_by_the_lost_port_is_told_and_goes_out_when_pressed_again) {
  testsupport::temp_folder links;
  const std::string link = links.file("modem");
  const int rc = journey::run_program_with(on_link(link), [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    ASSERT_TRUE(d.wait_until([&] { return !d.device_button(3).isNull(); }, 30000));
    // "Write all" is an engineer's button.
    vz::set_interface_mode_value(1);
    vz::apply_interface_mode(1);
    d.click_device(3);
    vz::trobot_vodudoduz_parameters* beacon = nullptr;
    ASSERT_TRUE(d.wait_until(
        [&] {
          beacon = d.device(3);
          return beacon && beacon->control_read && beacon->ultrasound_read && beacon->radio_block.answered;
        },
        30000));
    vz::Tvodudoduz_symb_form* panel = journey::parameter_panel();
    ASSERT_NE(panel, nullptr);
    QToolButton* write_all = panel->write_all_button();
    ASSERT_TRUE(d.wait_until([&] { return write_all->isEnabled() && write_all->isVisible(); }, 5000));
    const int writes_before = journey::writes_to(d.devsim_writes(), 3);
    // A modem that answers as slowly as a busy radio network does: the blocks are still
    // going out when the port is pulled.
    d.devsim_send("fault late 40 150");
    d.click(write_all, write_all->rect().center());
    d.run_for(260);
    ASSERT_TRUE(beacon->block_write_pending()) << "every block went out before the port was pulled";
    journey::actions().add("devsim killed after Write all");
    d.sim().kill();
    const qint64 lost_at = d.clock_ms();
    EXPECT_TRUE(d.wait_until([&] { return d.told_failure_since(lost_at); }, 10000))
        << "nothing said the writes were cut off";
    bool named = false;
    for (const auto& [at, line] : d.messages_seen())
      if (at >= lost_at && line.contains("not written")) named = true;
    std::string seen;
    for (const auto& [at, line] : d.messages_seen()) seen += std::to_string(at) + " " + line.toStdString() + "\n";
    EXPECT_TRUE(named) << "no message says the settings were not written; lost at " << lost_at << ":\n" << seen;

    testsupport::devsim_process& back = d.restart_sim(network(link));
    ASSERT_TRUE(back.serving());
    ASSERT_TRUE(d.wait_until(
        [&] {
          beacon = d.device(3);
          return beacon && beacon->active && beacon->control_read && beacon->ultrasound_read &&
                 beacon->radio_block.answered && write_all->isEnabled();
        },
        60000));
    d.click_device(3);
    d.click(write_all, write_all->rect().center());
    EXPECT_TRUE(d.wait_until([&] { return journey::writes_to(back.ask("writes", "WRITES"), 3) >= 3; }, 20000))
        << back.ask("writes", "WRITES") << " (before the loss: " << writes_before << ")";
  });
  EXPECT_EQ(rc, 0);
}

// Another modem behind the same port name once the port is back (its terminal given to
// another unit): the operator is asked, and until the operator takes it nothing is written
// to it; a "No" leaves an edit unwritten and told, a "Yes" takes the modem.
TEST(journey, a_different_modem_behind_the_port_name_is_asked_about_and_written_nothing_until_taken) {
  testsupport::temp_folder links;
  const std::string link = links.file("modem");
  const int rc = journey::run_program_with(on_link(link), [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3); }, 30000));
    const auto other_modem = [&](const char* cpu) { return network(link) << "--cpu-id" << cpu; };
    // A value the device does not hold, so that the edit is written.
    const auto new_value = [&] {
      d.click_device(3);
      QString held;
      d.wait_until(
          [&] {
            journey::open_group_of(d, journey::kSoakRow, journey::kSoakGroup);
            held = journey::panel_value(journey::kSoakRow).trimmed();
            return !held.isEmpty() && held != "No data";
          },
          30000);
      return held == "42" ? QString("43") : QString("42");
    };
    const auto asked_since = [&](qint64 at) {
      for (const journey::closed_dialog& c : d.closed_dialogs())
        if (c.at_ms >= at && c.text.contains("A different modem answers on the port")) return true;
      return false;
    };
    // The question stands until the operator answers; this one is answered "No".
    journey::actions().add("devsim killed; another modem on the name");
    d.sim().kill();
    qint64 at = d.clock_ms();
    testsupport::devsim_process& second = d.restart_sim(other_modem("A1B2C3D4E5F60718293A4B5C"));
    ASSERT_TRUE(second.serving());
    EXPECT_TRUE(d.wait_until([&] { return asked_since(at); }, 60000)) << "nobody asked about the other modem";
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3); }, 60000));
    auto edit = journey::edit_setting(d, 3, journey::kSoakRow, new_value(), 30000, journey::kSoakGroup);
    ASSERT_TRUE(edit.has_value());
    const auto refusal_told = [&] {
      for (const auto& [when, line] : d.messages_seen())
        if (when >= at && line.contains("Not written: a different modem")) return true;
      return false;
    };
    EXPECT_TRUE(d.wait_until(refusal_told, 10000)) << "the refused edit was not told";
    d.run_for(4000);
    EXPECT_EQ(journey::writes_to(second.ask("writes", "WRITES"), 3), 0) << second.ask("writes", "WRITES");
    EXPECT_EQ(journey::writes_to(second.ask("writes", "WRITES"), 0), 0) << second.ask("writes", "WRITES");

    // A third modem, taken with "Yes": it is the port's modem from then on.
    d.close_dialogs_after(60000);
    bool taken = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->text().contains("A different modem answers on the port")) return;
      taken = true;
      box->button(QMessageBox::Yes)->click();
    });
    answer.start(100);
    journey::actions().add("devsim killed; a third modem on the name");
    d.sim().kill();
    testsupport::devsim_process& third = d.restart_sim(other_modem("0718293A4B5CA1B2C3D4E5F6"));
    ASSERT_TRUE(third.serving());
    EXPECT_TRUE(d.wait_until([&] { return taken; }, 60000)) << "nobody asked about the third modem";
    answer.stop();
    d.close_dialogs_after(400);
    EXPECT_FALSE(vz::foreign_unit_on_main_port()) << "the modem taken is still refused";
    EXPECT_EQ(vz::main_modem_guard().chosen_port_cpu, vz::main_modem_guard().port_cpu);
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
