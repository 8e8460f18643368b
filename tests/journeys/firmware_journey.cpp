// A beacon's firmware updated as the operator does it: the beacon chosen in the device bar,
// "Upload firmware" in the Firmware menu, the wizard offering the image that lies in the
// program's firmware folder. A broken HEX file chosen with the wizard's file button is
// refused with its line and reason and nothing is written; the good image is then chosen,
// written and verified, and the beacon (devsim) runs the new version afterwards.
#include <gmock/gmock.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/shell/main_window.h"
#include "app/shell/status_bar.h"
#include "base/settings/global_params.h"
#include "base/util/program_folder.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "firmware/firmware_verification.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_post_update_defaults.h"
#include "firmware/fw_start.h"
#include "firmware/fw_write_progress.h"
#include "firmware/window/fw_update_form.h"
#include "journeys/journey.h"
#include "support/hex_image.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBeaconBase = 0x10000;  // the application base of the lumetor-4 beacons

std::string write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The HEX text with the checksum of its fourth line (a data record) spoiled.
std::string with_bad_checksum(std::string hex) {
  size_t at = 0;
  for (int i = 0; i < 3; ++i) at = hex.find('\n', at) + 1;
  const size_t line_end = hex.find('\n', at);
  const size_t last = line_end - 1 - (hex[line_end - 1] == '\r' ? 1 : 0);
  hex[last] = hex[last] == '0' ? '1' : '0';
  return hex;
}

