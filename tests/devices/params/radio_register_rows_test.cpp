/*
 * Checks radio register fields against engineering values in two stages. First the conversion
 * functions are called with plain numbers, per chip and crystal, in both directions for many of
 * the quantities. Then a block of rows is driven through its setters, steps and editor entries,
 * while a fake radio device supplies the chip, the beacon generation, the channel profile and the
 * frequency limits. The block keeps a pointer to that fake and follows later changes to it, so a
 * test sets the chip before the registers or values that depend on it. Rows also feed each other:
 * base frequency, spacing and channel together give the carrier.
 */
#include "devices/params/radio_register_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/util/message_dlg.h"
#include "row_fixture.h"

namespace {

using namespace vz;
using radio_conv::reg_pair;

// Crystal frequencies in Hz. The conversions take them as an argument, so the table below needs no
// device.
constexpr double F1101 = kCrystalNominal;
constexpr double F1200 = kCrystalCc1200;
constexpr double F1120 = kCrystalCc1120;

// got is computed while the table is being built, so a case is no more than two numbers and the
// difference allowed between them. A tolerance of 0 demands an exact match, as for register codes
// and results rounded to whole units.
struct conversion_case {
  const char* what;
  double got;
  double want;
  double tolerance;
};

// Register fields to engineering values and back, per chip, as one table: a wrong
// formula, exponent range or rounding in any conversion shows up as its row.
TEST(radio_conversions, register_fields_and_engineering_values_per_chip) {
  // Packs a pair into one number as exponent * 10^7 + mantissa, so E10 M131 becomes 100000131.
  // Even a 20-bit mantissa, at most 1048575, stays below 10^7 and cannot run into the exponent. A
  // search without a result gives -1, which no pair can produce.
  auto pair_code = [](std::optional<reg_pair> p) { return p ? p->e * 1e7 + p->m : -1.0; };
  // Worked through for the CC1101 at 26 MHz: E10 M131 is (256 + 131) * 2^10 * 26 MHz / 2^28 =
  // 38.383 kBaud. Bandwidth E3 M3 is 26 MHz / (8 * (4 + 3) * 2^3) = 58.036 kHz, so larger fields
  // mean a narrower filter. RSSI 0x81 is the signed byte -127, halved toward zero to -63, and less
  // 74 that is -137. A rate outside the register range settles on the end pair, E0 M0 or E15 M255.
  const std::vector<conversion_case> cases = {
      // data rate
      {"CC1101 E10 M131 -> kBaud", radio_conv::datarate_kbaud(chip_cc1101, F1101, {10, 131}), 38.383, 0.0005},
      {"CC1101 38.4 kBaud -> E10 M131", pair_code(radio_conv::datarate_search(chip_cc1101, F1101, 38.4)), 100000131, 0},
      {"CC1101 below the lowest pair", pair_code(radio_conv::datarate_search(chip_cc1101, F1101, 0.001)), 0, 0},
      {"CC1101 above the highest pair", pair_code(radio_conv::datarate_search(chip_cc1101, F1101, 5000)), 150000255, 0},
      {"CC1200 E0 M 2^20 -> kBaud", radio_conv::datarate_kbaud(chip_cc1200, F1200, {0, 1 << 20}), 0.1526, 0.0001},
      {"CC1200 E10 M293534 -> kBaud", radio_conv::datarate_kbaud(chip_cc1200, F1200, {10, 293534}), 100.0, 0.0005},
      {"CC1200 100 kBaud -> E10 M293534",
       pair_code(radio_conv::datarate_search(chip_cc1200, F1200, 100.0)), 100293534, 0},
      {"CC1120 38.4 kBaud -> kBaud",
       radio_conv::datarate_kbaud(chip_cc1120, F1120, *radio_conv::datarate_search(chip_cc1120, F1120, 38.4)), 38.4,
       0.0005},
      // base frequency
      {"CC1101 word 0x216276 -> MHz", radio_conv::fbase_mhz(chip_cc1101, F1101, 0x216276, 18), 868.0, 0.001},
      {"CC1101 868 MHz -> word", double(*radio_conv::fbase_word(chip_cc1101, F1101, 868.0, 18)), 0x216276, 0},
      {"CC1200 868 MHz, band 2 (divider 4) -> MHz",
       radio_conv::fbase_mhz(chip_cc1200, F1200, *radio_conv::fbase_word(chip_cc1200, F1200, 868.0, 2), 2), 868.0,
       0.001},
      {"CC1120 434 MHz, band 4 (divider 8) -> word",
       double(*radio_conv::fbase_word(chip_cc1120, F1120, 434.0, 4)), std::trunc(434e6 / (F1120 / 65536) * 8), 0},
      {"CC1101 above 24 bits -> top word", double(*radio_conv::fbase_word(chip_cc1101, F1101, 1e6, 18)), 0xFFFFFF, 0},
      // channel spacing
      {"CC1101 E2 M248 -> kHz", radio_conv::chan_spacing_khz(F1101, {2, 248}), 199.951, 0.0005},
      {"CC1101 199.95 kHz -> E2 M248", pair_code(radio_conv::chan_spacing_search(F1101, 199.95)), 20000248, 0},
      // intermediate frequency
      {"CC1101 IF reg 15 -> kHz", double(radio_conv::freq_if_khz_cc1101(F1101, 15)), 381, 0},
      {"CC1101 381 kHz -> reg", double(*radio_conv::freq_if_reg_cc1101(F1101, 381)), 15, 0},
      {"CC1101 IF beyond reg 31 -> 31", double(*radio_conv::freq_if_reg_cc1101(F1101, 5000)), 31, 0},
      {"CC1200 IF 1/4 of F / 12", double(radio_conv::freq_if_khz_cc1200(F1200, 5 << 2, 0)), 833, 0},
      {"CC1200 IF -1/8 of F / 24", double(radio_conv::freq_if_khz_cc1200(F1200, 3 << 2, 0x40)), -208, 0},
      {"CC1120 IF reg 0x80 -> kHz", double(radio_conv::freq_if_khz_cc1120(F1120, 0x80)), -125, 0},
      // frequency offset
      {"CC1101 offset 0x80 -> kHz", radio_conv::offset_khz_cc1101(F1101, 0x80), -203.125, 0.0005},
      {"CC1101 -1.6 kHz -> 0xFF", double(radio_conv::offset_reg_cc1101(F1101, -1.6)), 0xFF, 0},
      {"CC1101 far below -> 0x80", double(radio_conv::offset_reg_cc1101(F1101, -1000)), 0x80, 0},
      {"CC1101 far above -> 0x7F", double(radio_conv::offset_reg_cc1101(F1101, 1000)), 0x7F, 0},
      {"CC1200 offset 0x10, divider 4 -> kHz", radio_conv::offset_khz_cc1200_cc1120(F1200, 0x10, 4), 4.883, 0.001},
      {"CC1200 4.883 kHz, divider 4 -> reg", double(radio_conv::offset_reg_cc1200_cc1120(F1200, 4.883, 4)), 0x10, 0},
      // deviation
      {"CC1101 E4 M7 -> kHz", radio_conv::deviation_khz_cc1101(F1101, {4, 7}), 47.607, 0.0005},
      {"CC1101 47.6 kHz -> E4 M7", pair_code(radio_conv::deviation_search_cc1101(F1101, 47.6)), 40000007, 0},
      {"CC1200 E5 M0x48 -> kHz", radio_conv::deviation_khz_cc1200(F1200, 5, 0x48), 100.103, 0.0005},
      {"CC1200 E0 M0x80 -> kHz", radio_conv::deviation_khz_cc1200(F1200, 0, 0x80), 2.442, 0.0005},
      {"CC1120 E5 M0x48 -> kHz", radio_conv::deviation_khz_cc1120(F1120, 5, 0x48), 20.020, 0.0005},
      // bandwidth
      {"CC1101 narrowest E3 M3 -> kHz", radio_conv::chanbw_khz_cc1101(F1101, {3, 3}), 58.036, 0.0005},
      {"CC1101 50 kHz -> narrowest pair", pair_code(radio_conv::chanbw_search_cc1101(F1101, 50)), 30000003, 0},
      {"CC1101 1000 kHz -> widest pair", pair_code(radio_conv::chanbw_search_cc1101(F1101, 1000)), 0, 0},
      {"CC1101 widest E0 M0 -> kHz", radio_conv::chanbw_khz_cc1101(F1101, {0, 0}), 812.5, 0},
      {"CC1101 203 kHz -> E2 M0", pair_code(radio_conv::chanbw_search_cc1101(F1101, 203)), 20000000, 0},
      {"CC1200 reg 82 -> kHz", *radio_conv::chanbw_khz_cc1200(F1200, 82), 46.299, 0.0005},
      {"CC1120 reg 0x41 -> kHz", *radio_conv::chanbw_khz_cc1120(F1120, 0x41), 125.0, 0},
      // received level and transmit power
      {"CC1101 RSSI 0x80", double(radio_conv::rssi_dbm(chip_cc1101, 0x80)), -138, 0},
      {"CC1101 RSSI 0x7F", double(radio_conv::rssi_dbm(chip_cc1101, 0x7F)), -11, 0},
      {"CC1101 RSSI 0xFF", double(radio_conv::rssi_dbm(chip_cc1101, 0xFF)), -74, 0},
      {"CC1101 RSSI 0x81 truncates toward zero", double(radio_conv::rssi_dbm(chip_cc1101, 0x81)), -137, 0},
      {"CC1200 RSSI 0xC0", double(radio_conv::rssi_dbm(chip_cc1200, 0xC0)), -145, 0},
      {"CC1120 RSSI 0x10", double(radio_conv::rssi_dbm(chip_cc1120, 0x10)), -86, 0},
      {"other chip RSSI", double(radio_conv::rssi_dbm(7, 0x10)), 0, 0},
      {"CC1200 power 0x3F", double(radio_conv::tx_power_dbm(0x3F)), 14, 0},
      {"CC1200 power 0", double(radio_conv::tx_power_dbm(0)), -18, 0},
      {"CC1200 power 0x20", double(radio_conv::tx_power_dbm(0x20)), -2, 0},
      // crystal
      {"CC1101 old beacon at 868 MHz", radio_conv::crystal_hz(chip_cc1101, true, 868), 25997595, 0},
      {"CC1101 old beacon at 433 MHz", radio_conv::crystal_hz(chip_cc1101, true, 433), 26000000, 0},
      {"CC1101 new beacon at 868 MHz", radio_conv::crystal_hz(chip_cc1101, false, 868), 26000000, 0},
      {"CC1200", radio_conv::crystal_hz(chip_cc1200, true, 868), 40001996, 0},
      {"CC1120", radio_conv::crystal_hz(chip_cc1120, true, 868), 32000000, 0},
      {"LO divider band 11", double(radio_conv::lo_divider(11)), 24, 0},
      {"LO divider band 18", double(radio_conv::lo_divider(18)), 4, 0},
  };
  // EXPECT lets the loop go on after a mismatch, so one run names each conversion that differs.
  for (const conversion_case& c : cases) {
    EXPECT_NEAR(c.got, c.want, c.tolerance) << c.what;
  }
}

// A 20-bit mantissa register searched with a 16-bit bound finds no exponent for most
// rates, and the typed rate silently leaves the registers as they were.
TEST(radio_conversions, wide_mantissa_search_reaches_every_rate_between_the_ends) {
  for (int32_t chip : {int32_t(chip_cc1200), int32_t(chip_cc1120)}) {
    const double f = chip == chip_cc1200 ? F1200 : F1120;
    for (double kbaud : {1.2, 9.6, 38.4, 50.0, 100.0, 250.0, 500.0, 1000.0}) {
      const auto fit = radio_conv::datarate_search(chip, f, kbaud);
      // An ASSERT, because fit is dereferenced in the next lines and an empty optional must not
      // get there.
      ASSERT_TRUE(fit.has_value()) << chip << " " << kbaud;
      EXPECT_LT(fit->m, radio_conv::kWideMantissaBound);
      // The tolerance is relative: 0.001 kBaud at 100 kBaud. One step of a 20-bit mantissa changes
      // the rate by about a millionth at most, so a correct search stays well inside it.
      EXPECT_NEAR(radio_conv::datarate_kbaud(chip, f, *fit), kbaud, kbaud * 1e-5) << chip << " " << kbaud;
    }
  }
}

// The low six bits of these registers hold a divider, and they are zero in 0x00, 0xC0 and 0x40.
// The formula would divide by zero, so the conversion returns an empty optional. In register 82
// (0x52) they hold 18, which gives the 46.299 kHz of the table.
TEST(radio_conversions, bandwidth_register_without_divider_field_names_no_bandwidth) {
  EXPECT_FALSE(radio_conv::chanbw_khz_cc1200(F1200, 0x00).has_value());
  EXPECT_FALSE(radio_conv::chanbw_khz_cc1200(F1200, 0xC0).has_value());
  EXPECT_FALSE(radio_conv::chanbw_khz_cc1120(F1120, 0x40).has_value());
}

// ---- rows ----

class fake_radio_device : public tradio_row_device {
 public:
  int32_t radio_chip() const override { return chip; }
  bool old_gen_beacon_or_rovik() const override { return old_gen; }
  // Turns a profile entry into its channel code; an entry below 0 or past the end gives -1 and
  // does not index the vector.
  int32_t profile_channel_code(int32_t entry) const override {
    return entry >= 0 && entry < int32_t(channels.size()) ? channels[size_t(entry)] : -1;
  }
  // The reverse search, which returns the first entry with this code, or -1 if the profile does
  // not list it. The channel row then falls back to entry 0.
  int32_t profile_channel_entry(int32_t code) const override {
    for (size_t i = 0; i < channels.size(); ++i)
      if (channels[i] == code) return int32_t(i);
    return -1;
  }
  // Both limits are included. The defaults of 0 and 1e9 let ordinary frequencies through, so a
  // test that needs a refusal narrows them first.
  bool profile_allows_frequency(double mhz) const override { return mhz >= low && mhz <= high; }
  bool channel_shows_hopping() const override { return hopping; }

