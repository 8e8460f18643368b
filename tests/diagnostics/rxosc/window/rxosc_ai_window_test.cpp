// The recording oscilloscope against the simulated network: its dumps ask for the device's
// time stamp and inertial values, a fresh frame it draws gives the AI log its header, the
// signal's chunks from the packs complete the record, and the panel's modes and defaults
// are those the operator starts from.
#include <QDir>
#include <QFile>
#include <QPushButton>

#include "base/util/data_folders.h"
#include "diagnostics/rxosc/window/oscilloscope_keys.h"
#include "diagnostics/rxosc/window/usound_rx_ai_form.h"
#include "rxosc_window_fixture.h"
#include "support/doc_picture.h"

namespace rxosc_test {

namespace {

// Lays the value out lowest byte first, so 1000 (0x3E8) becomes E8 03 00 00. The four bytes must
// fit the 32-byte page: nothing checks `at`.
void put_u32(std::array<uint8_t, 32>& page, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) page[at + i] = uint8_t(v >> (8 * i));
}
// The casts through uint16_t keep the shift on an unsigned value, so a negative reading splits
// into its two's complement bytes: -3 is 0xFFFD and is stored as FD FF.
void put_i16(std::array<uint8_t, 32>& page, size_t at, int16_t v) {
  page[at] = uint8_t(uint16_t(v) & 0xFF);
  page[at + 1] = uint8_t(uint16_t(v) >> 8);
}

// Keeps each posted text with its last argument, in order, so that a test can read the newest with
// back(). The double is dropped.
struct messages_fake : rxosc_ai_messages {
  std::vector<std::pair<std::string, uint32_t>> info, left;
  void info_message(const std::string& t, double, uint32_t c) override { info.push_back({t, c}); }
  void left_message(const std::string& t, double, uint32_t c) override { left.push_back({t, c}); }
};

}  // namespace

// Puts a recording window beside the plain one of the base fixture, both served by the same
// simulated network. Tests feed it in two ways: a dump read through request_signal_data and drain,
// and signal chunks handed straight to ai_log_add_frame.
class rxosc_ai_window : public rxosc_window {
 protected:
  // The base runs first, since the new window is hooked into the answers and links used with it.
  void SetUp() override {
    rxosc_window::SetUp();
    ai = std::make_unique<Tusound_rx_ai_form>();
    answers->set_ai_window(ai.get());
    received_frames_links().device = &ai->frames_device();
    rxosc_links().ai_messages = &messages;
  }
  // The reverse of the set-up: the window goes before the base fixture is taken down.
  void TearDown() override {
    ai.reset();
    rxosc_window::TearDown();
  }
  // The device's capture carries the extended information in its information page.
  void capture_with_imu() {
    devsim::device_registers::receive_capture c;
    for (size_t i = 0; i < c.samples.size(); ++i) c.samples[i] = uint8_t(100 + i % 40);
    c.receive_distance_m = 10;
    // Two 32-bit values at bytes 0 and 4, then six 16-bit ones from byte 8 to byte 19. The
    // recording test finds the same numbers again at the start of its log row.
    put_u32(c.information, 0, 1000);
    put_u32(c.information, 4, 7);
    const int16_t imu[6] = {12, -3, 1000, 0, 0, 0};
    for (size_t i = 0; i < 6; ++i) put_i16(c.information, 8 + 2 * i, imu[i]);
    sim.net.device(kDevice)->registers().set_receive_capture(c);
  }
  // A chunk is 32 signal bytes followed by its index and the number of chunks. The signal bytes
  // all hold index * 10, which tells in the log whose they are; the product wraps from index 26
  // on.
  void chunk(uint8_t index, uint8_t count) {
    std::vector<uint8_t> bytes(34, uint8_t(index * 10));
    bytes[32] = index;
    bytes[33] = count;
    ai->ai_log_add_frame(bytes.data(), bytes.size());
  }
  // The file is opened without text translation, so the \r\n endings can be compared. "(no file)"
  // keeps a file that cannot be opened apart from one that is still empty.
  std::string log_text() {
    QFile f(QString::fromStdString(oscilloscope_folder() + ai->ai_log().file_name()));
    if (!f.open(QIODevice::ReadOnly)) return "(no file)";
    return f.readAll().toStdString();
  }

  messages_fake messages;
  std::unique_ptr<Tusound_rx_ai_form> ai;
};

