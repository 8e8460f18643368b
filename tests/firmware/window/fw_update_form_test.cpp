// The firmware wizard on an offscreen Qt: its file page, its stages and its progress
// display, with every write going from the window through the queue and the library to a
// simulated device on a pty.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "base/util/message_dlg.h"
#include "devices/records/device_identity_texts.h"
#include "firmware/fw_file_checks.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_write_fixture.h"
#include "firmware/window/fw_update_form.h"
#include "firmware/window/fw_wizard_links.h"
#include "devices/params/text_rows.h"
#include "support/fake_clock.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "tessaro.h"
#include "tessaro/ports/port_item.h"
#include "tessaro/ports/port_registry.h"

using namespace vz;
using devsim::firmware_target;
using testsupport::hex_text;
using testsupport::image_bytes;

namespace {

constexpr uint32_t kBase = 0x10000;
constexpr uint8_t kBeaconType = 30;  // its images carry "beacon_hw27" in their names

// The parts built beside the wizard, answering as a test sets them.
class fake_services : public fw_wizard_services {
 public:
  fw_offer_answer offer_file(const trobot_vodudoduz_parameters*, std::string& last_folder) override {
    ++offers;
    fw_offer_answer a = offer;
    if (a.folder.empty()) a.folder = last_folder;
    return a;
  }
  fw_group_answer group_availability(const trobot_vodudoduz_parameters*) override { return group; }
  void arm_post_update_defaults(const std::string& cpu_id) override { armed.push_back(cpu_id); }
  void cancel_post_update_defaults() override { ++cancels; }
  fw_msg_look msg_look(const QFont&, int, const QFont&, int) override { return look; }

  fw_offer_answer offer;
  fw_group_answer group;
  fw_msg_look look{0x00FFFF, 0x000000, "BANNER", "FORM"};
  std::vector<std::string> armed;
  int offers = 0, cancels = 0;
};

// The wizard with the open dialog answered and a hook into the write's block steps.
class test_form : public Tfw_update_form {
 public:
  void show_block_progress(const std::string& label, int32_t percent) override {
    Tfw_update_form::show_block_progress(label, percent);
    ++blocks;
    if (blocks == cancel_at_block) cancel_buttonClick();
    if (blocks == reopen_at_block) fw_open_for_device(reopen_with);
  }
  std::string run_open_dialog(const std::string& folder, const std::string& name, const std::string&) override {
    dialog_folder = folder;
    dialog_name = name;
    return dialog_answer;
  }

  int blocks = 0, cancel_at_block = -1, reopen_at_block = -1;
  trobot_vodudoduz_parameters* reopen_with = nullptr;
  std::string dialog_answer, dialog_folder, dialog_name;
};

class fw_wizard : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    testsupport::qt_app();
    strings_init();
    fw_verification_reset();
    fw_port_hold_end();
    fw_start_state() = {};
    fw_two_stage() = {};
    fw_write_progress() = {};
    program_fw_image().reset();
    flash_indicator().reset();
    gparams().fw_adr_retry_ms = 0;
    gparams().apply_default_after_update = true;
    form = std::make_unique<test_form>();
    fw_links() = {form.get(), &flash, fw_links().network, &checks};
    fw_wizard_links() = &services;
    modem_version_success();
    d0 = list.device0();
    d0->active = true;
    d0->version_known = true;
  }
  void TearDown() override {
    form.reset();
    fw_wizard_links() = &shared_stand_in<fw_wizard_services_stand_in>();
    reset_fw_links();
    fw_port_hold_end();
    program_fw_image().reset();
    sim_request_test::TearDown();
  }

  firmware_target& target() { return *sim.net.behaviour<firmware_target>(); }
  std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A beacon of the network, awake, identified, with a CPU id of its own.
  trobot_vodudoduz_parameters* beacon(uint8_t address, uint8_t id_byte) {
    trobot_vodudoduz_parameters* d = add(address, kBeaconType);
    d->rows.cpu_id->cpu_id = {id_byte, 0, 0x22, 0, 0x33, 0, 0, 0, 0, 0, 0, 0};
    d->version_known = true;
    d->set_init_confirmed(true);
    d->mark_identification_read();
    return d;
  }
  std::string text(QLabel* l) { return l->text().toStdString(); }

  testsupport::temp_folder dir;
  fake_services services;
  testsupport::recording_flash flash;
  testsupport::accepting_checks checks;
  std::unique_ptr<test_form> form;
  trobot_vodudoduz_parameters* d0 = nullptr;
};

}  // namespace