  int32_t chip = chip_cc1101;
  bool old_gen = false;
  // The codes differ from their positions, except for the first, so a mix-up of entry and code
  // shows: entry 2 is channel 20.
  std::vector<int32_t> channels = {0, 10, 20, 30};
  double low = 0;
  double high = 1e9;
  bool hopping = false;
};

class radio_rows : public testsupport::row_fixture {
 protected:
  // Hangs the block's rows under the device's root and lays the tree out, which gives them the
  // grid_row that step is called with. The rows come from the block, which as a member is complete
  // before this body runs.
  radio_rows() {
    for (tvodudoduz_parameter* row : block.all_rows()) device.root->place_child(*row);
    device.layout_tree();
  }
  // Declared before the block because members are built in this order, and the block's constructor
  // is given the address of facts.
  fake_radio_device facts;
  tradio_set_rows block{&list, &device, &facts, 0};
};

TEST_F(radio_rows, typed_rate_on_a_wide_mantissa_chip_reaches_the_registers) {
  // Chosen before the rate is set, since the same 100 kBaud needs a different pair on each chip.
  // For this one it is E10 M293534, beyond what an 8-bit mantissa can hold.
  facts.chip = chip_cc1200;
  block.datarate->set_regs(0, 0);
  block.datarate->set_value(100.0);
  EXPECT_EQ(block.datarate->regs, (reg_pair{10, 293534}));
  EXPECT_EQ(block.datarate->value_text(), "100.0");
  // get_regs packs the pair with the exponent in the low byte and the mantissa above it: 293534 *
  // 256 + 10 = 75144714.
  EXPECT_EQ(block.datarate->get_regs(), 293534 * 256 + 10);
}

TEST_F(radio_rows, rate_steps_wrap_at_both_ends_of_the_register_range) {
  // E15 M255 is the highest pair of the CC1101, the fake's default chip. A step up from there goes
  // to E0 M0, and a step down from E0 M0 comes back. The editor must then hold the rate of the new
  // pair, not the register numbers.
  block.datarate->set_regs(15, 255);
  block.datarate->step(block.datarate->grid_row, true);
  EXPECT_EQ(block.datarate->regs, (reg_pair{0, 0}));
  block.datarate->step(block.datarate->grid_row, false);
  EXPECT_EQ(block.datarate->regs, (reg_pair{15, 255}));
  EXPECT_NEAR(grid.editor_number, block.datarate->value(), 1e-9);
}

TEST_F(radio_rows, bandwidth_rows_show_not_applicable_for_a_register_without_divider) {
  facts.chip = chip_cc1200;
  // A value is set first so that the "n/a" below comes from the register and not from a row still
  // without data.
  block.chanbw[chip_cc1200]->set_value(100);  // no data any more
  block.chanbw[chip_cc1200]->set_reg(0xC0);
  EXPECT_EQ(block.chanbw[chip_cc1200]->value_text(), "n/a");
  block.chanbw[chip_cc1200]->set_reg(82);
  EXPECT_EQ(block.chanbw[chip_cc1200]->value_text(), "46.299");
  // CC1101: typing 50 selects the narrowest filter, stepping up widens it.
  facts.chip = chip_cc1101;
  auto* bw = block.chanbw[chip_cc1101];
  // No CC1101 filter is as narrow as 50 kHz, so the search takes the narrowest, E3 M3 with 58.036
  // kHz. The step up goes to M2, that is 26 MHz / (8 * 6 * 8) = 67.708 kHz: a wider band means a
  // smaller field.
  bw->set_value(50);
  EXPECT_EQ(bw->regs, (reg_pair{3, 3}));
  bw->step(bw->grid_row, true);
  EXPECT_EQ(bw->regs, (reg_pair{3, 2}));
}

TEST_F(radio_rows, old_generation_beacon_in_the_high_band_converts_with_its_detuned_crystal) {
  facts.old_gen = true;
  // The word 0x216276 is passed lowest byte first. The crystal depends on the band the word falls
  // in, so the row block has to work it out again after the registers change. The detuned crystal
  // is 2405 Hz below 26 MHz, which moves a carrier at 868 MHz by about 80 kHz.
  block.fbase->set_regs(0x76, 0x62, 0x21);  // 868 MHz nominal
  EXPECT_EQ(block.crystal_hz(), kCrystalCc1101OldHighBand);
  block.fbase->set_regs(0x3B, 0xB1, 0x10);  // about 433 MHz
  EXPECT_EQ(block.crystal_hz(), kCrystalNominal);
}

TEST_F(radio_rows, channel_follows_the_profile_and_moves_the_carrier) {
  // Base frequency and spacing come first, so the carrier is worked out from them when the channel
  // is set. E2 M248 is a spacing of 199.951 kHz, and channel 20 lies 20 * 0.199951 = 3.999 MHz
  // above the base.
  block.fbase->set_regs(0x76, 0x62, 0x21);
  block.chan_spacing->set_regs(2, 248);
  block.channel->set_channel(20);
  EXPECT_EQ(block.channel->index, 2);
  EXPECT_EQ(block.channel2->index, 2);  // the linked row follows
  const double expected = 20 * block.chan_spacing->value() / 1000.0 + block.fbase->value();
  EXPECT_NEAR(block.fcarrier->value(), expected, 0.05);
  // The operator's choice takes the profile's code of the entry.
  operator_edit(*block.channel, [&] { block.channel->set_value(3); });
  // set_value takes an entry, unlike set_channel, which takes the raw code: entry 3 becomes
  // channel 30.
  EXPECT_EQ(block.channel->raw, 30);
  EXPECT_NEAR(block.fcarrier->value(), 30 * block.chan_spacing->value() / 1000.0 + block.fbase->value(), 0.05);
  // A raw channel the profile does not list shows entry 0.
  block.channel->set_channel(77);
  EXPECT_EQ(block.channel->index, 0);
  // Both are needed for the "H3": the device says that hopping is shown, and the row holds the
  // number.
  facts.hopping = true;
  block.channel->hopping = 3;
  EXPECT_EQ(block.channel->value_text(), "H3");
}

TEST_F(radio_rows, base_frequency_outside_the_profile_is_refused_with_a_message) {
  std::vector<std::string> shown;
  // Both hooks are shared by the whole program, so their old contents are kept for the end of the
  // test.
  auto saved_box = message_box_hook();
  auto saved_gate = dialogs_enabled_source();
  dialogs_enabled_source() = [] { return true; };
  // Stands in for the message box: it records the text and answers at once, so no window waits for
  // a click.
  message_box_hook() = [&](const std::string& text, int, int) {
    shown.push_back(text);
    return res_ok;
  };
  facts.low = 860;
  facts.high = 870;
  block.fbase->set_regs(0x76, 0x62, 0x21);
  const int32_t word = block.fbase->word;
  // 433 MHz lies outside 860..870, so the entry must leave the register word untouched and show
  // one message. The later 869 is inside and changes the word.
  block.fbase->take_editor_value(433.0);
  EXPECT_EQ(block.fbase->word, word);
  EXPECT_EQ(shown.size(), 1u);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "Frequency not allowed");
  EXPECT_TRUE(block.fbase->take_editor_value(869.0));
  EXPECT_NE(block.fbase->word, word);
  // The lambda refers to the local vector shown, so it must not stay installed after the test
  // returns.
  message_box_hook() = saved_box;
  dialogs_enabled_source() = saved_gate;
}

