// The timing diagrams: ring capacity, the label rows, the scale, the time-reset records with
// their stale monitor and freeze, the IMU stage diagram's legend, and the capture's band.
#include <gtest/gtest.h>

#include <functional>

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <cstring>

#include "base/util/date_time.h"
#include "diagnostics/imucharts/timing_diagram.h"
#include "diagnostics/imucharts/window/timing_forms.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

// Follows timing records from raw bytes to the saved picture: the ring and the diagram turn
// microsecond times into lists of bars, lines and texts, the band code builds the information
// lines, and the forms collect records and draw them. Most checks read those shape lists instead
// of pixels. The text metrics here are fixed at 6 pixels a character and a height of 12, so label
// positions do not depend on installed fonts. Times are passed in or come from a variable, so
// staleness and stage lengths need no waiting.
timing_text_metrics fixed_metrics() { return {[](const std::string& s) { return int32_t(s.size()) * 6; }, 12}; }

// Builds a record whose times are microseconds at fixed byte offsets. Bytes 20 to 27 and those
// from 44 on stay zero.
std::array<uint8_t, 65> beacon_record(uint32_t tr_interval) {
  std::array<uint8_t, 65> b{};
  // The values are copied bytewise in the machine's own byte order, which avoids reading the byte
  // array through a wider pointer.
  auto put = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  put(0, tr_interval);
  put(4, 2000);   // emission
  put(8, 9000);   // time of flight
  put(12, 20000);  // reply
  put(16, 21500);
  put(28, 40000);  // sleeping
  put(32, 50000);
  put(36, 52000);  // mic heating ends
  put(40, 14000);  // calc end
  return b;
}

TEST(tr_timing_ring, capacity_at_100_us_per_pixel_on_900_pixels) {
  struct row {
    uint32_t cycle;
    int32_t capacity;
  };
  // 900 pixels of 100 µs show 90 ms. The capacity is the whole cycles that fit plus one, at most
  // 16: 62.5 ms gives 1 + 1 = 2, 100 ms gives 0 + 1 = 1, and 5 ms would give 19 but is capped. A
  // cycle of 0 takes the cap instead of dividing by zero.
  for (const row& r : {row{62500, 2}, row{5000, 16}, row{90000, 2}, row{100000, 1}, row{0, 16}})
    EXPECT_EQ(tr_ring_capacity(900, 100, r.cycle), r.capacity) << r.cycle;
}

TEST(tr_timing_ring, cycles_stand_one_after_the_other_and_the_legend_is_learnt_once) {
  tr_timing_ring ring;
  tr_timing_record r;
  r.kind = 3;
  const auto b = beacon_record(62500);
  std::memcpy(r.bytes.data(), b.data(), b.size());
  // Adding a record answers the update rate in hertz: 1000000 / 62500 = 16.
  EXPECT_DOUBLE_EQ(ring.add(r, 900, 100), 16.0);
  ring.add(r, 900, 100);
  const timing_picture p = ring.draw(900, 100, 0, fixed_metrics());
  // Kind 3 registers all its legend entries but the time-reset packet (tr_pkt 0).
  EXPECT_EQ(ring.legend().size(), 10u);
  // Two cycles were added, yet the legend holds each entry once; the time-reset cycle comes first.
  EXPECT_EQ(ring.legend()[0].text, "Time reset cycle");
  // The second cycle's time-reset bar starts at 62.5 ms: pixel 625 + 2.
  int cycle_bars = 0;
  for (const timing_shape_bar& bar : p.bars)
    if (bar.colour == rgb_color(0xFF, 0x80, 0xFF)) {
      // The 2 is the diagram's left margin, and 62500 µs at 100 µs per pixel is 625 pixels.
      EXPECT_TRUE(bar.left == 2 || bar.left == 627) << bar.left;
      ++cycle_bars;
    }
  EXPECT_EQ(cycle_bars, 2);
}

