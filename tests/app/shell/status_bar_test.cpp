/*
 * Checks the status bar in two layers. Most tests call plain functions that turn facts, rates,
 * positions and times into panel texts, or texts into panel widths, and need no window. The last
 * one builds a real bar and asks which text is cut at a given x. Widths include 16 pixels beyond
 * the text itself, a figure that recurs in the expected values.
 */
#include "app/shell/status_bar.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <optional>
#include <string>
#include <vector>

#include "support/qt_app.h"

TEST(status_bar, connection_text_lists_the_units_on_the_ports) {
  // Facts common to the cases below; each case works on its own copy, so nothing carries over to
  // the next.
  vz::connection_facts base;
  base.device_list = true;
  base.device0 = true;
  base.device0_caption = "Modem HW v3.2";
  base.device0_type = 48;
  base.modem_port_name = "ttyACM0";
  // The spaces around the port name are deliberate: the expected text shows it trimmed. This unit
  // and the next differ otherwise only in the last number, where 0 reads as silent and 2 as hears.
  const vz::connection_unit rhu_silent{"RHU", " ttyACM1 ", true, 0};
  const vz::connection_unit rhu_hears{"RHU", "ttyACM1", true, 2};
  const vz::connection_unit usb{"Beacon", "ttyACM2", false, 0};

  struct text_case {
    const char* what;
    std::string source;
    bool port_open;
    std::vector<vz::connection_unit> units;
    bool not_main;
    std::string expected;
  };
  // In the counting case the modem and four units make five entries: three are written out and the
  // remaining two become "+2". The no-answer cases have the port open, yet the source's
  // "Connected" must not survive into the text.
  const std::vector<text_case> cases = {
      {"a plain status passes", "Searching modem", false, {}, false, "Searching modem"},
      {"an open port says connected", "", true, {}, false, "Connected: Modem HW v3.2 (ttyACM0)"},
      {"an RHU without telemetry is silent", "Connected", false, {rhu_silent}, false,
       "Connected: Modem HW v3.2 (ttyACM0); RHU (ttyACM1) silent (no telemetry)"},
      {"three entries at most, then the count", "Connected", false, {rhu_hears, usb, usb, usb}, false,
       "Connected: Modem HW v3.2 (ttyACM0); RHU (ttyACM1) hears; Beacon (ttyACM2) +2"},
      {"an open port where nothing answers says so", "Connected: pts/7, no connection", true, {}, false,
       "No answer: pts/7 - the port is open, nothing answers there"},
      {"so does a network modem that does not answer", "Connected: UDP bench 127.0.0.1:4000, no connection", true, {},
       false, "No answer: UDP bench 127.0.0.1:4000 - the port is open, nothing answers there"},
      {"another modem on the port", "Connected", false, {}, true,
       "NOT the main modem on ttyACM0 - Modem HW v3.2 (ttyACM0) - returning to modem cpu 1A2B3C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vz::connection_facts f = base;
    f.port_open = c.port_open;
    f.ext_units = c.units;
    f.not_main_modem = c.not_main;
    f.main_modem_id = "1A2B3C";
    EXPECT_EQ(vz::connection_status_text(c.source, f), c.expected);
  }
  // Without the device list only the source (or "Connected") is shown.
  vz::connection_facts none;
  // An open port alone is enough for "Connected"; with the port closed and no source the text
  // stays empty.
  none.port_open = true;
  EXPECT_EQ(vz::connection_status_text("", none), "Connected");
  EXPECT_EQ(vz::connection_status_text("", vz::connection_facts{}), "");
}

TEST(status_bar, fixed_widths_never_shrink_and_ignore_digit_changes) {
  // Digits are 6 wide, '0' is 8, other characters 5.
  auto measure = [](const QString& s) {
    // '0' is made the widest digit, so that measuring a text with its digits replaced by zeros
    // differs from measuring it as written.
    int w = 0;
    for (QChar c : s) w += c == u'0' ? 8 : c.isDigit() ? 6 : 5;
    return w;
  };
  std::vector<int> widths{220, 336, 180, 120};
  // Carries the widest values from one call to the next, so both calls must get the same vector.
  std::vector<int32_t> max;
  std::vector<QString> texts{"Connected", "", "Rate 12.3 Hz", ""};
  vz::fit_panel_widths(widths, texts, max, true, measure);
  const int rate_width = widths[2];
  EXPECT_EQ(widths[0], 9 * 5 + 16);
  EXPECT_EQ(widths[1], 336);  // the clock panel starts from its own width
  // As written the text would need 9 * 5 + 3 * 6 + 16 = 79; with zeros it gets 85, so a changing
  // digit can't move the panels.
  EXPECT_EQ(rate_width, 9 * 5 + 3 * 8 + 16);  // as wide as "Rate 00.0 Hz"
  EXPECT_EQ(widths[3], 0);                     // nothing written: no width

  // One digit fewer would need only 9 * 5 + 2 * 8 + 16 = 77, so the earlier 85 must hold.
  texts[2] = "Rate 8.1 Hz";
  texts[0] = "";
  vz::fit_panel_widths(widths, texts, max, true, measure);
  EXPECT_EQ(widths[2], rate_width);
  EXPECT_EQ(widths[0], 9 * 5 + 16);  // emptied, still as wide as before
  EXPECT_EQ(widths[3], 0);

  // Without fixed widths panels follow their texts, except that the clock panel never narrows.
  std::vector<int> loose{220, 336, 180, 120};
  std::vector<int32_t> unused;
  vz::fit_panel_widths(loose, {"", "no data", "Rate 8.1 Hz", ""}, unused, false, measure);
  // Here digits count as written, 6 each, giving 73 for the rate. The clock text needs only 7 * 5
  // + 16 = 51, so that panel keeps its 336.
  EXPECT_EQ(loose, (std::vector<int>{0, 336, 9 * 5 + 2 * 6 + 16, 0}));
}

TEST(status_bar, rate_texts) {
  EXPECT_EQ(vz::system_rate_text(0, 12.34), "System rate: 12.3 Hz");
  EXPECT_EQ(vz::system_rate_text(0, 0), "");
  EXPECT_EQ(vz::system_rate_text(1, 12.3), "");
  EXPECT_EQ(vz::system_rate_text(std::nullopt, 12.3), "");

  struct rovik_case {
    std::optional<int32_t> mode;
    double rate, system, stream;
    std::string text;
    double row;
    bool no_data;
  };
  // Against a system rate of 10, a rate of 9.0 is 10 % off and gives way to it, while 7.0 is 30 %
  // off and is shown itself. A stream rate adds the fusion part, written without decimals. A zero
  // rate marks the row as having no data, and 500000 comes out as 100500 in both text and row.
  const rovik_case cases[] = {
      {0, 9.0, 10.0, 0, "Rovik rate: 10.0 Hz", 10.0, false},  // within 20 %: the system rate
      {0, 7.0, 10.0, 0, "Rovik rate: 7.0 Hz", 7.0, false},
      {0, 7.0, 10.0, 50.4, "Rovik: ultrasound 7.0 Hz, fusion 50 Hz", 7.0, false},
      {0, 0, 10.0, 0, "Rovik rate: n/a", 0, true},
      {0, 500000, 0, 0, "Rovik rate: 100500.0 Hz", 100500, false},
  };
  for (const auto& c : cases) {
    const vz::rovik_rate_view v = vz::rovik_rate_text(c.mode, c.rate, c.system, c.stream);
    EXPECT_EQ(v.text, c.text);
    EXPECT_TRUE(v.touch_row);
    EXPECT_DOUBLE_EQ(v.row_rate, c.row);
    EXPECT_EQ(v.row_no_data, c.no_data);
  }
  // In mode 2 the text is empty and the table row is left alone, which differs from marking it as
  // having no data.
  const vz::rovik_rate_view off = vz::rovik_rate_text(2, 7.0, 10.0, 0);
  EXPECT_EQ(off.text, "");
  EXPECT_FALSE(off.touch_row);
}

TEST(status_bar, cursor_udp_and_clock_texts) {
  // The first argument picks three decimals over two, the second the pair of axes: 0 and 3 give X
  // and Y, 1 gives Y and Z, 2 gives X and Z, and 7 gives no text.
  EXPECT_EQ(vz::cursor_position_text(false, 0, 1.234, -2.5, 3), "X: 1.23, Y: -2.50");
  EXPECT_EQ(vz::cursor_position_text(true, 1, 1, 2, 3), "Y: 2.000, Z: 3.000");
  EXPECT_EQ(vz::cursor_position_text(false, 2, 1, 2, 3), "X: 1.00, Z: 3.00");
  EXPECT_EQ(vz::cursor_position_text(false, 3, 1, 2, 3), "X: 1.00, Y: 2.00");
  EXPECT_EQ(vz::cursor_position_text(false, 7, 1, 2, 3), "");
  EXPECT_EQ(vz::udp_server_text(0), "");
  // Zero and -1 are kept apart: no text for the one, a reported failure for the other.
  EXPECT_EQ(vz::udp_server_text(-1), "UDP port not opened");
  EXPECT_EQ(vz::udp_server_text(49400), "UDP port: 49400");
  EXPECT_EQ(vz::modem_clock_text(std::nullopt, "", true), "no data from rovik");
  EXPECT_EQ(vz::modem_clock_text(std::nullopt, "", false), "no modem time");
  // 2024-03-05 14:07:09.456 UTC as Unix milliseconds.
  EXPECT_EQ(vz::modem_clock_text(1709647629456LL, "lag 12 ms", true), "Modem 14:07:09.4; lag 12 ms");
}

// A notice longer than its panel is read whole in the tooltip; a text that fits has none.
TEST(status_bar, a_cut_panel_text_is_read_whole_under_the_mouse) {
  // Qt needs its application object before a widget or font metrics can be made.
  testsupport::qt_app();
  vz::tstatus_bar bar;
  bar.resize(600, 23);
  const QFontMetrics fm(bar.font());
  const QString notice = "global_params.ini could not be read: it is kept as global_params_unreadable_20261217.ini";
  // The first panel is sized from the bar's own font so its text just fits; the second, at 120, is
  // far too narrow for the notice.
  bar.add_panel(fm.horizontalAdvance("Connected") + 16);
  bar.add_panel(120);
  bar.set_panel_text(0, "Connected");
  bar.set_panel_text(1, notice);
  EXPECT_EQ(bar.cut_text_at(2), "");
  // Five pixels beyond the first panel's width lies inside the second.
  EXPECT_EQ(bar.cut_text_at(bar.panel_width(0) + 5), notice);
  bar.set_panel_width(1, fm.horizontalAdvance(notice) + 16);
  EXPECT_EQ(bar.cut_text_at(bar.panel_width(0) + 5), "");
  EXPECT_EQ(bar.cut_text_at(590), "");  // past the panels
  bar.set_simple_text(notice);
  bar.set_simple_mode(true);
  // In simple mode one text takes the place of the panels, so the bar's own width, now 100,
  // decides whether it is cut. The same x of 2 gave nothing while the panels were shown.
  bar.resize(100, 23);
  EXPECT_EQ(bar.cut_text_at(2), notice);
}