TEST(journey, a_beacon_takes_a_hex_image_from_the_firmware_folder_and_a_broken_one_is_refused) {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                   "--fw-after", "3:8.67.0"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    // The images lie in the program's firmware folder; the good one's name carries its version.
    const std::string folder = vz::exe_folder() + "firmware";
    fs::create_directories(folder);
    const std::string good_hex = testsupport::hex_text(kBeaconBase, testsupport::image_bytes(32 * 40));
    const std::string good = write_file(folder + "/Lumetor_4_9_v8670.hex", good_hex);
    const std::string broken = write_file(folder + "/Lumetor_4_9_test.hex", with_bad_checksum(good_hex));

    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    vz::trobot_vodudoduz_parameters* beacon = nullptr;
    ASSERT_TRUE(d.wait_until(
        [&] {
          beacon = d.device(3);
          return beacon && beacon->version_known && beacon->firmware_minor == 66 && !d.device_button(3).isNull();
        },
        30000))
        << "beacon 3 not identified";
    d.click_device(3);
    ASSERT_TRUE(d.wait_until([&] {
      const auto* s = d.devices().selected_device();
      return s && s->radio_address == 3;
    }, 5000));

    // ---- The wizard opens for the beacon with the folder's image offered ----
    QAction* upload = d.menu_item("Firmware > Upload firmware");
    ASSERT_NE(upload, nullptr);
    d.click_menu_item(upload);
    vz::Tfw_update_form* wizard = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (wizard = vz::fw_update_form()) && wizard->isVisible(); }, 15000))
        << "the firmware wizard did not open";
    EXPECT_EQ(wizard->wizard().target, beacon);
    EXPECT_TRUE(d.wait_until([&] { return wizard->fw_get_file() == good; }, 15000))
        << "offered: " << wizard->fw_get_file();

    // ---- The broken file, chosen with the file button, is refused with its line and reason ----
    bool answered = false;
    d.answer_file_dialog(broken, answered);
    d.click(wizard->fw_update_file_select_button, wizard->fw_update_file_select_button->rect().center());
    ASSERT_TRUE(answered) << "no file dialog came up";
    EXPECT_TRUE(d.wait_until([&] { return !wizard->refusal_text().empty(); }, 15000));
    const std::string refusal = wizard->refusal_text();
    EXPECT_EQ(refusal, "Lumetor_4_9_test.hex could not be read as a firmware image - line 4: Error of checksum in line 4");
    EXPECT_TRUE(wizard->sel_refusal_label->isVisible());
    EXPECT_NE(wizard->sel_refusal_label->text().toStdString().find("line 4"), std::string::npos)
        << wizard->sel_refusal_label->text().toStdString();
    // Next writes nothing with it.
    if (wizard->next_button->isEnabled()) d.click(wizard->next_button, wizard->next_button->rect().center());
    d.run_for(1000);
    EXPECT_NE(wizard->wizard().stage, vz::fw_stage_update);
    EXPECT_EQ(d.sim().ask("identity 3", "IDENTITY"), "IDENTITY 3 56 8.66.0 COMMITS 0");

    // ---- The good image is chosen, written and verified ----
    d.answer_file_dialog(good, answered);
    d.click(wizard->fw_update_file_select_button, wizard->fw_update_file_select_button->rect().center());
    ASSERT_TRUE(answered);
    ASSERT_TRUE(d.wait_until([&] { return wizard->fw_get_file() == good && wizard->refusal_text().empty(); }, 15000))
        << "chosen: " << wizard->fw_get_file() << ", refused: " << wizard->refusal_text();
    ASSERT_TRUE(wizard->next_button->isEnabled());
    // The Default follows the update ("Apply default settings after update" ticked). The
    // wizard was opened before the beacon had told its CPU id: the Default must still go to
    // the beacon, never to a device that shows no id. Two attempts at most keep the run short.
    QCheckBox* defaults = wizard->apply_default_after_update_check;
    if (!defaults->isChecked()) d.click(defaults, QPoint(6, defaults->height() / 2));
    EXPECT_TRUE(defaults->isChecked());
    vz::gparams().default_apply_max_attempts = 2;
    d.click(wizard->next_button, wizard->next_button->rect().center());
    EXPECT_TRUE(d.wait_until([&] { return wizard->wizard().stage == vz::fw_stage_done; }, 120000))
        << "the write did not end; stage " << int(wizard->wizard().stage);
    EXPECT_EQ(vz::fw_verify_verdict(), vz::fw_verify_verified) << vz::fw_verify_verdict_text();
    // The restart watch reads the new version back from the beacon.
    EXPECT_TRUE(d.wait_until([&] { return vz::fw_confirm_current_state() == vz::fw_confirm_confirmed; }, 60000))
        << "the restart watch: " << vz::fw_confirm_short_text() << " / " << vz::fw_confirm_banner();
    // Then the wizard ends with what the operator must know: the success, a plain failure
    // that names the Default, or the Default applied and waiting for the beacon to report its
    // settings at default (devsim's beacon does not report that state).
    EXPECT_TRUE(d.wait_until(
        [&] {
          return wizard->label_success->isVisible() || wizard->label_fail->isVisible() ||
                 (vz::post_update_default_state().cpu_id == "000003" &&
                  wizard->fw_update_label->text().contains("default applied, waiting for -d from the device"));
        },
        90000))
        << "the wizard shows no verdict: indicator " << int(vz::flash_indicator().state()) << ", label \""
        << wizard->fw_update_label->text().toStdString() << "\"";
    if (wizard->label_fail->isVisible()) {
      EXPECT_THAT(wizard->fw_update_label->text().toStdString(), testing::HasSubstr("\"Default\" NOT applied to Beacon3"));
    }
    EXPECT_EQ(vz::post_update_default_state().cpu_id, "000003") << "the Default went to another device";
    EXPECT_TRUE(d.wait_until(
        [&] {
          return beacon->firmware_major == 8 && beacon->firmware_minor == 67 && beacon->firmware_build == 0;
        },
        30000))
        << "the program shows " << int(beacon->firmware_major) << "." << int(beacon->firmware_minor) << "."
        << int(beacon->firmware_build);
    EXPECT_EQ(d.sim().ask("identity 3", "IDENTITY"), "IDENTITY 3 56 8.67.0 COMMITS 1");
    wizard->close();
  });
  EXPECT_EQ(rc, 0);
}

// What the operator reads of a running write, taken whenever the write lets events through:
// the caption, the status bar, the wizard's panel, label and bar must all give the block
// count and the percentage of that moment, never one of them a timer behind the others.
struct progress_marks {
  int samples = 0, percents_seen = 0;
  std::vector<std::string> disagreements;