TEST(timing_diagram, labels_stack_in_four_rows_and_repeats_have_none) {
  // At 100 µs per pixel the events lie one pixel apart, while a label of three characters is
  // already 18 pixels wide.
  timing_diagram d(900, 100, 0, fixed_metrics());
  // Six events 0.1 ms apart: their labels ("0.1" … ) overlap, so each takes the next row;
  // the fifth and sixth find no row.
  for (int i = 1; i <= 6; ++i) d.event(1000 + i * 100, 0, 50);
  d.event(1100, 0, 50);  // the same time again: a line, no label
  const timing_picture p = d.finish();
  std::vector<int32_t> tops;
  // The box tells event labels from the scale's own numbers, which are texts in the same list.
  for (const timing_shape_text& t : p.texts)
    if (t.boxed) tops.push_back(t.top);
  // The count has to hold before the rows are indexed. They go down from 119 in steps of 20, so
  // the fourth is at 179.
  ASSERT_EQ(tops.size(), 4u);
  EXPECT_EQ(tops[0], 119);
  EXPECT_EQ(tops[1], 119 + 20);
  EXPECT_EQ(tops[3], 119 + 60);
  int event_lines = 0;
  // Event lines are recognised by their upper end at 27. All seven calls leave one, so a missing
  // label does not cost the event its line.
  for (const timing_shape_line& l : p.lines) event_lines += l.y0 == 107 - 80;
  EXPECT_EQ(event_lines, 7);
}

TEST(timing_diagram, scale_ticks_every_millisecond_under_50_ms_and_one_double_zero_line) {
  timing_diagram d(400, 100, 0, fixed_metrics());  // 40 ms visible
  const timing_picture p = d.finish();
  int labels = 0;
  for (const timing_shape_text& t : p.texts) labels += !t.boxed;
  // About one label per millisecond is expected over 40 ms; the bound leaves room for one lost at
  // an edge.
  EXPECT_GE(labels, 39);
  int full_height = 0;
  // The line at zero is drawn twice over the full height, from 2 to 152, and no other line may
  // span it.
  for (const timing_shape_line& l : p.lines) full_height += l.y0 == 2 && l.y1 == 152;
  EXPECT_EQ(full_height, 2);
}

TEST(timing_diagram, a_shift_cuts_bars_at_the_left_edge) {
  timing_diagram d(900, 100, 10, fixed_metrics());
  // The shift of 10 ms leaves 0 to 5 ms of this bar: 50 pixels, from the margin at 2 to 52.
  d.bar(5000, 15000, 1, 50);  // cut: starts at the left edge
  d.bar(1000, 8000, 2, 50);   // entirely left of the shift: nothing
  const timing_picture p = d.finish();
  ASSERT_EQ(p.bars.size(), 1u);
  EXPECT_EQ(p.bars[0].left, 2);
  EXPECT_EQ(p.bars[0].right, 52);
}

TEST(tr_timing_age, stale_after_3_s) {
  const double t0 = 46000;
  // Times are in days. With neither a second nor a third time there is nothing to count from, and
  // the answer is -1.
  EXPECT_EQ(tr_timing_age(t0, 0, 0), -1);
  EXPECT_EQ(tr_timing_age(t0 + 2.4 / 86400, t0, 0), 2);
  // Without a second time the age counts from the third. The fraction 3 / 86400 is not exact in
  // binary, yet the age must come out as 3 and not 2.
  EXPECT_EQ(tr_timing_age(t0 + 3.0 / 86400, 0, t0), 3);
}

TEST(timing_band, battery_and_cpu_supply_warnings) {
  struct row {
    timing_band_facts facts;
    bool warning;
  };
  // Unflagged supplies warn when too high (4.30), too low (3.40), or too close to the CPU supply
  // (3.60 against 3.50). The flag selects another range, where 12.0 is normal and 13.5 is too
  // high.
  for (const row& r : {row{{false, 3.60, 3.50}, true}, row{{false, 3.90, 3.30}, false}, row{{false, 4.30, 3.30}, true},
                       row{{false, 3.40, 3.00}, true}, row{{true, 12.0, 3.3}, false}, row{{true, 13.5, 3.3}, true}})
    EXPECT_EQ(battery_voltage_warning(r.facts), r.warning) << r.facts.battery_v << " " << r.facts.cpu_supply_v;
  // The CPU supply has limits on both sides: 3.05 is too low and 3.5 too high.
  EXPECT_TRUE(cpu_supply_warning(3.05));
  EXPECT_FALSE(cpu_supply_warning(3.3));
  EXPECT_TRUE(cpu_supply_warning(3.5));
}