TEST_F(fw_wizard, an_offered_file_goes_from_the_window_into_the_device) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  const std::vector<uint8_t> bytes = image_bytes(300);
  services.offer.file = write_file("beacon_hw27_v8441.hex", hex_text(kBase, bytes));
  form->fw_open_for_device(d);

  // The offer is in the box and Next may start it.
  EXPECT_EQ(form->stage(), fw_stage_file_select);
  EXPECT_EQ(form->fw_get_file(), services.offer.file);
  EXPECT_TRUE(form->refusal_text().empty());
  EXPECT_TRUE(form->next_button->isEnabled());
  EXPECT_EQ(services.cancels, 1);
  EXPECT_EQ(fw_start_state().target_cpu_id, "332211");

  form->next_buttonClick();
  EXPECT_EQ(form->stage(), fw_stage_update);
  EXPECT_EQ(form->stage_fw_update_group->title().toStdString(), "Firmware upload: beacon_hw27_v8441.hex");
  drain();

  std::vector<uint8_t> expected = bytes;
  expected.resize(384, 0xFF);
  EXPECT_EQ(target().image_bytes(5, firmware_target::image::main, 0, 384), expected);
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 1);
  EXPECT_EQ(form->stage(), fw_stage_done);
  EXPECT_TRUE(fw_start_state().write_ok);
  // The bar follows the blocks as its text does: the last one makes 12 of 12, and the
  // caption and the status bar read the same percentage.
  EXPECT_EQ(form->fw_update_progress->value(), 100);
  EXPECT_EQ(form->fw_update_progress->value(), fw_progress_percent());
  EXPECT_FALSE(form->label_fail->isVisibleTo(form.get()));
  EXPECT_FALSE(form->next_button->isEnabled());
  EXPECT_EQ(form->devices_list_memo->toPlainText().toStdString(), "005 OK\n");
  EXPECT_TRUE(services.armed.empty());  // only a command-file run arms at once

  // The success delay: the bar full, "OK" to close, the defaults armed for the unit.
  form->ok_delay_timerTimer();
  EXPECT_EQ(form->fw_update_progress->value(), 100);
  EXPECT_EQ(form->cancel_button->text().toStdString(), "OK");
  EXPECT_EQ(services.armed, std::vector<std::string>{"332211"});
  EXPECT_EQ(text(form->fw_update_label),
            "Firmware streamed - NOT confirmed: no version has been read back from the device yet");
}

TEST_F(fw_wizard, cancel_stops_the_write_and_a_second_open_leaves_it_alone) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  trobot_vodudoduz_parameters* other = beacon(6, 0x12);
  services.offer.file = write_file("beacon_hw27.hex", hex_text(kBase, image_bytes(32 * 12)));
  list.set_selected_device(d);
  form->show();
  form->fw_open_for_device(d);
  form->reopen_at_block = 2;
  form->reopen_with = other;
  form->cancel_at_block = 4;
  form->next_buttonClick();
  drain();

  // The open during the write changed nothing; cancel stopped it before the commit.
  EXPECT_EQ(form->target(), d);
  EXPECT_EQ(form->blocks, 4);
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 0);
  EXPECT_EQ(form->stage(), fw_stage_done);
  EXPECT_FALSE(form->isVisible());
  // An aborted write shows neither verdict.
  EXPECT_FALSE(form->label_fail->isVisibleTo(form.get()));
  EXPECT_FALSE(form->label_success->isVisibleTo(form.get()));
  EXPECT_GT(d->reread_deadline, 0);
}

TEST_F(fw_wizard, files_the_target_cannot_take_are_refused_and_nothing_can_start) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  form->fw_open_for_device(d);
  const std::string good = write_file("beacon_hw27.hex", hex_text(kBase, image_bytes(64)));
  struct row {
    const char* name;
    std::string path;
    int32_t kind;
    bool version_known;
    std::string refusal;  // empty: accepted
  };
  const std::string name = device_display_name(d);
  const std::vector<row> rows = {
      {"a matching image", good, fw_mode_hex, true, ""},
      {"not a HEX file", write_file("beacon_hw27_bad.hex", "not a hex file\n"), fw_mode_hex, true,
       "beacon_hw27_bad.hex could not be read as a firmware image - line 1: Error. Line begins not with colons. It "
       "is not hex-file."},
      {"another family's image", write_file("modem_hw32.hex", hex_text(kBase, image_bytes(64))), fw_mode_hex, true,
       "Firmware file name does not correspond to the device: modem_hw32.hex  <->  " + name},
      {"the extension is added", dir.file("beacon_hw27"), fw_mode_hex, true, ""},
      {"any other file skips the name", write_file("notes.bin", "abc"), fw_mode_named_file, true, ""},
      {"the modem's version is not known", good, fw_mode_hex, false,
       "the target has not reported its version yet, so no file can be checked against it - choose the file again "
       "once the device has been read"},
  };
  for (const row& r : rows) {
    if (!r.version_known) tessaro::port_registry().current_port.load()->version_known = false;
    form->fw_select_file(r.path, r.kind, false);
    EXPECT_EQ(form->refusal_text(), r.refusal) << r.name;
    EXPECT_EQ(form->next_button->isEnabled(), r.refusal.empty()) << r.name;
    EXPECT_EQ(form->fw_get_file().empty(), !r.refusal.empty()) << r.name;
    EXPECT_EQ(form->sel_refusal_label->isVisibleTo(form.get()), !r.refusal.empty()) << r.name;
    if (!r.refusal.empty()) {
      EXPECT_EQ(text(form->sel_refusal_label),
                " THIS FILE WAS NOT ACCEPTED - nothing will be written. The update button stays disabled until a "
                "matching image is chosen.\n " +
                    r.refusal)
          << r.name;
    }
  }
}