TEST_F(radio_rows, pa_table_code_selects_the_nearest_entry_first_of_equals) {
  // The code selects entry 5. Changing the band afterwards changes just the captions, so the same
  // entry reads -15 dBm at first and -16 dBm under band 1.
  block.patable->set_reg(0x11);
  EXPECT_EQ(block.patable->index, 5);
  EXPECT_EQ(block.patable->value_text(), "-15 dBm");
  block.patable->set_band_captions(1);
  EXPECT_EQ(block.patable->value_text(), "-16 dBm");
  block.patable->set_band_captions(9);  // outside the bands: band 2's captions
  EXPECT_EQ(block.patable->value_text(), "-16 dBm");
  block.modulation->set_reg(6);  // no such code: the first entry
  EXPECT_EQ(block.modulation->index, 0);
  // Entry and register code differ here too: entry 4 stands for code 5.
  block.modulation->set_value(4);
  EXPECT_EQ(block.modulation->reg, 5);
}

TEST_F(radio_rows, block_without_device_shows_fallbacks_and_converts_nothing) {
  // Without a device there is no chip to convert for. The rate and base frequency rows show fixed
  // fallback values, and a typed rate leaves the registers at E0 M0.
  tradio_set_rows lone(&list, &device, nullptr, 1);
  EXPECT_DOUBLE_EQ(lone.datarate->value(), 153.9);
  EXPECT_DOUBLE_EQ(lone.fbase->value(), 919);
  lone.datarate->set_value(38.4);
  EXPECT_EQ(lone.datarate->regs, (reg_pair{0, 0}));
  tvodudoduz_parameter_rssi rssi(&list, &device, nullptr);
  rssi.set_raw_rssi(0x80);
  EXPECT_EQ(rssi.value(), 0);
  // The same raw byte with a device behind it: 0x80 is -128, halved to -64, and less 74 gives -138
  // dBm for the CC1101.
  tvodudoduz_parameter_rssi heard(&list, &device, &facts);
  heard.set_raw_rssi(0x80);
  EXPECT_EQ(heard.value(), -138);
}

}  // namespace