TEST_F(rxosc_ai_window, first_opening_shows_the_recording_defaults_and_the_learn_mode) {
  ai->open_window(0, false);
  EXPECT_EQ(ai->windowTitle().toStdString(), "Oscilloscope (AI) ");
  EXPECT_EQ(ai->distance_m_edit->text(), "5.000");
  EXPECT_EQ(ai->temper_c_edit->text(), "25");
  EXPECT_EQ(ai->samples_n_learn_edit->text(), "10");
  EXPECT_EQ(ai->samples_n_check_edit->text(), "1");
  EXPECT_EQ(ai->check_index_edit->text(), "1");
  EXPECT_FALSE(ai->show_trigger_check->isChecked());
  EXPECT_TRUE(ai->show_trigger_check->isVisible());
  EXPECT_FALSE(ai->frames().settings.show_trigger);
  EXPECT_TRUE(ai->samples_n_learn_edit->isVisible());
  EXPECT_FALSE(ai->check_index_edit->isVisible());
  ai->check_checkbox->setChecked(true);
  EXPECT_FALSE(ai->samples_n_learn_edit->isVisible());
  EXPECT_FALSE(ai->distance_m_edit->isVisible());
  EXPECT_TRUE(ai->samples_n_check_edit->isVisible());
  EXPECT_TRUE(ai->check_index_edit->isVisible());
  // The number of records wanted follows the mode: the check field's 1 here, the learn field's 10
  // once the box is cleared.
  EXPECT_EQ(ai->ai_log_records_wanted(), 1);
  ai->check_checkbox->setChecked(false);
  EXPECT_EQ(ai->ai_log_records_wanted(), 10);
}