// The band's information block: what each case changes, against a beacon selected under a
// modem with healthy values.
TEST(timing_band, the_information_block_describes_the_selected_device_and_the_modem) {
  // Each call returns a fresh healthy input, so a change made for one case cannot leak into the
  // next.
  const auto base = [] {
    timing_band_input in;
    in.device0_caption = "Modem";
    in.device0_firmware_status = "8.66.0";
    in.device0_is_modem = true;
    in.selected = {"8.47.6", 3, "RSSI to n255, dBm", "-61", "A1B2C3"};
    in.device0 = {"8.66.0", 255, "RSSI to n003, dBm", "-58", "0D0E0F"};
    in.frequency_caption = "Ultrasonic frequency, Hz";
    in.frequency_value = "31000";
    in.amplifier_caption = "Receiver amplifier";
    in.amplifier_value = "2000";
    in.program_version = "6.12.0";
    in.carrier_mhz = "868.300";
    in.radio_profile = "2";
    in.power = {false, 3.95, 3.30};
    return in;
  };
  // The text of the lines, parts joined by " | ", a leading "!" for a warning.
  const auto texts = [](const timing_band_input& in) {
    std::vector<std::string> out;
    for (const timing_band_line& l : timing_band_lines(in)) {
      std::string t = std::to_string(l.column) + ":" + (l.warning ? "!" : "") + l.text;
      for (const timing_band_part& p : l.after) t += " | " + std::string(p.warning ? "!" : "") + p.text;
      out.push_back(t);
    }
    return out;
  };
  const std::string kPad(18, ' ');  // the firmware texts padded to 24 characters
  const std::vector<std::string> healthy = {
      "0:   Modem, NIA, 8.66.0",
      "0:Ultrasonic frequency, Hz= 31000",
      "0:Receiver amplifier= 2000",
      "0:  Reference frequency= n/a",
      "0:  Reference number of periods= n/a",
      "1:N003 8.47.6" + kPad + " | RSSI to n255, dBm= -61 |     CPU ID= A1B2C3   DUT",
      "1:Modem:  8.66.0" + kPad + " | RSSI to n003, dBm= -58 |     CPU ID= 0D0E0F",
      "1:Vodudoduz: V6.12.0",
      "1:Radio frequency= 868.300 MHz,  Profile= 2",
      "1:Accel./Magnetometerer: OK",
      "1:Gyroscope: OK",
      "1:Battery voltage: 3.950",
      "1:CPU supply voltage: 3.300",
  };
  // The complete list is compared once here; the cases below rely on its order and look at one
  // line each.
  EXPECT_EQ(texts(base()), healthy);

  struct row {
    const char* name;
    std::function<void(timing_band_input&)> change;
    // Index into the list above: 0 to 4 are the left column and 5 to 12 the right. A line inserted
    // there shifts every index behind it.
    size_t line;
    std::string text;
  };
  const row rows[] = {
      {"receive-only", [](timing_band_input& in) { in.selected_rx_only = true; }, 1,
       "0:Ultrasonic frequency, Hz= n/a"},
      {"IA modem", [](timing_band_input& in) { in.device0_ia = true; }, 0, "0:   Modem, IA, 8.66.0"},
      {"weak RSSI", [](timing_band_input& in) { in.rssi_weak_selected = true; }, 5,
       "1:N003 8.47.6" + kPad + " | !RSSI to n255, dBm= -61 |     CPU ID= A1B2C3   DUT"},
      {"the modem selected", [](timing_band_input& in) { in.selected_is_device0 = true; }, 6,
       "1:Modem:  8.66.0" + kPad + " | RSSI to n003, dBm= -58 |     CPU ID= 0D0E0F   DUT"},
      {"no modem on the port", [](timing_band_input& in) { in.device0_is_modem = false; }, 7, "1:Modem: n/a "},
      {"gyroscope missing", [](timing_band_input& in) { in.gyroscope_missing = true; }, 10,
       "1:!Gyroscope: not detected"},
      {"battery near the CPU supply", [](timing_band_input& in) { in.power = {false, 3.60, 3.50}; }, 11,
       "1:!Battery voltage: 3.600"},
      {"CPU supply high", [](timing_band_input& in) { in.power.cpu_supply_v = 3.5; }, 12,
       "1:!CPU supply voltage: 3.500"},
  };
  for (const row& r : rows) {
    timing_band_input in = base();
    r.change(in);
    const std::vector<std::string> got = texts(in);
    ASSERT_GT(got.size(), r.line) << r.name;
    EXPECT_EQ(got[r.line], r.text) << r.name;
  }
}