TEST_F(fw_wizard, the_file_notice_and_the_short_error) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  testsupport::fake_clock clock;
  form->fw_open_for_device(d);
  const std::string good = write_file("beacon_hw27.hex", hex_text(kBase, image_bytes(64)));
  form->fw_select_file(good, fw_mode_hex, false);

  // A note over an accepted file: the two-stage note has its own header.
  form->fw_set_substitution_note(ml_string(s_fwuf_bridge_notice));
  EXPECT_EQ(text(form->sel_refusal_label).substr(0, 27), " TWO-STAGE FIRMWARE UPDATE ");
  form->fw_set_substitution_note("picked for you");
  EXPECT_EQ(text(form->sel_refusal_label),
            " THE FILE WAS CHANGED FOR YOU - this target is a different device, so its own firmware image is now in "
            "the box.\n picked for you");
  EXPECT_TRUE(form->next_button->isEnabled());

  // A refusal wins over the note and keeps Next disabled; clearing it gives Next back only
  // with a file.
  form->fw_set_refusal("no");
  EXPECT_FALSE(form->next_button->isEnabled());
  form->fw_clear_refusal();
  EXPECT_TRUE(form->next_button->isEnabled());
  form->fw_set_file({});
  form->fw_set_refusal("no");
  form->fw_clear_refusal();
  EXPECT_FALSE(form->next_button->isEnabled());

  // The box shows a long path's end, a short one from its start.
  const std::string deep = dir.file(std::string(120, 'd'));
  std::filesystem::create_directories(deep);
  for (const std::string& path : {deep + "/beacon_hw27.hex", std::string("/b.hex")}) {
    form->fw_set_file(path);
    EXPECT_EQ(form->fw_update_file_edit->alignment() & Qt::AlignHorizontal_Mask,
              path.size() > 20 ? Qt::AlignRight : Qt::AlignLeft)
        << path;
    EXPECT_EQ(form->fw_update_file_edit->cursorPosition(), int(path.size()));
    EXPECT_EQ(form->fw_update_file_edit->toolTip().toStdString(), path);
  }
  form->fw_set_file({});
  EXPECT_TRUE(form->fw_update_file_edit->toolTip().isEmpty());

  form->fw_show_short_error("Firmware REFUSED - see the reason below");
  EXPECT_EQ(text(form->fw_err_msg_label), " Firmware REFUSED - see the reason below ");
  EXPECT_TRUE(form->fw_err_msg_label->isVisibleTo(form.get()));
  EXPECT_FALSE(form->apply_default_after_update_check->isVisibleTo(form.get()));
  clock.advance(9);
  form->timer_1sTimer();
  EXPECT_TRUE(form->fw_err_msg_label->isVisibleTo(form.get()));
  clock.advance(2);
  form->timer_1sTimer();
  EXPECT_FALSE(form->fw_err_msg_label->isVisibleTo(form.get()));
  EXPECT_TRUE(form->apply_default_after_update_check->isVisibleTo(form.get()));
}

TEST_F(fw_wizard, the_file_button_remembers_the_folder_and_a_failed_offer_says_why) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  services.offer.reason = "no matching firmware found";
  services.offer.folder = dir.path() + "/";
  services.offer.family = "beacons27";
  form->fw_open_for_device(d);
  EXPECT_EQ(form->refusal_text(), "no matching firmware found");
  EXPECT_EQ(text(form->fw_err_msg_label), " No firmware offered - see the reason below ");

  // The operator's choice: the dialog starts in the offer's folder, the choice's folder is
  // remembered for the family and becomes the last folder.
  const std::string sub = dir.file("chosen");
  std::filesystem::create_directories(sub);
  form->dialog_answer = sub + "/beacon_hw27.hex";
  std::ofstream(form->dialog_answer) << hex_text(kBase, image_bytes(64));
  form->fw_update_file_select_buttonClick(true);
  EXPECT_EQ(form->dialog_folder, dir.path() + "/");
  EXPECT_EQ(form->fw_get_file(), form->dialog_answer);
  EXPECT_TRUE(form->refusal_text().empty());
  EXPECT_EQ(fw_folder_memo_get("beacons27"), sub + "/");
  EXPECT_EQ(form->wizard().last_folder, sub + "/");
  form->fw_update_file_select_buttonClick(true);
  EXPECT_EQ(form->dialog_folder, sub + "/");

  // A device that cannot be updated from here: the reason is the refusal, no dialog.
  services.offer = {};
  services.offer.cannot = true;
  services.offer.reason = "this device cannot be updated from the Vodudoduz";
  form->dialog_folder.clear();
  form->fw_update_file_select_buttonClick(true);
  EXPECT_TRUE(form->dialog_folder.empty());
  EXPECT_EQ(form->refusal_text(), "this device cannot be updated from the Vodudoduz");
  fw_file_checks_reset();
}