TEST_F(rxosc_ai_window, a_fresh_frame_and_a_whole_signal_become_one_record_of_the_log) {
  capture_with_imu();
  ai->open_window(0, false);
  // One record is enough to finish the recording, so the button must be back at START after the
  // last chunk.
  ai->learn_wrap()->set_value(1);
  ai->start_buttonClick();
  EXPECT_EQ(ai->start_button->text(), "STOP");
  ASSERT_FALSE(messages.info.empty());
  EXPECT_EQ(messages.info.back().first, "Recording AI log file: 0/1");
  drain();
  ASSERT_TRUE(ai->request_signal_data(device));
  // Looked at before the drain, while the request just made is the current one.
  EXPECT_EQ(ai->current_device()->request<trobot_async_ultrasound_rcv_data_read>().options.options & 2, 2u);
  drain();
  ASSERT_GT(ai->frames().frame_counter(), 0);
  ASSERT_TRUE(ai->ai_log().header_taken());
  // The plain window, hidden, drew nothing of it.
  EXPECT_EQ(frames.frame_counter(), 0);

  // Eight chunks of 32 bytes give the 256 samples named in the log's head. Chunk 0 is logged as 16
  // * 0 - 2048 = -2048, chunk 1 as 16 * 10 - 2048 = -1888.
  for (uint8_t c = 0; c < 8; ++c) chunk(c, 8);
  EXPECT_EQ(messages.left.back().first, "Receiving AI log data: 8/8, skipped 0");
  const std::string text = log_text();
  EXPECT_NE(text.find("; Samples_number= 256\r\n"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(text.find("; Distance= 5.000\r\n"), std::string::npos);
  // Regular mode, relative zero: 16 · b − 2048; chunk 1 holds bytes of 10.
  EXPECT_NE(text.find("\r\n1000, 7, 0, 25,  12, -3, 1000,  0, 0, 0,  8   , -2048, "), std::string::npos) << text;
  EXPECT_NE(text.find(", -1888, "), std::string::npos);
  EXPECT_EQ(ai->start_button->text(), "START");
  EXPECT_EQ(messages.info.back().first, "Recorded AI log file: " + ai->ai_log().file_name());
  testsupport::save_doc_picture(*ai, "recording_oscilloscope.png");
}

// The same steps run twice, first frozen and then not. Frozen, the dump leaves no header, so even
// a whole signal adds nothing to the file.
TEST_F(rxosc_ai_window, a_frozen_window_takes_no_header_and_check_mode_moves_its_index_on) {
  capture_with_imu();
  ai->open_window(0, false);
  ai->check_checkbox->setChecked(true);
  ai->check_index_wrap()->set_value(3);
  ai->start_buttonClick();
  EXPECT_NE(ai->ai_log().file_name().find("_ai_log_check3.csv"), std::string::npos);
  ai->freeze_buttonClick();
  drain();
  ai->request_signal_data(device);
  drain();
  EXPECT_FALSE(ai->ai_log().header_taken());
  for (uint8_t c = 0; c < 2; ++c) chunk(c, 2);
  // Empty rather than "(no file)": the start has already created the file.
  EXPECT_EQ(log_text(), "");
  ai->freeze_buttonClick();
  drain();
  ASSERT_TRUE(ai->request_signal_data(device));
  drain();
  for (uint8_t c = 0; c < 2; ++c) chunk(c, 2);
  EXPECT_NE(log_text().find("; Distance= unknown\r\n"), std::string::npos);
  // The index moves from 3 to 4 once the record is complete, and the default of one record in
  // check mode ends the recording.
  EXPECT_EQ(ai->check_index_edit->text(), "4");
  EXPECT_FALSE(ai->ai_log().recording());
}

// The map window's F12 freezes each shown oscilloscope; Ctrl+Z / Ctrl+Y step the plain
// oscilloscope's zoom history while it takes them, else the recording one's.
TEST_F(rxosc_ai_window, the_map_windows_keys_reach_the_recording_oscilloscope_as_the_plain_one) {
  struct row {
    const char* name;
    int32_t plain_kind;  // -1: the plain window hidden
    bool plain_steps, recording_steps;
  };
  const row rows[] = {
      {"plain hidden", -1, false, true},
      {"plain shown", 0, true, false},
      {"plain in its channel test", 1, false, true},
  };
  const toscill_zoom::entry wide{0, -2050, 100, 200, 1, 0}, narrow{2, -1000, 6, 100, 3, 250};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Both windows are made anew for each row, so no frozen state or zoom history carries over
    // from the row before.
    make_window();
    ai = std::make_unique<Tusound_rx_ai_form>();
    ai->open_window(0, false);
    if (r.plain_kind >= 0) window->open_window(r.plain_kind, false);
    for (Tusound_rx_form* w : {window.get(), static_cast<Tusound_rx_form*>(ai.get())}) {
      // Two entries are needed, since an undo has to have one before the current to go back to.
      w->zoom_history().add(wide);
      w->zoom_history().add(narrow);
    }
    // Taken after the adds, so the checks hold whatever the histories contained before. count()
    // drops by one on an undo and comes back on a redo.
    const int32_t plain_at = window->zoom_history().count(), recording_at = ai->zoom_history().count();
    // True steps back, false forward again. Just one of the two histories may move.
    EXPECT_TRUE(oscilloscopes_zoom_step(window.get(), ai.get(), true));
    EXPECT_EQ(window->zoom_history().count(), plain_at - (r.plain_steps ? 1 : 0));
    EXPECT_EQ(ai->zoom_history().count(), recording_at - (r.recording_steps ? 1 : 0));
    EXPECT_TRUE(oscilloscopes_zoom_step(window.get(), ai.get(), false));
    EXPECT_EQ(window->zoom_history().count(), plain_at);
    EXPECT_EQ(ai->zoom_history().count(), recording_at);

    const bool plain_frozen = window->frozen;
    oscilloscopes_freeze(window.get(), ai.get());
    EXPECT_TRUE(ai->frozen);
    // The inequality acts as an exclusive or: the flag must flip if the plain window is shown and
    // stay as it was if hidden. The channel test, which gives up the zoom keys, is still frozen.
    EXPECT_EQ(window->frozen, plain_frozen != (r.plain_kind >= 0));
  }
  // With neither window shown the keys go on to the map.
  window->hide();
  ai->hide();
  EXPECT_FALSE(oscilloscopes_zoom_step(window.get(), ai.get(), true));
  EXPECT_FALSE(oscilloscopes_zoom_step(nullptr, nullptr, true));
}

// A new selection reaches the recording oscilloscope's unit labels at its next tick, as it
// reaches the plain one's.
TEST_F(rxosc_ai_window, the_selected_device_shows_in_the_recording_oscilloscopes_labels) {
  ai->open_window(0, false);
  // The tick is called directly, so the test doesn't wait for a real timer. The labels pair
  // address 7 with the selected device's, and with nothing selected the device's side reads 000.
  ai->timer_500Timer();
  EXPECT_EQ(ai->rx_inf_label->text().toStdString(), "007==>012");
  devices.selected = unit(21);
  ai->timer_500Timer();
  EXPECT_EQ(ai->rx_inf_label->text().toStdString(), "007==>021");
  EXPECT_EQ(ai->tx_inf_label->text().toStdString(), "021==>007");
  devices.selected = nullptr;
  ai->timer_500Timer();
  EXPECT_EQ(ai->rx_inf_label->text().toStdString(), "007==>000");
}

}  // namespace rxosc_test
