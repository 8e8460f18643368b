// The sniffer window off screen: the grid follows the log, the row-limit box trims, freeze
// and save buttons, the distance-read list; and the main stream's sniffer records reaching
// it through the live link, oldest first, also from bytes encoded as devsim streams them.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "diagnostics/sniffer/window/sniffer_form.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "tessaro/stream/stream_decoders.h"
#include "tessaro/stream/stream_parser.h"
#include "tests/live/live_fixture.h"
#include "tools/devsim/stream_source.h"

using namespace vz;

namespace {

radio_sniffer frame(uint32_t stamp_ms, uint8_t from, uint8_t code, uint8_t length = 9) {
  radio_sniffer r{};
  r.pl_0 = stamp_ms;
  // Bytes run length, to, flags, from, code, so these frames go to address 1 with no flags set.
  // The default length of 9 makes a 0x53 frame a distance reply; at 6 it would only be a request.
  const uint8_t bytes[] = {length, 1, 0, from, code};
  std::memcpy(r.packet, bytes, sizeof bytes);
  return r;
}

void window_setup() {
  testsupport::qt_app();
  // The table outlives a single test, so it is built only when still empty.
  if (string_entry_count() == 0) build_string_table();
}

// Reads the model, not the painted view. Row 0 is the newest frame; the column titles are header
// data and take no row here, unlike in the log's own rows.
QString cell(const Tsniffer_form& w, int row, int column) {
  const QAbstractItemModel* m = w.sniff_grid->model();
  return m->data(m->index(row, column)).toString();
}

// Keeps only a reference, so the form has to be declared before the link and outlive it.
class window_sniffer final : public live_sniffer {
 public:
  explicit window_sniffer(Tsniffer_form& w) : w_(w) {}
  void sniffer_packet(const radio_sniffer& r) override { w_.add_packet(r); }

 private:
  Tsniffer_form& w_;
};

}  // namespace

TEST(sniffer_form, grid_read_outs_and_the_row_limit_box) {
  window_setup();
  Tsniffer_form w;
  const QAbstractItemModel* m = w.sniff_grid->model();
  ASSERT_EQ(m->columnCount(), 6);
  EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), "Packet");
  EXPECT_EQ(w.sniff_grid->columnWidth(3), 150);
  EXPECT_EQ(w.max_rows_edit->text(), "200");
  // "Data" takes what the other columns leave of the grid, never less than 2.
  w.open_window();
  w.resize(1000, 500);
  // The resize has to reach the layout before the viewport width is read below.
  QCoreApplication::processEvents();
  int others = 0;
  for (int c = 0; c < 5; ++c) others += w.sniff_grid->columnWidth(c);
  EXPECT_EQ(w.sniff_grid->columnWidth(5), std::max(2, w.sniff_grid->viewport()->width() - others - 8));
  // The Packet column alone takes 150, so a narrow grid can leave nothing for Data and the floor
  // of 2 applies. The expected width comes from the real viewport, so it holds even if the window
  // refuses to shrink this far.
  w.resize(200, 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.sniff_grid->columnWidth(5), std::max(2, w.sniff_grid->viewport()->width() - others - 8));
  w.hide();

  w.add_packet(frame(2000, 5, 0x53));
  w.add_packet(frame(2500, 6, 0x2B));
  // Two frames and the gap row between them: 2500 - 2000 ms gives the "0.500" in row 1.
  ASSERT_EQ(m->rowCount(), 3);
  EXPECT_EQ(cell(w, 0, 1), "006");
  EXPECT_EQ(cell(w, 0, 3), "2B");
  EXPECT_EQ(cell(w, 1, 0), "0.500");
  EXPECT_EQ(cell(w, 2, 3), "Read distance reply");
  EXPECT_EQ(w.Label1->text(), "1");
  EXPECT_EQ(w.Label2->text(), "1");  // refreshed by the first frame only, within the second

  // Called by hand so the test need not wait for a tick. Only the 0x53 frame from 5 is a distance
  // reply; the 0x2B frame from 6 adds no entry to the list.
  w.Timer1Timer();
  ASSERT_EQ(w.time_listbox->count(), 1);
  EXPECT_EQ(w.time_listbox->item(0)->text(), "005: 0");

  w.max_rows_edit->setText("2");
  // Setting the text alone doesn't commit the value; apply does. With a limit of 2 the newest
  // frame and its gap row stay, and the row of 005 goes.
  w.max_rows_wrap().apply();
  EXPECT_EQ(m->rowCount(), 2);
  EXPECT_EQ(cell(w, 0, 1), "006");

  w.freeze_button->click();
  EXPECT_EQ(w.freeze_button->text(), "Unfreeze");
  w.add_packet(frame(9000, 7, 0x03));
  // The frame from 7 arrived while frozen and was dropped, so 006 is still on top.
  EXPECT_EQ(cell(w, 0, 1), "006");
  w.freeze_button->click();
  EXPECT_EQ(w.freeze_button->text(), "Freeze");

  w.clear_button->click();
  EXPECT_EQ(m->rowCount(), 0);
  w.grid_visibility_cb->setChecked(false);
  // isHidden looks at the grid's own state. The window was hidden earlier, so isVisible would be
  // false whatever the check box did.
  EXPECT_TRUE(w.sniff_grid->isHidden());
}