TEST_F(fw_wizard, repeat_after_a_failure_is_refused_while_the_modem_sleeps) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  services.offer.file = write_file("beacon_hw27.hex", hex_text(kBase, image_bytes(64)));
  form->fw_open_for_device(d);
  target().wrong_sum_echo = true;
  form->next_buttonClick();
  drain();
  target().wrong_sum_echo = false;
  ASSERT_EQ(form->stage(), fw_stage_done);
  EXPECT_EQ(text(form->fw_update_label), "Error during firmware uploading execution");
  EXPECT_TRUE(form->label_fail->isVisibleTo(form.get()));
  EXPECT_TRUE(form->next_button->isEnabled());
  EXPECT_EQ(form->next_button->text().toStdString(), "Repeat");

  d0->sleeping = true;
  form->next_buttonClick();
  EXPECT_EQ(form->stage(), fw_stage_done);
  ASSERT_EQ(flash.refusals.size(), 1u);
  EXPECT_NE(flash.refusals[0].find("is asleep or not answering - nothing can be written to it until it is awake. "
                                   "This is not about the file."),
            std::string::npos)
      << flash.refusals[0];
  EXPECT_EQ(text(form->fw_err_msg_label), " Firmware REFUSED - see the message above ");

  // Awake again: Repeat writes the same file to the same target.
  d0->sleeping = false;
  form->next_buttonClick();
  EXPECT_EQ(form->stage(), fw_stage_update);
  drain();
  EXPECT_EQ(form->stage(), fw_stage_done);
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 1);
}

TEST_F(fw_wizard, stage_two_follows_the_device_back_or_fails_after_its_wait) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  testsupport::fake_clock clock;
  const std::vector<uint8_t> full = image_bytes(96, 7);
  const std::string full_path = write_file("beacon_hw27_full.hex", hex_text(kBase, full));
  form->fw_open_for_device(d);

  // Stage 1 ended well: the wizard waits for the device.
  auto stage_one_done = [&] {
    fw_two_stage().state = fw_two_stage_first;
    fw_two_stage().full_file_name = full_path;
    form->fw_update_done(true);
    form->ok_delay_timerTimer();
    EXPECT_EQ(fw_two_stage().state, fw_two_stage_waiting);
    EXPECT_EQ(text(form->fw_update_label), "Stage 1 done. Waiting for the device for stage 2 (full firmware)...");
  };
  stage_one_done();
  clock.advance(119);
  form->timer_1sTimer();
  EXPECT_EQ(fw_two_stage().state, fw_two_stage_waiting);
  clock.advance(2);
  form->timer_1sTimer();
  EXPECT_EQ(fw_two_stage().state, fw_two_stage_none);
  EXPECT_EQ(text(form->fw_update_label),
            "Stage 2 (full firmware) failed: the device runs the INTERMEDIATE firmware. Repeat the update");
  EXPECT_TRUE(form->label_fail->isVisibleTo(form.get()));

  // Back on the intermediate image in time: the full image is written.
  stage_one_done();
  d->hardware_code |= 0x400;
  form->timer_1sTimer();
  EXPECT_EQ(form->stage(), fw_stage_update);
  EXPECT_EQ(fw_two_stage().state, fw_two_stage_second);
  EXPECT_EQ(text(form->fw_update_label), "Stage 2 of 2: full firmware. Please wait...");
  EXPECT_EQ(form->stage_fw_update_group->title().toStdString(), "Stage 2 of 2, full firmware: beacon_hw27_full.hex");
  drain();
  std::vector<uint8_t> expected = full;
  expected.resize(128, 0xFF);
  EXPECT_EQ(target().image_bytes(5, firmware_target::image::main, 0, 128), expected);
  EXPECT_TRUE(fw_start_state().write_ok);
}