  void take(journey::driver& d, vz::Tfw_update_form& wizard) {
    const vz::fw_write_progress_record& p = vz::fw_write_progress();
    if (p.block_count <= 0 || p.current_block < 0 || wizard.wizard().stage != vz::fw_stage_update) return;
    ++samples;
    const int percent = vz::fw_progress_percent();
    const QString fraction = QString::fromStdString(vz::fw_block_fraction_text());
    static const QRegularExpression banner("### FLASHING \\S* (\\d+)% - DO NOT DISCONNECT");
    static const QRegularExpression band("block (\\d+/\\d+) \\((\\d+)%\\)");
    static const QRegularExpression packet("packet (\\d+)/(\\d+)");
    const auto check_percent = [&](const char* where, const QString& text, const QString& got) {
      ++percents_seen;
      if (got.toInt() != percent)
        disagreements.push_back(std::string(where) + " says " + got.toStdString() + "% at block " +
                                fraction.toStdString() + " (" + std::to_string(percent) + "%): " + text.toStdString());
    };
    const auto check_band = [&](const char* where, const QString& text) {
      const auto m = band.match(text);
      if (!m.hasMatch()) return;
      if (m.captured(1) != fraction)
        disagreements.push_back(std::string(where) + " says block " + m.captured(1).toStdString() + " at block " +
                                fraction.toStdString() + ": " + text.toStdString());
      check_percent(where, text, m.captured(2));
    };
    const auto check_banner = [&](const char* where, const QString& text) {
      const auto m = banner.match(text);
      if (m.hasMatch()) check_percent(where, text, m.captured(1));
    };
    check_banner("the caption", d.main()->windowTitle());
    check_banner("the wizard's panel", wizard.fw_msg_label->text());
    if (auto* m = dynamic_cast<vz::Tmainform*>(d.main()); m && m->statusbar_main()->simple_mode())
      check_band("the status bar", m->statusbar_main()->simple_text());
    const QString label = wizard.fw_update_label->text();
    check_band("the wizard's text", label);
    if (const auto m = packet.match(label); m.hasMatch() && m.captured(1).toInt() != p.current_block + 1)
      disagreements.push_back("the wizard's text says packet " + m.captured(1).toStdString() + " at block " +
                              fraction.toStdString());
    if (wizard.fw_update_progress->isVisible() && wizard.fw_update_progress->value() != percent)
      check_percent("the wizard's bar", label, QString::number(wizard.fw_update_progress->value()));
  }
};

// The write of a 256-block image to the device at the address, watched at every block.
void progress_marks_agree_writing(int address, const std::string& file) {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--fw-after", "3:8.67.0"};
  progress_marks marks;
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    const std::string folder = vz::exe_folder() + "firmware";
    fs::create_directories(folder);
    const std::string image =
        write_file(folder + "/" + file, testsupport::hex_text(kBeaconBase, testsupport::image_bytes(32 * 256)));
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    ASSERT_TRUE(
        d.wait_until([&] { return d.device_ready(address) && !d.device_button(address).isNull(); }, 30000));
    d.click_device(address);
    ASSERT_TRUE(d.wait_until([&] { return d.devices().selected_device() == d.device(address); }, 5000));
    d.click_menu_item(d.menu_item("Firmware > Upload firmware"));
    vz::Tfw_update_form* wizard = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (wizard = vz::fw_update_form()) && wizard->isVisible(); }, 15000));
    ASSERT_TRUE(d.wait_until([&] { return wizard->fw_get_file() == image; }, 15000)) << wizard->fw_get_file();
    QCheckBox* defaults = wizard->apply_default_after_update_check;
    if (defaults->isChecked()) d.click(defaults, QPoint(6, defaults->height() / 2));
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { marks.take(d, *wizard); });
    sampler.start(0);
    d.click(wizard->next_button, wizard->next_button->rect().center());
    EXPECT_TRUE(d.wait_until([&] { return wizard->wizard().stage == vz::fw_stage_done; }, 180000))
        << "the write did not end: " << wizard->fw_update_label->text().toStdString();
    sampler.stop();
    EXPECT_TRUE(vz::fw_start_state().write_ok) << wizard->fw_update_label->text().toStdString();
    wizard->close();
  });
  EXPECT_EQ(rc, 0);
  EXPECT_GT(marks.samples, 50) << "the write let too few events through to watch it";
  EXPECT_GT(marks.percents_seen, 100);
  EXPECT_TRUE(marks.disagreements.empty())
      << marks.disagreements.size() << " of " << marks.samples << " looks disagree, the first: "
      << marks.disagreements.front();
}

// Beacon 3 takes the write in rounds (the wizard's strips); the modem's plain write with its
// bar shows the same one percentage (the write job's tests follow it block by block).
TEST(journey, a_beacons_write_shows_the_same_progress_in_the_caption_status_bar_and_wizard_at_every_block) {
  progress_marks_agree_writing(3, "Lumetor_4_9_v8670.hex");
}

}  // namespace