TEST(tr_timings_form, records_freeze_stale_and_picture) {
  testsupport::qt_app();
  testsupport::temp_folder folder;
  Ttr_timings_form form;
  form.picture_folder = [&] { return folder.path() + "/"; };
  form.picture_date = [] { return std::string("2026_12_15"); };
  // Fixed lines stand in for the real band; only the battery line carries a warning, which the
  // pixel count at the end relies on.
  form.band_lines = [] {
    return std::vector<timing_band_line>{{0, "  modem, NIA, 8.66.0", false}, {1, "Battery voltage: 3.600", true},
                                         {1, "CPU supply voltage: 3.500", false}};
  };
  form.open_window();
  const auto b = beacon_record(62500);
  form.add_beacon_item(b.data());
  form.add_beacon_item(b.data());
  EXPECT_EQ(form.record_count(), 2);
  EXPECT_EQ(form.update_rate_value->text(), "16.0");
  form.freeze_buttonClick();
  EXPECT_EQ(form.freeze_button->text(), "Unfreeze");
  // While frozen the record is not stored, so the count stays at 2, but its arrival still restarts
  // the stale clock.
  form.add_beacon_item(b.data());
  EXPECT_EQ(form.record_count(), 2);
  // The stale monitor follows arrivals also while frozen.
  const QString caption = form.windowTitle();
  // The time is handed in, so four seconds pass without waiting, beyond the limit of three.
  form.Timer1Timer(now_local_days() + 4.0 / 86400);
  EXPECT_TRUE(form.update_label->text().startsWith("STALE"));
  EXPECT_TRUE(form.windowTitle().contains("STALE: no timing records for"));
  // Back at the present the age is small again, and the title must return to exactly its former
  // text.
  form.Timer1Timer(now_local_days());
  EXPECT_EQ(form.windowTitle(), caption);
  form.freeze_buttonClick();

  const std::string first = form.save_picture();
  const std::string second = form.save_picture();
  EXPECT_EQ(first, folder.path() + "/timing__2026_12_15_000.png");
  EXPECT_EQ(second, folder.path() + "/timing__2026_12_15_001.png");
  const QImage picture(QString::fromStdString(first));
  ASSERT_FALSE(picture.isNull());
  // The saved picture is the window with a band of 210 pixels added below it.
  EXPECT_EQ(picture.height(), form.height() + 210);
  // The battery line's warning is white on red in the band.
  int red = 0;
  // Counting starts below the window and right of pixel 300, so that red elsewhere in the picture
  // is not counted. The line sits in the right column.
  for (int y = form.height(); y < picture.height(); ++y)
    for (int x = 300; x < picture.width(); ++x) red += picture.pixel(x, y) == qRgb(0xFF, 0, 0);
  // The bound is loose because the glyphs cover part of the red and their shape depends on the
  // font.
  EXPECT_GT(red, 50);
  testsupport::save_doc_picture(form, "time_reset_timings.png");
}

TEST(imu_timings_form, one_legend_entry_per_stage) {
  testsupport::qt_app();
  // The store reads this variable as its clock, so the stage lengths are exactly the amounts added
  // below.
  double clock = 10;
  imu_stage_timings store([&] { return clock; });
  Timu_timings_form form(store);
  form.open_window();
  store.reset();
  store.stop(timu_timing_stage::branches);  // a stop without a start stores nothing
  EXPECT_EQ(store.write_position(), 0);
  // Five rounds of two stages make ten bars but only two legend entries, since a stage is named
  // once however often it ran.
  for (int i = 0; i < 5; ++i) {
    store.start(timu_timing_stage::branches);
    clock += 0.05;
    store.stop(timu_timing_stage::branches);
    store.start(timu_timing_stage::final_track);
    clock += 0.02;
    store.stop(timu_timing_stage::final_track);
  }
  // The picture and its legend are read only after this call, which stands in for the running
  // timer.
  form.Timer1Timer();
  ASSERT_EQ(form.legend().size(), 2u);
  EXPECT_EQ(form.legend()[0].text, "Final track calc");  // the newest bar is drawn first
  EXPECT_GE(form.picture().bars.size(), 10u);
  testsupport::save_doc_picture(form, "imu_post_processing_timings.png");
}

}  // namespace
}  // namespace vz