TEST_F(fw_wizard, the_next_unit_chain_takes_only_a_new_unit_and_writes_it) {
  trobot_vodudoduz_parameters* first = beacon(5, 0x11);
  trobot_vodudoduz_parameters* present = beacon(6, 0x12);
  trobot_vodudoduz_parameters* fresh = beacon(7, 0x13);
  trobot_vodudoduz_parameters* zero = beacon(8, 0x00);
  zero->rows.cpu_id->cpu_id = {};
  services.offer.file = write_file("beacon_hw27.hex", hex_text(kBase, image_bytes(64)));
  form->show();
  form->fw_open_for_device(first);
  form->next_buttonClick();
  drain();
  ASSERT_EQ(form->stage(), fw_stage_done);
  // The start list holds what was on USB; a unit counts as present when it was in it.
  fw_start_state().usb_units_at_start = "|332212|";
  form->next_device_label->show();

  for (trobot_vodudoduz_parameters* skipped : {first, present, zero}) {
    list.set_selected_device(skipped);
    form->timer_1sTimer();
    EXPECT_EQ(form->target(), first) << device_display_name(skipped);
    EXPECT_EQ(form->stage(), fw_stage_done);
  }
  list.set_selected_device(fresh);
  form->timer_1sTimer();
  EXPECT_EQ(form->target(), fresh);
  EXPECT_EQ(fw_start_state().target_cpu_id, "332213");
  EXPECT_EQ(form->stage(), fw_stage_update);
  EXPECT_FALSE(form->wizard().auto_advance);
  drain();
  EXPECT_EQ(target().commits(7, firmware_target::image::main), 1);
  // The unit the chain took is not recorded as present at the start.
  EXPECT_EQ(fw_start_state().usb_units_at_start, "|332212|");
}

TEST_F(fw_wizard, a_new_unit_of_another_family_gets_its_own_file_offered) {
  trobot_vodudoduz_parameters* first = beacon(5, 0x11);
  services.offer.file = write_file("beacon_hw27.hex", hex_text(kBase, image_bytes(64)));
  form->show();
  form->fw_open_for_device(first);
  form->next_buttonClick();
  drain();
  form->next_device_label->show();
  trobot_vodudoduz_parameters* lumetor = add(9, 56);
  lumetor->rows.cpu_id->cpu_id = {0x44, 0, 0x55, 0, 0x66, 0, 0, 0, 0, 0, 0, 0};
  lumetor->set_init_confirmed(true);
  lumetor->mark_identification_read();
  services.offer.file = write_file("Lumetor_4_9.hex", hex_text(kBase, image_bytes(64)));
  list.set_selected_device(lumetor);
  form->timer_1sTimer();
  EXPECT_EQ(form->target(), lumetor);
  EXPECT_EQ(form->stage(), fw_stage_file_select);
  EXPECT_EQ(form->fw_get_file(), services.offer.file);
  EXPECT_EQ(form->substitution_note(),
            "Firmware file name does not correspond to the device - this device's own firmware image is now "
            "selected. Press Next > to flash it.");
  EXPECT_FALSE(form->next_device_label->isVisibleTo(form.get()));
  EXPECT_TRUE(form->next_button->isEnabled());
}

TEST_F(fw_wizard, the_message_panel_and_the_layout) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  form->show();
  form->fw_open_for_device(d);
  // The indicator has something to say, but the file page never shows the panel.
  flash_indicator().refused("Beacon", "reason");
  form->fw_refresh_msg_panel(true);
  EXPECT_FALSE(form->fw_msg_panel->isVisibleTo(form.get()));
  form->fw_update_enter_stage(fw_stage_done);
  form->fw_refresh_msg_panel(true);
  EXPECT_TRUE(form->fw_msg_panel->isVisibleTo(form.get()));
  EXPECT_EQ(text(form->fw_msg_label), "BANNER");
  EXPECT_EQ(text(form->fw_update_label), "FORM");
  EXPECT_EQ(form->fw_msg_panel->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0));

  // The pages follow the window's width; a group narrower than 200 pixels is laid out as
  // for the design width.
  struct row {
    int window_width;
    int edit_width;
  };
  for (const row& r : {row{1057, 843 - 156}, row{1257, -1}, row{300, 843 - 156}}) {
    form->resize(r.window_width, 469);
    QCoreApplication::processEvents();
    form->fw_layout(false);
    const int expected = r.edit_width >= 0 ? r.edit_width : form->stage_fw_update_group->width() - 4 - 156;
    EXPECT_EQ(form->fw_update_file_edit->width(), expected) << r.window_width;
  }
  EXPECT_EQ(form->fw_update_progress->y(), 25 + 66);
  EXPECT_EQ(form->strips[7]->y(), 222 + 66);
}