TEST(sniffer_form, save_and_close_closes_only_after_a_written_file) {
  window_setup();
  Tsniffer_form w;
  w.open_window();
  w.add_packet(frame(1000, 3, 0x03));
  const std::string folder = sniffer_folder();
  w.save_and_close_button->click();
  EXPECT_FALSE(w.isVisible());
  ASSERT_FALSE(w.last_saved().empty());
  // rfind from position 0 can match only at the start, so a result of 0 means that the path begins
  // with the folder.
  EXPECT_EQ(w.last_saved().rfind(folder, 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(w.last_saved()));
  EXPECT_EQ(w.log().save_counter(), 1u);

  // A file that cannot be made: the window stays, says why and counts nothing.
  w.open_window();
  std::filesystem::remove_all(folder);
  // With a trailing slash the first parent_path gives the folder itself and the second the one
  // above it: "a/b/c/" becomes "a/b/c", then "a/b". The parent must exist, or the blocking file
  // couldn't be created either.
  std::filesystem::create_directories(std::filesystem::path(folder).parent_path().parent_path());
  { std::ofstream blocker(std::filesystem::path(folder).parent_path()); }  // a file where the folder was
  w.save_and_close_button->click();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.update_label->text().isEmpty());
  EXPECT_EQ(w.log().save_counter(), 1u);
  // Takes the blocking file away, or later saves into this folder would fail too.
  std::filesystem::remove(std::filesystem::path(folder).parent_path());
  w.close();
}

class sniffer_stream : public livetest::live_test {};

TEST_F(sniffer_stream, the_main_processors_records_reach_the_window_oldest_first) {
  window_setup();
  Tsniffer_form w;
  window_sniffer link(w);
  live_links().sniffer = &link;
  tstream_process_main p;
  for (uint8_t i = 1; i <= 3; ++i) livetest::feed(p, 0x3001, frame(uint32_t(i) * 100, i, 0x10));
  // Has to run while the link is still registered, since the records reach the window through that
  // pointer.
  p.drain();
  live_links().sniffer = &shared_stand_in<live_sniffer_stand_in>();
  const QAbstractItemModel* m = w.sniff_grid->model();
  // Three frames and two gap rows, with the frames at rows 0, 2 and 4. Delivered newest first, the
  // stamps would fall from 300 to 100 and no gap rows would appear.
  ASSERT_EQ(m->rowCount(), 5);
  EXPECT_EQ(cell(w, 0, 1), "003");
  EXPECT_EQ(cell(w, 2, 1), "002");
  EXPECT_EQ(cell(w, 4, 1), "001");
  EXPECT_EQ(cell(w, 4, 3), "Write_10");
}

namespace {

// The library's parser handing each checked record to the processor, as its reader does.
struct processor_sink final : tessaro::stream_packet_sink {
  explicit processor_sink(tstream_process_class& p) : p_(p) {}
  // Errors are only counted, so the test can check at the end that both packets parsed without
  // one.
  void on_stream_error(uint16_t) override { ++errors; }
  void on_stream_packet(tessaro::tparse_stream_packet& d, const void* record) override {
    tstream_process_class::packet_callback(&p_, d.type_code, record);
  }
  int errors = 0;

 private:
  tstream_process_class& p_;
};

}  // namespace

TEST_F(sniffer_stream, frames_encoded_as_devsim_sends_them_show_as_the_modem_heard_them) {
  window_setup();
  Tsniffer_form w;
  window_sniffer link(w);
  live_links().sniffer = &link;
  tstream_process_main p;
  tessaro::tparse_stream_packets decoders;
  tessaro::stream_packet_parser parser(decoders);
  processor_sink sink(p);
  // A distance reply from 21 to 4 at 12.345 s, then a broadcast search frame 40 ms later.
  const std::vector<std::vector<uint8_t>> frames = {{8, 4, 0x00, 21, 0x53, 0x10, 0x27, 0x00},
                                                    {6, 0, 0x10, 9, 0x03, 0x01}};
  uint32_t stamp = 12345;
  for (const auto& f : frames) {
    std::vector<uint8_t> body(255, 0);
    // The stamp goes in low byte first: 12345 is 0x3039, so the body starts 39 30 00 00. The frame
    // follows at offset 4 and the rest stays zero.
    for (int i = 0; i < 4; ++i) body[size_t(i)] = uint8_t(stamp >> (8 * i));
    std::copy(f.begin(), f.end(), body.begin() + 4);
    const std::vector<uint8_t> packet = devsim::stream_packet(0x3001, body);
    parser.feed(packet.data(), packet.size(), sink);
    stamp += 40;
  }
  p.drain();
  live_links().sniffer = &shared_stand_in<live_sniffer_stand_in>();
  EXPECT_EQ(sink.errors, 0);
  ASSERT_EQ(w.sniff_grid->model()->rowCount(), 3);
  // Flag 0x10 decides the name, although code 0x03 alone would read "Read_03". The length byte 6
  // ends the dump after six bytes, so the zero padding doesn't show.
  const QStringList newest = {"12.385", "009", "broad", "Anybody home", "", "06 00 10 09 03 01 "};
  const QStringList gap = {"0.040", "", "", "", "", ""};
  const QStringList oldest = {"12.345", "021", "004", "Read distance reply", "", "08 04 00 15 53 10 27 00 "};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(cell(w, 0, c), newest[c]) << c;
    EXPECT_EQ(cell(w, 1, c), gap[c]) << c;
    EXPECT_EQ(cell(w, 2, c), oldest[c]) << c;
  }
  w.Timer1Timer();
  ASSERT_EQ(w.time_listbox->count(), 1);
  // Only the sender is compared, because the age after it depends on how long the test has been
  // running.
  EXPECT_TRUE(w.time_listbox->item(0)->text().startsWith("021: "));
  w.show();
  testsupport::save_doc_picture(w, "radio_sniffer.png");
}