TEST_F(fw_wizard, the_strips_paint_the_rounds) {
  form->resize(1057, 469);
  form->show();
  form->fw_update_enter_stage(fw_stage_done);
  fw_write_progress_record& p = fw_write_progress();
  p.set_block_count(4);
  p.round = 1;
  p.current_block = 1;
  for (auto& a : p.block_status) a.assign(4, 0);
  p.block_status[1] = {100, 100, 50, 0};
  form->fw_show_strips(3);
  EXPECT_FALSE(form->fw_update_progress->isVisibleTo(form.get()));
  EXPECT_FALSE(form->strips[3]->isVisibleTo(form.get()));
  form->fw_paint_block_strip(1, true);
  form->fw_paint_block_strip(2, true);
  p.block_status[3].resize(3);
  form->fw_paint_block_strip(3, true);

  const QImage one = form->strips[0]->grab().toImage();
  const QImage two = form->strips[1]->grab().toImage();
  ASSERT_EQ(one.width(), 785);
  auto colour_at = [](const QImage& img, int x) { return img.pixelColor(x, img.height() / 2); };
  auto qcolour = [](uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); };
  // Block j is drawn in column round(j / 4 * 785): 0, 196, 393, 589. Strip 1 (a round
  // done): blocks 0 and 1 confirmed in green, block 2 half way, block 3 red (nothing).
  EXPECT_EQ(colour_at(one, 0), QColor(0, 0x80, 0));
  EXPECT_EQ(colour_at(one, 196), QColor(0, 0x80, 0));
  EXPECT_EQ(colour_at(one, 393), qcolour(fw_strip_status_colour(50)));
  EXPECT_EQ(colour_at(one, 589), QColor(0xFF, 0, 0));
  // Strip 2 (the running round): the blocks after the last one sent are silver.
  EXPECT_EQ(colour_at(two, 393), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(colour_at(two, 589), QColor(0xC0, 0xC0, 0xC0));
  // Strip 3's status array is one short: nothing painted.
  EXPECT_TRUE(form->strips[2]->columns.empty());
  // The plain write shows the bar alone.
  form->show_plain_progress();
  EXPECT_TRUE(form->fw_update_progress->isVisibleTo(form.get()));
  EXPECT_FALSE(form->strips[0]->isVisibleTo(form.get()));
}

TEST_F(fw_wizard, the_default_settings_box_is_the_setting) {
  form->apply_default_after_update_check->setChecked(false);
  EXPECT_FALSE(gparams().apply_default_after_update);
  // A change made while the other box copies its state over is not echoed back.
  apply_default_sync_guard = true;
  form->apply_default_after_update_check->setChecked(true);
  apply_default_sync_guard = false;
  EXPECT_FALSE(gparams().apply_default_after_update);
  // The panel's box changed the setting: the wizard follows on its next tick.
  gparams().apply_default_after_update = true;
  form->apply_default_after_update_check->setChecked(false);
  EXPECT_FALSE(gparams().apply_default_after_update);
  gparams().apply_default_after_update = true;
  form->timer_1sTimer();
  EXPECT_TRUE(form->apply_default_after_update_check->isChecked());
  EXPECT_TRUE(gparams().apply_default_after_update);
}

TEST_F(fw_wizard, pictures_of_a_refused_offer_and_of_a_finished_write) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  d->device_name = "Beacon 5";
  services.offer.file = write_file("modem_hw32_v0512.hex", hex_text(kBase, image_bytes(64)));
  form->resize(1057, 469);
  form->show();
  form->fw_open_for_device(d);
  ASSERT_TRUE(form->sel_refusal_label->isVisible());
  QCoreApplication::processEvents();
  const QImage file_page = form->grab().toImage();

  form->fw_select_file(write_file("beacon_hw27_v0847.hex", hex_text(kBase, image_bytes(32 * 40))), fw_mode_hex, true);
  form->next_buttonClick();
  drain();
  form->ok_delay_timerTimer();
  ASSERT_EQ(form->stage(), fw_stage_done);
  EXPECT_TRUE(form->fw_update_progress->isVisible());
  QCoreApplication::processEvents();
  const QImage done_page = form->grab().toImage();

  if (const char* root = std::getenv("VZ_SAVE_PICTURES")) {
    QImage both(file_page.width(), file_page.height() + done_page.height() + 6, QImage::Format_RGB32);
    both.fill(Qt::darkGray);
    QPainter p(&both);
    p.drawImage(0, 0, file_page);
    p.drawImage(0, file_page.height() + 6, done_page);
    p.end();
    both.save(QString(root) + "/docs/firmware_wizard.png", "PNG");
  }
}

TEST_F(fw_wizard, a_command_file_run_writes_through_the_window_and_arms_the_defaults_at_once) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  const std::vector<uint8_t> bytes = image_bytes(128, 3);
  const std::string path = write_file("beacon_hw27_v0850.hex", hex_text(kBase, bytes));
  std::string reason;
  ASSERT_TRUE(fw_update_start_for_device(d, path, reason)) << reason;
  EXPECT_EQ(form->target(), d);
  EXPECT_EQ(form->stage(), fw_stage_update);
  EXPECT_FALSE(form->isVisible());
  drain();
  EXPECT_EQ(target().image_bytes(5, firmware_target::image::main, 0, 128), bytes);
  EXPECT_EQ(form->stage(), fw_stage_done);
  EXPECT_FALSE(fw_start_state().cmd_update_pending);
  EXPECT_EQ(services.armed, std::vector<std::string>{"332211"});
  // After a command-file run no next unit is waited for.
  form->ok_delay_timerTimer();
  EXPECT_FALSE(form->next_device_label->isVisibleTo(form.get()));
  EXPECT_FALSE(form->timer_1s->isActive());
}

TEST_F(fw_wizard, a_write_in_rounds_shows_its_strips_and_keeps_the_group_box_off) {
  form->resize(1057, 469);
  form->show();
  // A beacon of the newer family on 6.26.0 takes the write in rounds.
  trobot_vodudoduz_parameters* d = add(5, 41, 6, 26);
  d->rows.cpu_id->cpu_id = {0x11, 0, 0x22, 0, 0x33, 0, 0, 0, 0, 0, 0, 0};
  d->version_known = true;
  d->set_init_confirmed(true);
  d->mark_identification_read();
  services.offer.file = write_file("beacon_gravik_rx_v6270.hex", hex_text(kBase, image_bytes(384)));
  target().refuse_block_writes(5, 2 * 32, 8);  // every try of one call: block 2 waits a round
  form->fw_open_for_device(d);
  ASSERT_TRUE(form->next_button->isEnabled()) << form->refusal_text() << "|" << form->fw_get_file();
  form->next_buttonClick();
  drain();

  EXPECT_EQ(form->stage(), fw_stage_done) << form->refusal_text() << "|" << fw_start_state().refusal_text;
  EXPECT_TRUE(fw_start_state().write_ok);
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 1);
  // Two rounds ran: their two strips are shown in place of the bar.
  EXPECT_FALSE(form->fw_update_progress->isVisibleTo(form.get()));
  EXPECT_TRUE(form->strips[0]->isVisibleTo(form.get()));
  EXPECT_TRUE(form->strips[1]->isVisibleTo(form.get()));
  EXPECT_FALSE(form->strips[2]->isVisibleTo(form.get()));
  EXPECT_EQ(form->err_memo->toPlainText().toStdString(), "");
  EXPECT_EQ(form->devices_list_memo->toPlainText().toStdString(), "005 OK\n");
  EXPECT_FALSE(form->update_all_checkbox->isEnabled());
}

// The dialog offers "*.hex", but the device takes only names of its family: the rule and
// an example stand in the window, on every file page, for the target it is open for.
TEST_F(fw_wizard, the_file_page_states_which_names_the_target_takes) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  d->device_name = "Beacon 5";
  form->resize(1057, 469);
  form->show();
  form->fw_open_for_device(d);
  form->fw_select_file(write_file("my_image.hex", hex_text(kBase, image_bytes(64))), fw_mode_hex, true);
  ASSERT_FALSE(form->refusal_text().empty());
  QLabel* rule = form->fw_name_rule_label;
  EXPECT_TRUE(rule->isVisible());
  const std::string shown = text(rule);
  EXPECT_EQ(shown.rfind("File name rule for this device: the name must contain one of ", 0), 0u) << shown;
  EXPECT_NE(shown.find("beacon_hw27"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Example: beacon_hwv27.hex"), std::string::npos) << shown;
  // The example is a name the rule takes, and the rule's label clears the refusal's.
  form->fw_select_file(write_file("beacon_hwv27.hex", hex_text(kBase, image_bytes(64))), fw_mode_hex, true);
  EXPECT_TRUE(form->refusal_text().empty());
  EXPECT_FALSE(rule->geometry().intersects(form->sel_refusal_label->geometry()));
  form->fw_select_file(write_file("my_image.hex", hex_text(kBase, image_bytes(64))), fw_mode_hex, true);
  testsupport::save_doc_picture(*form, "firmware_wizard_file_rule.png");

  // A device in its bootloader takes any name, and the window says so.
  trobot_vodudoduz_parameters* boot = beacon(6, 0x12);
  boot->radio_address = 0;
  boot->hardware_code |= 0x10;
  ASSERT_TRUE(boot->is_in_bootloader());
  form->fw_open_for_device(boot);
  EXPECT_EQ(text(rule), "Any file name is accepted for this device.");
}

// A damaged HEX file says at which line of the file and why it was refused.
TEST_F(fw_wizard, a_broken_hex_file_is_refused_with_its_line_and_reason) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  form->fw_open_for_device(d);
  std::string good = hex_text(kBase, image_bytes(64));
  struct row {
    const char* name;
    std::string text;
    std::string refusal_end;
  };
  // The fourth line (a data record) with its checksum changed.
  std::string bad_sum = good;
  {
    size_t at = 0;
    for (int i = 0; i < 3; ++i) at = bad_sum.find('\n', at) + 1;
    const size_t end = bad_sum.find('\n', at) - 1 - (bad_sum[bad_sum.find('\n', at) - 1] == '\r');
    bad_sum[end] = bad_sum[end] == '0' ? '1' : '0';
  }
  const std::vector<row> rows = {
      {"checksum", bad_sum, " - line 4: Error of checksum in line 4"},
      {"cut short", good.substr(0, good.find('\n') + 1), " - The file ends without an end-of-file record"},
  };
  for (const row& r : rows) {
    form->fw_select_file(write_file("beacon_hw27.hex", r.text), fw_mode_hex, true);
    EXPECT_EQ(form->refusal_text(), "beacon_hw27.hex could not be read as a firmware image" + r.refusal_end) << r.name;
  }
}

// While a HEX file loads, the window's caption tells how far the file has been read and the
// controls that could start a second load or a write are off; both come back as they were.
// A folder chosen as a HEX file is refused with its reason (the read error ends the load,
// not the program), and a file below 8 bytes is told in a box before its refusal.
TEST_F(fw_wizard, a_hex_load_shows_its_progress_with_its_controls_off_and_survives_a_read_error) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  form->fw_open_for_device(d);
  form->setWindowTitle("Firmware update");
  form->timer_1s->start();
  ASSERT_TRUE(form->fw_update_file_select_button->isEnabled());
  struct seen_while_loading {
    QString caption;
    bool select_enabled, next_enabled, timer_running;
  };
  std::vector<seen_while_loading> seen;
  QTimer look;  // runs while the load lets the window's events through
  look.setInterval(0);
  QObject::connect(&look, &QTimer::timeout, [&] {
    seen.push_back({form->windowTitle(), form->fw_update_file_select_button->isEnabled(),
                    form->next_button->isEnabled(), form->timer_1s->isActive()});
  });
  look.start();
  form->fw_select_file(write_file("beacon_hw27.hex", hex_text(kBase, image_bytes(16 * 400))), fw_mode_hex, true);
  look.stop();
  EXPECT_EQ(form->refusal_text(), "");
  ASSERT_FALSE(seen.empty());
  for (const seen_while_loading& s : seen) {
    EXPECT_TRUE(s.caption.startsWith("File processing: ")) << s.caption.toStdString();
    EXPECT_TRUE(s.caption.endsWith(" %")) << s.caption.toStdString();
    EXPECT_FALSE(s.select_enabled);
    EXPECT_FALSE(s.next_enabled);
    EXPECT_FALSE(s.timer_running);
  }
  EXPECT_EQ(form->windowTitle(), "Firmware update");
  EXPECT_TRUE(form->fw_update_file_select_button->isEnabled());
  EXPECT_TRUE(form->timer_1s->isActive());

  const std::string folder = dir.file("beacon_hw27_folder.hex");
  std::filesystem::create_directories(folder);
  boxes.clear();
  form->fw_select_file(folder, fw_mode_hex, true);
  EXPECT_EQ(form->refusal_text(),
            "beacon_hw27_folder.hex could not be read as a firmware image - Cannot read the file " + folder);
  form->fw_select_file(write_file("beacon_hw27_tiny.hex", ":0000"), fw_mode_hex, true);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Too short file: size= 5");
  EXPECT_TRUE(form->fw_get_file().empty());
}

// A start refused by the image check: the box has the whole reason and opens over the
// wizard (it stays on top of every other window), and the flashing time-outs, which
// held up every poll of a silent device by seconds, are given back at once.
TEST_F(fw_wizard, a_refused_start_tells_the_whole_reason_over_the_wizard_and_leaves_no_long_timeouts) {
  trobot_vodudoduz_parameters* d = beacon(5, 0x11);
  checks.window_refusal = "the image reaches into the bootloader area at 0x08000000 .. 0x08003FFF - the device "
                          "would be left without its loader; choose an image built for the application area, which "
                          "starts at 0x08004000 on this device family";
  struct box {
    std::string text;
    void* owner;
  };
  std::vector<box> boxes;
  const auto saved_box = message_box_hook();
  const auto saved_enabled = dialogs_enabled_source();
  message_box_hook() = [&](const std::string& t, int, int) {
    boxes.push_back({t, message_dlg_owner()});
    return int(res_ok);
  };
  dialogs_enabled_source() = [] { return true; };
  services.offer.file = write_file("beacon_hw27.hex", hex_text(kBase, image_bytes(64)));
  form->show();
  form->fw_open_for_device(d);
  form->next_buttonClick();
  message_box_hook() = saved_box;
  dialogs_enabled_source() = saved_enabled;

  EXPECT_EQ(form->stage(), fw_stage_file_select);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_GT(boxes[0].text.size(), 255u);
  EXPECT_NE(boxes[0].text.find(checks.window_refusal), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].owner, static_cast<QWidget*>(form.get()));
  EXPECT_FALSE(fw_start_state().fw_timeouts_active);
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 0);
}
