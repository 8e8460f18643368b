/*
 * Converts between the raw register fields of three radio chips and the kHz, MHz, kbaud and dBm
 * values shown in parameter rows, and builds the rows of one radio block. The functions in
 * radio_conv are stateless pairs: one turns registers into a value, its counterpart searches for
 * the registers nearest a wanted value. Rows keep registers as their state and recompute the value
 * from them on reading, so a requested number comes back as the one the hardware can hold. The
 * rows reach each other through their block, which supplies the chip, the crystal and the carrier
 * update.
 */
#include "devices/params/radio_register_rows.h"

#include <cmath>
#include <limits>

#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "base/util/text_format.h"
#include "devices/params/value_lists.h"

namespace vz {

namespace radio_conv {

namespace {

double pow2(int32_t n) { return std::ldexp(1.0, n); }
int64_t nearest(double x) { return std::llround(x); }
// Reads the byte as two's complement: 0x7F is 127, 0x80 is -128 and 0xFF is -1.
int8_t as_signed(uint8_t b) { return int8_t(b); }

// The first exponent of [0, e_max] whose mantissa lies in [0, bound).
template <class Mantissa>
std::optional<reg_pair> first_fit(int32_t e_min, int32_t e_max, int64_t bound, Mantissa mantissa) {
  for (int32_t e = e_min; e <= e_max; ++e) {
    const double raw = mantissa(e);
    // Tested before rounding because llround has no defined result for NaN, infinity or a number
    // outside the 64-bit range. Such an exponent is passed over and the search goes on.
    if (!std::isfinite(raw) || std::fabs(raw) > 1e15) continue;
    const int64_t m = nearest(raw);
    // The bound is tested after rounding. A mantissa that rounds up to the bound is refused here,
    // and the next exponent then takes the value with a mantissa near 0.
    if (m >= 0 && m < bound) return reg_pair{e, int32_t(m)};
  }
  return std::nullopt;
}

// A value no pair takes: beyond the lowest or highest pair it takes that pair, between
// them the registers stay.
std::optional<reg_pair> clamp_to_ends(double x, reg_pair low, double low_value, reg_pair high,
                                      double high_value) {
  // NaN fails both comparisons and ends as nullopt, so a meaningless input leaves the caller's
  // registers as they were.
  if (x < low_value) return low;
  if (x > high_value) return high;
  return std::nullopt;
}

}  // namespace

// Bands 4 to 10 give twice the band code, but 11 gives 24, so the table cannot be replaced by a
// multiplication. Any other code, 0 included, gives 4, which keeps the result usable as a divisor.
int32_t lo_divider(int32_t band) {
  switch (band) {
    case 4: return 8;
    case 6: return 12;
    case 8: return 16;
    case 10: return 20;
    case 11: return 24;
    default: return 4;
  }
}

// Works out the carrier from a fixed crystal per chip. The real crystal may depend on the carrier,
// so this estimate must not call crystal_hz or the two would need each other's result.
double nominal_carrier_mhz(int32_t chip, int32_t word, int32_t band) {
  // The word is narrowed to single precision here and in fbase_mhz alike, so the two agree
  // whenever they use the same crystal.
  const double w = float(word / 1e6);
  switch (chip) {
    case chip_cc1101: return w * kCrystalNominal / 65536.0;
    case chip_cc1200: return w * kCrystalCc1200 / 65536.0 / lo_divider(band);
    case chip_cc1120: return w * kCrystalCc1120 / 65536.0 / lo_divider(band);
    default: return w * 1000000.0 / 65536.0;
  }
}

// Only the CC1101 has two possible crystals. The other one needs both the device flag and a
// nominal carrier strictly above 700 MHz; exactly 700 still gives the nominal crystal.
double crystal_hz(int32_t chip, bool old_gen_beacon_or_rovik, double nominal_carrier) {
  switch (chip) {
    case chip_cc1101:
      return old_gen_beacon_or_rovik && nominal_carrier > 700.0 ? kCrystalCc1101OldHighBand : kCrystalNominal;
    case chip_cc1200: return kCrystalCc1200;
    case chip_cc1120: return kCrystalCc1120;
    default: return kCrystalNominal;
  }
}

// On CC1200 and CC1120 exponent 0 has no implied leading part in the mantissa, while higher
// exponents add kWideMantissaBound. Exponents 0 and 1 share the step f / 2^38, so the scale runs
// on without a gap. The CC1101 adds 256 at every exponent.
double datarate_kbaud(int32_t chip, double f, reg_pair r) {
  if (chip == chip_cc1200 || chip == chip_cc1120) {
    if (r.e == 0) return r.m * f / pow2(38) / 1000.0;
    return f / pow2(39 - r.e) * (r.m + double(kWideMantissaBound)) / 1000.0;
  }
  return (r.m + 256) * f / pow2(28 - r.e) / 1000.0;
}

// Inverse of datarate_kbaud. On a CC1101 with a 26 MHz crystal, 150 kbaud at exponent 11 needs
// mantissa 500, which is refused; exponent 12 needs 122.09, so the pair is 12 and 122, which reads
// back as about 149.96 kbaud.
std::optional<reg_pair> datarate_search(int32_t chip, double f, double kbaud) {
  const double x = kbaud * 1000.0;
  std::optional<reg_pair> fit;
  if (chip == chip_cc1200 || chip == chip_cc1120) {
    // The mantissa register is 20 bits wide; a 16-bit bound would refuse most rates.
    fit = first_fit(0, 15, kWideMantissaBound, [&](int32_t e) {
      // Exponent 0 has its own formula, matching the branch without the added bound in
      // datarate_kbaud. Change both together or the search and the display drift apart.
      if (e == 0) return pow2(38) / f * x;
      return pow2(39 - e) * x / f - kWideMantissaBound;
    });
  } else {
    fit = first_fit(0, 15, 256, [&](int32_t e) { return x / (f / pow2(28 - e)) - 256; });
  }
  // With no fit, a rate beyond the end pairs takes the nearer end pair, evaluated for this chip
  // and crystal.
  if (fit) return fit;
  return clamp_to_ends(kbaud, kDatarateLowest, datarate_kbaud(chip, f, kDatarateLowest), kDatarateHighest,
                       datarate_kbaud(chip, f, kDatarateHighest));
}

// The 24-bit word counts steps of f / 65536, about 396.73 Hz at 26 MHz. CC1200 and CC1120 divide
// the result further by the band's divider.
double fbase_mhz(int32_t chip, double f, int32_t word, int32_t band) {
  const double w = float(word / 1e6);
  const double mhz = w * f / 65536.0;
  return chip == chip_cc1200 || chip == chip_cc1120 ? mhz / lo_divider(band) : mhz;
}

// Inverse of fbase_mhz, but truncating instead of rounding. At 26 MHz and no divider, 433 MHz
// gives 1091426.46, so the word is 1091426 and the frequency reads about 432.9998 MHz.
std::optional<int32_t> fbase_word(int32_t chip, double f, double mhz, int32_t band) {
  double w = mhz * 1e6 / (f / 65536.0);
  // The divider multiplies here because fbase_mhz divides by it; the range test below must see the
  // word after this scaling.
  if (chip == chip_cc1200 || chip == chip_cc1120) w *= lo_divider(band);
  if (std::isfinite(w) && w >= 0 && w <= 0xFFFFFF) return int32_t(std::trunc(w));
  // Reached for a word outside 24 bits or for NaN. Too low takes word 0, too high takes 0xFFFFFF,
  // and NaN fails both tests and returns nothing.
  if (mhz < fbase_mhz(chip, f, 0, band)) return 0;
  if (mhz > fbase_mhz(chip, f, 0xFFFFFF, band)) return 0xFFFFFF;
  return std::nullopt;
}

double chan_spacing_khz(double f, reg_pair r) { return (r.m + 256) * f / pow2(18 - r.e) / 1000.0; }

// At 26 MHz, 200 kHz asks for mantissa 1760 at exponent 0 and 752 at exponent 1, both too large.
// Exponent 2 asks for 248.12, so the pair is 2 and 248, or about 199.95 kHz.
std::optional<reg_pair> chan_spacing_search(double f, double khz) {
  if (auto fit = first_fit(0, 3, 256, [&](int32_t e) { return khz * 1000.0 / (f / pow2(18 - e)) - 256; }))
    return fit;
  return clamp_to_ends(khz, kSpacingLowest, chan_spacing_khz(f, kSpacingLowest), kSpacingHighest,
                       chan_spacing_khz(f, kSpacingHighest));
}

// One register step is f / 1024, about 25.39 kHz at 26 MHz, so register 15 reads as 381 kHz after
// rounding.
int32_t freq_if_khz_cc1101(double f, int32_t reg) { return int32_t(nearest(reg * (f / 1024.0) / 1000.0)); }

std::optional<int32_t> freq_if_reg_cc1101(double f, int32_t khz) {
  const float reg = float(khz * 1000.0 / (f / 1024.0));
  const int64_t r = nearest(reg);
  // The register field has five bits. At 26 MHz, 800 kHz rounds to 32, misses the field and falls
  // through to 31, whose value is 787 kHz.
  if (r >= 0 && r <= 31) return int32_t(r);
  if (khz < freq_if_khz_cc1101(f, 0)) return 0;
  if (khz > freq_if_khz_cc1101(f, 31)) return 31;
  return std::nullopt;
}

namespace {
// The top two bits of the bandwidth register choose the divider, which both the intermediate
// frequency and the bandwidth formula use. Shifting a byte by six leaves 0 to 3, so the index
// stays inside the table.
int32_t cc1200_divider(uint8_t bandwidth_reg) {
  static constexpr int32_t kDividers[4] = {12, 24, 48, 1};
  return kDividers[bandwidth_reg >> 6];
}
}  // namespace

// Bits 2 to 4 of reg select a signed fraction of the crystal; codes 0 and 4 mean zero. With a 40
// MHz crystal, code 1 and divider 12, the result is 40 MHz * -1/4 / 12, or -833 kHz.
int32_t freq_if_khz_cc1200(double f, uint8_t reg, uint8_t bandwidth_reg) {
  double fraction = 0;
  switch ((reg >> 2) & 7) {
    case 1: fraction = -1.0 / 4; break;
    case 2: fraction = -1.0 / 6; break;
    case 3: fraction = -1.0 / 8; break;
    case 5: fraction = 1.0 / 4; break;
    case 6: fraction = 1.0 / 6; break;
    case 7: fraction = 1.0 / 8; break;
    default: break;
  }
  return int32_t(nearest(f * fraction / cc1200_divider(bandwidth_reg) / 1000.0));
}

// A signed byte in steps of f / 2^15. With a 32 MHz crystal 0x80 gives -125 kHz.
int32_t freq_if_khz_cc1120(double f, uint8_t reg) {
  return int32_t(nearest(as_signed(reg) * pow2(-15) * f / 1000.0));
}

// The byte is signed, so 0x80 is the lowest offset and 0x7F the highest. At 26 MHz one step is
// about 1.587 kHz and the ends are about -203.1 and 201.5 kHz.
double offset_khz_cc1101(double f, uint8_t reg) { return f / pow2(14) * as_signed(reg) / 1000.0; }

namespace {
uint8_t offset_byte(int64_t r, double khz, double lowest, double highest) {
  // Adding 256 gives the two's complement byte of a small negative count: -1 becomes 255, which
  // as_signed reads back as -1.
  if (r < 0) r += 256;
  if (r >= 0 && r <= 255) return uint8_t(r);
  if (khz < lowest) return 0x80;
  if (khz > highest) return 0x7F;
  return 0;  // not reached: every other r lies in range once shifted
}
}  // namespace

uint8_t offset_reg_cc1101(double f, double khz) {
  const int64_t r = nearest(khz * 1000.0 / (f / pow2(14)));
  return offset_byte(r, khz, offset_khz_cc1101(f, 0x80), offset_khz_cc1101(f, 0x7F));
}

// One register step is eight units of f / 2^18, divided by the local divider lo. The caller must
// pass a lo other than zero.
double offset_khz_cc1200_cc1120(double f, uint8_t reg, int32_t lo) {
  return f / pow2(18) * as_signed(reg) * 8 / 1000.0 / lo;
}

uint8_t offset_reg_cc1200_cc1120(double f, double khz, int32_t lo) {
  // Rounds twice, first to units of f / 2^18 and then to register steps of eight units. At 40 MHz
  // and lo 4, 1 kHz is 26.2 units, rounded to 26, then 3.25 steps, rounded to 3, or about 0.916
  // kHz. A single rounding can differ: 27.5 units become 28 and then 4, not 3.
  const int64_t r = nearest(double(nearest(khz * lo * 1000.0 / (f / pow2(18)))) * 0.125);
  return offset_byte(r, khz, offset_khz_cc1200_cc1120(f, 0x80, lo), offset_khz_cc1200_cc1120(f, 0x7F, lo));
}

double deviation_khz_cc1101(double f, reg_pair r) { return (r.m + 8) * f / pow2(17 - r.e) / 1000.0; }

// At 26 MHz, 50 kHz shows the carry between exponents. Exponent 4 needs mantissa 7.75, which
// rounds to 8 and is refused; exponent 5 needs -0.12, which rounds to 0. The pair 5 and 0 reads
// back as about 50.78 kHz.
std::optional<reg_pair> deviation_search_cc1101(double f, double khz) {
  if (auto fit = first_fit(0, 7, 8, [&](int32_t e) { return khz * 1000.0 / (f / pow2(17 - e)) - 8; }))
    return fit;
  return clamp_to_ends(khz, kDeviationLowest, deviation_khz_cc1101(f, kDeviationLowest), kDeviationHighest,
                       deviation_khz_cc1101(f, kDeviationHighest));
}

double deviation_khz_cc1200(double f, int32_t exponent_reg, int32_t m) {
  // Only the low three bits are the exponent, so the whole register may be passed in. At exponent
  // 0 the 256 is not added; exponents 0 and 1 have the same step, so the values stay continuous.
  const int32_t e = exponent_reg & 7;
  if (e > 0) return (m + 256) * f / pow2(22 - e) / 1000.0;
  return m * f / pow2(21) / 1000.0;
}

double deviation_khz_cc1120(double f, int32_t exponent_reg, int32_t m) {
  const int32_t e = exponent_reg & 7;
  // Same shape as the CC1200 formula with a step four times finer: 2^24 here against 2^22 there.
  if (e > 0) return (m + 256) * f / pow2(24 - e) / 1000.0;
  return m * f / pow2(23) / 1000.0;
}

// Both fields sit in the divisor, so larger registers mean a narrower filter. At 26 MHz the pair 0
// and 0 gives 812.5 kHz, and 3 and 3 gives about 58 kHz.
double chanbw_khz_cc1101(double f, reg_pair r) { return f / pow2(r.e + 3) / (r.m + 4) / 1000.0; }

std::optional<reg_pair> chanbw_search_cc1101(double f, double khz) {
  // Written as a negation so that NaN is refused too. Zero would divide by zero below, and
  // anything up to 1 kHz returns nothing instead of being pulled to the narrowest pair.
  if (!(khz > 1)) return std::nullopt;
  // At 26 MHz, 203 kHz needs mantissa 12 at exponent 0 and 4 at exponent 1, both refused, then 0
  // at exponent 2, which gives 203.125 kHz.
  if (auto fit = first_fit(0, 3, 4, [&](int32_t e) { return f / (pow2(e + 3) * khz * 1000.0) - 4; }))
    return fit;
  return clamp_to_ends(khz, kBandwidthNarrowest, chanbw_khz_cc1101(f, kBandwidthNarrowest), kBandwidthWidest,
                       chanbw_khz_cc1101(f, kBandwidthWidest));
}

std::optional<double> chanbw_khz_cc1200(double f, uint8_t reg) {
  const int32_t b = reg & 0x3F;
  // A zero field would divide by zero; the empty result lets the row show that there is no
  // bandwidth. With 40 MHz, register 0x84 has field 4 and divider 48, giving about 104.17 kHz.
  if (b == 0) return std::nullopt;
  return f / (2.0 * b * cc1200_divider(reg)) / 1000.0;
}

std::optional<double> chanbw_khz_cc1120(double f, uint8_t reg) {
  const int32_t b = reg & 0x3F;
  if (b == 0) return std::nullopt;
  // Bit 6 picks the factor 32 or 20, and bit 7 plays no part. With 32 MHz, register 0x04 gives 50
  // kHz and 0x44 gives 31.25 kHz.
  return f / (8.0 * b * ((reg & 0x40) ? 32 : 20)) / 1000.0;
}

int32_t rssi_dbm(int32_t chip, uint8_t raw) {
  switch (chip) {
    // The CC1101 byte counts half dB in two's complement, and the integer division drops the half
    // towards zero. Raw 200 gives -28 - 74 = -102 dBm, and raw 100 gives 50 - 74 = -24 dBm.
    case chip_cc1101: return (raw >= 128 ? (int32_t(raw) - 256) / 2 : raw / 2) - 74;
    case chip_cc1200: return as_signed(raw) - 81;
    case chip_cc1120: return as_signed(raw) - 102;
    default: return 0;
  }
}

// Uses the low six bits, in half dB steps. The division drops the half, so 3 and 4 both give -16,
// while 63 gives 14.
int32_t tx_power_dbm(uint8_t value) { return ((value & 0x3F) + 1) / 2 - 18; }

}  // namespace radio_conv

using radio_conv::reg_pair;

// ---- block rows ----

bool tradio_block_row::has_device() const { return block && block->has_device(); }
// A row without a block still needs a chip and a crystal for its conversions, so both accessors
// have a fallback.
int32_t tradio_block_row::chip() const { return block ? block->chip() : chip_cc1101; }
double tradio_block_row::crystal() const { return block ? block->crystal_hz() : kCrystalNominal; }

namespace {

// Register pairs step through their mantissa with a carry into the exponent, wrapping
// at both ends of the exponent range.
reg_pair step_pair(reg_pair r, bool up, int32_t m_max, int32_t e_max) {
  // A carry keeps the order of values. With m_max 255, mantissa 255 steps up to 0 at the next
  // exponent, which in a formula adding 256 goes from 511 to 512 units of the old exponent.
  // Stepping past the last pair returns to 0 and 0.
  if (up) {
    if (++r.m > m_max) {
      r.m = 0;
      if (++r.e > e_max) r.e = 0;
    }
  } else if (--r.m < 0) {
    r.m = m_max;
    if (--r.e < 0) r.e = e_max;
  }
  return r;
}

}  // namespace

tvodudoduz_parameter_datarate::tvodudoduz_parameter_datarate(tsymb_vodudoduz_devices_list* list,
                                                             trobot_vodudoduz_parameters_basedev* device,
                                                             tradio_set_rows* block)
    : tvodudoduz_parameter_float_abstract(list, device, s_dbparam_radio_datarate, prf_value_before_data,
                                          s_rp_datarate, 0, 0, 1, true),
      tradio_block_row(block) {
  // The limits need the chip and the crystal, which are known only after tradio_block_row is
  // initialised, so the base gets 0 and 0 and the body fills them in.
  min = radio_conv::datarate_kbaud(chip(), crystal(), radio_conv::kDatarateLowest);
  max = radio_conv::datarate_kbaud(chip(), crystal(), radio_conv::kDatarateHighest);
  set_value(150.0);
}

double tvodudoduz_parameter_datarate::value() const {
  if (!has_device()) return 153.9;
  return radio_conv::datarate_kbaud(chip(), crystal(), regs);
}

void tvodudoduz_parameter_datarate::store(double x) {
  if (has_device()) {
    // When the search finds nothing, regs keep their old pair. The cell is refreshed either way,
    // since it must show the value of the registers and not the number typed.
    if (auto fit = radio_conv::datarate_search(chip(), crystal(), x)) regs = *fit;
  }
  refresh_value_cell();
}

// Loads a pair as it stands, without a search, and clears the modified mark, so the loaded pair is
// not taken for an edit.
void tvodudoduz_parameter_datarate::set_regs(int32_t e, int32_t m) {
  regs = {e, m};
  set_modified(false);
  refresh_value_cell();
}

bool tvodudoduz_parameter_datarate::step(int32_t row, bool up) {
  if (row != grid_row) return tvodudoduz_parameter::step(row, up);
  if (!has_device()) return false;
  // The next pair is passed on as a rate through set_value, not written to regs directly. The
  // editor then shows value(), recomputed from the registers.
  const reg_pair next = step_pair(regs, up, 255, 15);
  set_value(radio_conv::datarate_kbaud(chip(), crystal(), next));
  if (tparameter_grid_sink* s = sink()) s->show_editor_number(value());
  return false;
}

// ---- modulation and PA table ----

namespace {
// Position in this table is the list index and the entry is the register code. Codes 2 and 6 have
// no entry, so index and code must not be mixed up.
const std::vector<int32_t> kModulationCodes = {0, 1, 3, 4, 5, 7};
// Each code shares its position with the captions in every row of kPaCaptions. Adding, removing or
// moving an entry has to be done in all five lists.
const std::vector<int32_t> kPaTableCodes = {0xC0, 0xC8, 0x84, 0x60, 0x34, 0x10, 0x0E, 0x12, 0x00};
const std::vector<std::string> kPaCaptions[4] = {
    {"10 dBm", "7 dBm", "5 dBm", "0 dBm", "-10 dBm", "-15 dBm", "-20 dBm", "-30 dBm", "-63 dBm"},
    {"10 dBm", "8 dBm", "4 dBm", "0 dBm", "-11 dBm", "-16 dBm", "-20 dBm", "-29 dBm", "-59 dBm"},
    {"9 dBm", "7 dBm", "4 dBm", "-1 dBm", "-11 dBm", "-16 dBm", "-20 dBm", "-29 dBm", "-58 dBm"},
    {"10 dBm", "8 dBm", "5 dBm", "0 dBm", "-10 dBm", "-15 dBm", "-19 dBm", "-30 dBm", "-64 dBm"},
};
}  // namespace

tvodudoduz_parameter_modulation::tvodudoduz_parameter_modulation(tsymb_vodudoduz_devices_list* list,
                                                                 trobot_vodudoduz_parameters_basedev* device)
    : tvodudoduz_parameter_enum(list, device, s_dbparam_radio_modulation, 0, &value_lists().modulation_values, 1,
                                true) {}

void tvodudoduz_parameter_modulation::set_value(int32_t new_index) {
  // reg is set before the base call, so whatever runs there already finds the code that belongs to
  // the new index.
  reg = table_value(new_index, kModulationCodes);
  tvodudoduz_parameter_enum::set_value(new_index);
}

void tvodudoduz_parameter_modulation::set_reg(int32_t code) {
  reg = code;
  // Calls the base version on purpose. This class's own set_value would replace reg with the
  // table's code, and a code absent from the table would be lost.
  tvodudoduz_parameter_enum::set_value(table_index(code, kModulationCodes));
  set_modified(false);
  refresh_value_cell();
}

tvodudoduz_parameter_patable::tvodudoduz_parameter_patable(tsymb_vodudoduz_devices_list* list,
                                                           trobot_vodudoduz_parameters_basedev* device)
    : tvodudoduz_parameter_enum(list, device, s_dbparam_radio_patable, 0, nullptr, 0, true),
      captions(kPaCaptions[0]) {
  // The base constructor runs before the captions member exists, so it gets nullptr and the
  // pointer is set here. The list belongs to this row, so changing its captions leaves other rows
  // alone.
  values = &captions;
}

void tvodudoduz_parameter_patable::set_value(int32_t new_index) {
  reg = table_value(new_index, kPaTableCodes);
  tvodudoduz_parameter_enum::set_value(new_index);
}

void tvodudoduz_parameter_patable::set_reg(int32_t code) {
  reg = code;
  // The list shows the nearest entry while reg keeps the exact code, so a power setting between
  // two entries survives being displayed.
  tvodudoduz_parameter_enum::set_value(nearest_table_index(code, kPaTableCodes));
  set_modified(false);
  refresh_value_cell();
}

void tvodudoduz_parameter_patable::set_band_captions(int32_t band) {
  // A band outside 0 to 3 takes the captions of band 2, which also keeps the array index in range.
  captions.set_captions(kPaCaptions[band >= 0 && band <= 3 ? band : 2]);
  refresh_value_cell();
}

// ---- base frequency, spacing, channel, carrier ----

tvodudoduz_parameter_fbase::tvodudoduz_parameter_fbase(tsymb_vodudoduz_devices_list* list,
                                                       trobot_vodudoduz_parameters_basedev* device,
                                                       tradio_set_rows* block)
    : tvodudoduz_parameter_float_abstract(list, device, s_dbparam_radio_mainfreq, prf_value_before_data,
                                          s_rp_basefreq, 10, 1500, 3, true),
      tradio_block_row(block) {
  set_value(433.4);
}

double tvodudoduz_parameter_fbase::value() const {
  if (!has_device()) return 919;
  return radio_conv::fbase_mhz(chip(), crystal(), word, band);
}

void tvodudoduz_parameter_fbase::set_value(double x) {
  // The profile is asked only for input from the editor. A refused frequency returns before the
  // base call, so the word stays as it was; values set by code, such as the constructor's 433.4,
  // are not checked.
  if (editor_input && block && block->facts && !block->facts->profile_allows_frequency(x)) {
    message_dlg("Frequency not allowed", dlg_error, btn_ok);
    return;
  }
  tvodudoduz_parameter_float_abstract::set_value(x);
}

void tvodudoduz_parameter_fbase::store(double x) {
  if (has_device()) {
    if (auto w = radio_conv::fbase_word(chip(), crystal(), x, band)) word = *w;
    // Must follow the change of word, because the carrier is computed from this row's value().
    if (block) block->update_carrier();
  }
  refresh_value_cell();
}

void tvodudoduz_parameter_fbase::set_regs(uint8_t freq0, uint8_t freq1, uint8_t freq2) {
  // Freq2 is the high byte: 0x10, 0xA7 and 0x62 from high to low make 1091426. Unlike store, this
  // does not update the carrier; a later call such as set_channel on the block does.
  word = freq2 * 65536 + freq1 * 256 + freq0;
  set_modified(false);
  refresh_value_cell();
}

bool tvodudoduz_parameter_fbase::step(int32_t row, bool up) {
  if (row != grid_row) return tvodudoduz_parameter::step(row, up);
  if (!has_device()) return false;
  // Ten words are about 4 kHz at 26 MHz without a divider. Going past the top continues at 0, and
  // going below 0 continues at 0xFFFFFF.
  int32_t next = word + (up ? 10 : -10);
  if (next > 0xFFFFFE) next = 0;
  if (next < 0) next = 0xFFFFFF;
  set_value(radio_conv::fbase_mhz(chip(), crystal(), next, band));
  if (tparameter_grid_sink* s = sink()) s->show_editor_number(value());
  return false;
}

tvodudoduz_parameter_chan_spacing::tvodudoduz_parameter_chan_spacing(tsymb_vodudoduz_devices_list* list,
                                                                     trobot_vodudoduz_parameters_basedev* device,
                                                                     tradio_set_rows* block)
    : tvodudoduz_parameter_float_abstract(list, device, s_dbparam_radio_chanspacing, prf_value_before_data,
                                          s_rp_chanspc, 0, 0, 3, true),
      tradio_block_row(block) {
  min = radio_conv::chan_spacing_khz(crystal(), radio_conv::kSpacingLowest);
  max = radio_conv::chan_spacing_khz(crystal(), radio_conv::kSpacingHighest);
  set_value(199.0);
}

double tvodudoduz_parameter_chan_spacing::value() const {
  if (!has_device()) return 0;
  // For these two chips the spacing is simply the stored number, with no register pair behind it,
  // so set_regs does not change what they show.
  if (chip() == chip_cc1200 || chip() == chip_cc1120) return khz;
  return radio_conv::chan_spacing_khz(crystal(), regs);
}

void tvodudoduz_parameter_chan_spacing::store(double x) {
  khz = float(x);
  if (has_device() && chip() == chip_cc1101) {
    if (auto fit = radio_conv::chan_spacing_search(crystal(), x)) regs = *fit;
  }
  refresh_value_cell();
  // The carrier includes channel times spacing, so it is recomputed once the new spacing is in
  // place.
  if (block) block->update_carrier();
}

void tvodudoduz_parameter_chan_spacing::set_regs(int32_t e, int32_t m) {
  regs = {e, m};
  set_modified(false);
  refresh_value_cell();
}

bool tvodudoduz_parameter_chan_spacing::step(int32_t row, bool up) {
  if (row != grid_row) return tvodudoduz_parameter::step(row, up);
  if (!has_device()) return false;
  set_value(radio_conv::chan_spacing_khz(crystal(), step_pair(regs, up, 255, 3)));
  if (tparameter_grid_sink* s = sink()) s->show_editor_number(value());
  return false;
}

tvodudoduz_parameter_channel::tvodudoduz_parameter_channel(tsymb_vodudoduz_devices_list* list,
                                                           trobot_vodudoduz_parameters_basedev* device,
                                                           int32_t flags, tradio_set_rows* block)
    : tvodudoduz_parameter_enum(list, device, s_dbparam_radio_channel, flags, &value_lists().radio_channel_values,
                                0, true),
      tradio_block_row(block) {
  click_cycles = false;
}

// The hopping number replaces the channel only when the row has ordinary content. Rows that are
// reserved, not applicable or showing missing data keep the base text.
std::string tvodudoduz_parameter_channel::value_text() const {
  if (block && block->facts && block->facts->channel_shows_hopping() && !not_applicable && !reserved &&
      !(no_data && show_no_data))
    return "H" + std::to_string(hopping);
  return tvodudoduz_parameter_enum::value_text();
}

void tvodudoduz_parameter_channel::set_channel(int32_t raw_channel) {
  raw = raw_channel;
  if (has_device()) {
    const int32_t entry = block->facts->profile_channel_entry(raw_channel);
    // The base version is called so that raw is not replaced by a profile code. A channel the
    // profile does not list shows entry 0, but raw keeps the real number and the carrier is
    // computed from that.
    tvodudoduz_parameter_enum::set_value(entry < 0 ? 0 : entry);
  }
  refresh_value_cell();
  if (block) block->update_carrier();
}

void tvodudoduz_parameter_channel::set_value(int32_t new_index) {
  tvodudoduz_parameter_enum::set_value(new_index);
  // The edit may have been made in the linked row, so its flag counts as well. A change made by
  // code stops here with raw untouched, which lets set_channel decide raw itself.
  const bool operator_change = user_edit || (linked_row && linked_row->user_edit);
  if (!operator_change || !block) return;
  const int32_t code = block->facts ? block->facts->profile_channel_code(index) : -1;
  raw = code < 0 ? 0 : code;
  // The carrier reads raw from the block's first channel row. An edit in the second row must
  // therefore reach the first before update_carrier runs.
  if (auto* other = dynamic_cast<tvodudoduz_parameter_channel*>(linked_row)) other->raw = raw;
  block->update_carrier();
}

bool tvodudoduz_parameter_channel::is_read_only() const {
  return read_only_requested || tvodudoduz_parameter_enum::is_read_only();
}

tvodudoduz_parameter_fcarrier::tvodudoduz_parameter_fcarrier(tsymb_vodudoduz_devices_list* list,
                                                             trobot_vodudoduz_parameters_basedev* device,
                                                             tradio_set_rows* block)
    : tvodudoduz_parameter_float(list, device, s_dbparam_radio_carrier_freq, prf_read_only | prf_no_caption_notify,
                                 s_rp_num, 0, 0, 0, 1),
      tradio_block_row(block) {
  show_range = false;
  // The carrier is a computed result, so its range is left open and not shown.
  min = -std::numeric_limits<double>::infinity();
  max = std::numeric_limits<double>::infinity();
}

void tvodudoduz_parameter_fcarrier::update() {
  // The block calls for updates while its rows are still being created, so the rows are checked
  // for null and nothing is computed until resume has been called. has_device() being true also
  // means that block is set.
  if (suspended || !has_device() || !block->channel || !block->chan_spacing || !block->fbase) return;
  // Uses the raw channel number, not the list index. Spacing is in kHz, hence the division:
  // channel 10 at 199.951 kHz over 433 MHz gives about 435 MHz.
  set_value(block->channel->raw * block->chan_spacing->value() / 1000.0 + block->fbase->value());
}

void tvodudoduz_parameter_fcarrier::resume() {
  suspended = false;
  update();
}

// ---- intermediate frequency ----

tvodudoduz_parameter_freq_if::tvodudoduz_parameter_freq_if(tsymb_vodudoduz_devices_list* list,
                                                           trobot_vodudoduz_parameters_basedev* device,
                                                           tradio_set_rows* block, int32_t for_chip)
    : tvodudoduz_parameter_int_abstract(list, device, s_dbparam_intermediate_frequency_id, prf_value_before_data,
                                        s_rp_freq_if, 0, 0, for_chip == chip_cc1101),
      tradio_block_row(block),
      for_chip(for_chip) {
  // The row's formula follows for_chip, fixed at creation, not the chip the block reports. Only
  // the CC1101 row has real limits, registers 0 to 31; the others leave the range open.
  if (for_chip == chip_cc1101) {
    min = radio_conv::freq_if_khz_cc1101(crystal(), 0);
    max = radio_conv::freq_if_khz_cc1101(crystal(), 31);
  } else {
    min = std::numeric_limits<int32_t>::min();
    max = std::numeric_limits<int32_t>::max();
  }
  set_value(381);
}

int32_t tvodudoduz_parameter_freq_if::value() const {
  // The other two chips have no search back to registers, so without a device they show the last
  // number given.
  if (for_chip != chip_cc1101 && !has_device()) return typed;
  if (!has_device()) return 0;
  switch (for_chip) {
    case chip_cc1101: return radio_conv::freq_if_khz_cc1101(crystal(), reg[0]);
    case chip_cc1200: return radio_conv::freq_if_khz_cc1200(crystal(), reg[0], reg[1]);
    default: return radio_conv::freq_if_khz_cc1120(crystal(), reg[0]);
  }
}

void tvodudoduz_parameter_freq_if::store(int32_t x) {
  typed = x;
  // Only the CC1101 row turns a number into a register. For the others typed is remembered, but
  // with a device present value() still comes from the loaded registers.
  if (for_chip == chip_cc1101 && has_device()) {
    if (auto r = radio_conv::freq_if_reg_cc1101(crystal(), x)) reg[0] = uint8_t(*r);
  }
  refresh_value_cell();
}

void tvodudoduz_parameter_freq_if::set_reg(uint8_t reg0, uint8_t reg1) {
  // The mask keeps the five bits the CC1101 formula expects and step relies on. The second byte
  // matters to the CC1200, where its top bits choose the divider.
  reg[0] = for_chip == chip_cc1101 ? uint8_t(reg0 & 0x1F) : reg0;
  reg[1] = reg1;
  set_modified(false);
  refresh_value_cell();
}

bool tvodudoduz_parameter_freq_if::step(int32_t row, bool up) {
  if (row != grid_row) return tvodudoduz_parameter::step(row, up);
  if (for_chip != chip_cc1101 || !has_device()) return false;
  const int32_t next = up ? (reg[0] >= 31 ? 0 : reg[0] + 1) : (reg[0] == 0 ? 31 : reg[0] - 1);
  set_value(radio_conv::freq_if_khz_cc1101(crystal(), next));
  if (tparameter_grid_sink* s = sink()) s->show_editor_number(value());
  return false;
}

// ---- frequency offset ----

tvodudoduz_parameter_frequency_offset::tvodudoduz_parameter_frequency_offset(
    tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device, tradio_set_rows* block,
    bool cc1101)
    : tvodudoduz_parameter_float_abstract(list, device, s_dbparam_offset_frequency, prf_value_before_data,
                                          s_rp_freq_off, 0, 0, 2, true),
      tradio_block_row(block),
      cc1101(cc1101) {
  // Without a block the divider is 1, so the limits can still be computed.
  const int32_t lo = block ? block->lo_divider() : 1;
  min = cc1101 ? radio_conv::offset_khz_cc1101(crystal(), 0x80)
               : radio_conv::offset_khz_cc1200_cc1120(crystal(), 0x80, lo);
  max = cc1101 ? radio_conv::offset_khz_cc1101(crystal(), 0x7F)
               : radio_conv::offset_khz_cc1200_cc1120(crystal(), 0x7F, lo);
  set_value(0);
}

double tvodudoduz_parameter_frequency_offset::value() const {
  if (!has_device()) return 0;
  if (cc1101) return radio_conv::offset_khz_cc1101(crystal(), reg);
  return radio_conv::offset_khz_cc1200_cc1120(crystal(), reg, block->lo_divider());
}

void tvodudoduz_parameter_frequency_offset::store(double x) {
  if (has_device()) {
    // The conversion always yields a byte, so unlike the pair searches there is no case here that
    // keeps the old register.
    reg = cc1101 ? radio_conv::offset_reg_cc1101(crystal(), x)
                 : radio_conv::offset_reg_cc1200_cc1120(crystal(), x, block->lo_divider());
  }
  refresh_value_cell();
}

void tvodudoduz_parameter_frequency_offset::set_register(uint8_t value) {
  reg = value;
  set_modified(false);
  refresh_value_cell();
}

// ---- deviation ----

tvodudoduz_parameter_freq_deviation::tvodudoduz_parameter_freq_deviation(tsymb_vodudoduz_devices_list* list,
                                                                         trobot_vodudoduz_parameters_basedev* device,
                                                                         tradio_set_rows* block, int32_t for_chip)
    : tvodudoduz_parameter_float_abstract(list, device, s_dbparam_deviation_frequency, prf_value_before_data,
                                          s_rp_deviatn, 0, 0, 3, for_chip == chip_cc1101),
      tradio_block_row(block),
      for_chip(for_chip) {
  if (for_chip == chip_cc1101) {
    min = radio_conv::deviation_khz_cc1101(crystal(), radio_conv::kDeviationLowest);
    max = radio_conv::deviation_khz_cc1101(crystal(), radio_conv::kDeviationHighest);
  } else {
    min = -std::numeric_limits<double>::infinity();
    max = std::numeric_limits<double>::infinity();
  }
  set_value(50.0);
}

double tvodudoduz_parameter_freq_deviation::value() const {
  if (!has_device()) return 1.0;
  switch (for_chip) {
    case chip_cc1101: return radio_conv::deviation_khz_cc1101(crystal(), regs);
    case chip_cc1200: return radio_conv::deviation_khz_cc1200(crystal(), regs.e, regs.m);
    default: return radio_conv::deviation_khz_cc1120(crystal(), regs.e, regs.m);
  }
}

void tvodudoduz_parameter_freq_deviation::store(double x) {
  typed = x;
  // Registers change only in the CC1101 row. The other rows record typed and go on showing the
  // deviation of their loaded registers when a device is present.
  if (for_chip == chip_cc1101 && has_device()) {
    if (auto fit = radio_conv::deviation_search_cc1101(crystal(), x)) regs = *fit;
  }
  refresh_value_cell();
}

void tvodudoduz_parameter_freq_deviation::set_regs(int32_t e, int32_t m) {
  regs = {e, m};
  set_modified(false);
  refresh_value_cell();
}

bool tvodudoduz_parameter_freq_deviation::step(int32_t row, bool up) {
  if (row != grid_row) return tvodudoduz_parameter::step(row, up);
  if (for_chip != chip_cc1101 || !has_device()) return false;
  // Both fields have three bits here, so the step wraps after mantissa 7 and after exponent 7.
  set_value(radio_conv::deviation_khz_cc1101(crystal(), step_pair(regs, up, 7, 7)));
  if (tparameter_grid_sink* s = sink()) s->show_editor_number(value());
  return false;
}

// ---- bandwidth ----

tvodudoduz_parameter_chanbw::tvodudoduz_parameter_chanbw(tsymb_vodudoduz_devices_list* list,
                                                         trobot_vodudoduz_parameters_basedev* device,
                                                         tradio_set_rows* block, int32_t for_chip)
    : tvodudoduz_parameter_float_abstract(list, device, s_dbparam_radio_chanbw, prf_value_before_data,
                                          s_rp_chanbw, 0, 0, 3, for_chip == chip_cc1101),
      tradio_block_row(block),
      for_chip(for_chip) {
  if (for_chip == chip_cc1101) {
    // The lower limit comes from the narrowest pair, which has the largest register values,
    // because bandwidth falls as the registers rise.
    min = radio_conv::chanbw_khz_cc1101(crystal(), radio_conv::kBandwidthNarrowest);
    max = radio_conv::chanbw_khz_cc1101(crystal(), radio_conv::kBandwidthWidest);
  } else {
    min = -std::numeric_limits<double>::infinity();
    max = std::numeric_limits<double>::infinity();
  }
  set_value(203.0);
}

double tvodudoduz_parameter_chanbw::value() const {
  if (!has_device()) return 1.0;
  switch (for_chip) {
    case chip_cc1101: return radio_conv::chanbw_khz_cc1101(crystal(), regs);
    // A zero bandwidth field has no value, so the number becomes 0; value_text shows the
    // not-applicable text in its place.
    case chip_cc1200: return radio_conv::chanbw_khz_cc1200(crystal(), reg).value_or(0.0);
    default: return radio_conv::chanbw_khz_cc1120(crystal(), reg).value_or(0.0);
  }
}

std::string tvodudoduz_parameter_chanbw::value_text() const {
  // The CC1101 is left out because its divisor adds 4 to the mantissa and cannot become zero.
  // Missing data takes precedence over the not-applicable text.
  const bool no_bandwidth = for_chip != chip_cc1101 && has_device() && (reg & 0x3F) == 0;
  if (no_bandwidth && !(no_data && show_no_data)) return kTextNotApplicable;
  return tvodudoduz_parameter_float_abstract::value_text();
}

void tvodudoduz_parameter_chanbw::store(double x) {
  typed = x;
  if (for_chip == chip_cc1101 && has_device()) {
    // A request of 1 kHz or less finds no pair and leaves regs unchanged.
    if (auto fit = radio_conv::chanbw_search_cc1101(crystal(), x)) regs = *fit;
  }
  refresh_value_cell();
}

void tvodudoduz_parameter_chanbw::set_regs(int32_t e, int32_t m) {
  regs = {e, m};
  set_modified(false);
  refresh_value_cell();
}

void tvodudoduz_parameter_chanbw::set_reg(uint8_t value) {
  reg = value;
  set_modified(false);
  refresh_value_cell();
}

// Up widens the filter: the mantissa goes down.
bool tvodudoduz_parameter_chanbw::step(int32_t row, bool up) {
  if (row != grid_row) return tvodudoduz_parameter::step(row, up);
  if (for_chip != chip_cc1101 || !has_device()) return false;
  // From exponent 2, mantissa 0, one step up leads to exponent 1, mantissa 3: 203.125 kHz becomes
  // about 232.1 kHz at 26 MHz. At the widest pair, up wraps round to the narrowest.
  set_value(radio_conv::chanbw_khz_cc1101(crystal(), step_pair(regs, !up, 3, 3)));
  if (tparameter_grid_sink* s = sink()) s->show_editor_number(value());
  return false;
}

// ---- RSSI ----

tvodudoduz_parameter_rssi::tvodudoduz_parameter_rssi(tsymb_vodudoduz_devices_list* list,
                                                     trobot_vodudoduz_parameters_basedev* device,
                                                     const tradio_row_device* facts)
    : tvodudoduz_parameter_int(list, device, s_dbparam_radio_rssi, prf_read_only | prf_no_caption_notify, s_rp_num,
                               -std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 0),
      facts(facts) {
  show_range = false;
  set_raw_rssi(0);
}

std::string tvodudoduz_parameter_rssi::caption() {
  // An override wins over everything, then the reserved text; neither is indented.
  if (!caption_override.empty()) return caption_override;
  if (reserved) return kTextReserved;
  std::string text;
  // Two spaces for each level below the first, so a row at depth 3 is indented by four.
  for (int32_t d = depth(); d > 1; --d) text += "  ";
  if (!facts || !facts->is_modem()) return text + "RSSI from modem, dBm";
  const int32_t from = facts->reported_address();
  return text + (from != 0 ? "RSSI from n" + int_to_str_pad3(from) + ", dBm" : "RSSI from device, dBm");
}

void tvodudoduz_parameter_rssi::set_raw_rssi(uint8_t raw_byte) {
  raw = raw_byte;
  // The raw byte is kept beside the converted number. Without facts there is no chip to choose a
  // formula by, so the value is 0.
  set_value(facts ? radio_conv::rssi_dbm(facts->radio_chip(), raw_byte) : 0);
}

// ---- the block ----

tradio_set_rows::tradio_set_rows(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                                 const tradio_row_device* facts, uint8_t set_index)
    : facts(facts), set_index(set_index) {
  auto* l = list;
  auto* d = device;
  datarate = keep(new tvodudoduz_parameter_datarate(l, d, this));
  modulation = keep(new tvodudoduz_parameter_modulation(l, d));
  patable = keep(new tvodudoduz_parameter_patable(l, d));
  patable->set_visible(false);
  tx_power_dbm = keep(new tvodudoduz_parameter_int(l, d, s_dbparam_radio_patable_db, 0, s_rp_num, -16, 14, 10));
  tx_power_dbm->set_visible(false);
  fbase = keep(new tvodudoduz_parameter_fbase(l, d, this));
  // Replaces the 10 to 1500 range set by the row's own constructor, so inside a block the profile
  // check in set_value is what limits typed frequencies.
  fbase->min = -std::numeric_limits<double>::infinity();
  fbase->max = std::numeric_limits<double>::infinity();
  fbase->show_range = false;
  chan_spacing = keep(new tvodudoduz_parameter_chan_spacing(l, d, this));
  channel = keep(new tvodudoduz_parameter_channel(l, d, 0, this));
  channel2 = keep(new tvodudoduz_parameter_channel(l, d, prf_no_caption_notify, this));
  // The links go both ways, so an edit in either channel row can find the other; they can be set
  // only once both rows exist.
  channel->linked_row = channel2;
  channel2->linked_row = channel;
  fcarrier = keep(new tvodudoduz_parameter_fcarrier(l, d, this));
  // The loop index is the radio_chip_kind value, so this array and the two built the same way
  // below are indexed by chip. Changing the enum's values would pair rows with the wrong formulas.
  for (int32_t c = 0; c < 3; ++c) freq_if[c] = keep(new tvodudoduz_parameter_freq_if(l, d, this, c));
  offset_cc1101 = keep(new tvodudoduz_parameter_frequency_offset(l, d, this, true));
  offset_cc1200_cc1120 = keep(new tvodudoduz_parameter_frequency_offset(l, d, this, false));
  for (int32_t c = 0; c < 3; ++c) deviation[c] = keep(new tvodudoduz_parameter_freq_deviation(l, d, this, c));
  for (int32_t c = 0; c < 3; ++c) chanbw[c] = keep(new tvodudoduz_parameter_chanbw(l, d, this, c));
  cca_mode = keep(new tvodudoduz_parameter_enum(l, d, s_dbparam_cca_lbt_mode, 0, &value_lists().cca_mode_values,
                                                0, true));
  cca_mode2 = keep(new tvodudoduz_parameter_enum(l, d, s_dbparam_cca_lbt_mode, 0,
                                                 &value_lists().cca_mode_short_values, 0, true));
  dc_blocking = keep(new tvodudoduz_parameter_enabling(l, d, s_dbparam_radio_dc_blocking, 0, 1, true));
  manchester = keep(new tvodudoduz_parameter_enabling(l, d, s_dbparam_manchester, 0, 1, true));
  whitening = keep(new tvodudoduz_parameter_enabling(l, d, s_dbparam_whitening, 0, 1, true));
  fec = keep(new tvodudoduz_parameter_enabling(l, d, s_dbparam_fec, 0, 1, true));

  datarate->set_journal_key("radio.datarate", 65);
  fbase->set_journal_key("radio.base_freq_mhz", 63);
  chan_spacing->set_journal_key("radio.chan_spacing_khz", 63);
  channel->set_journal_key("radio.channel", 62);
  patable->set_journal_key("radio.tx_power_patable", 66);
  tx_power_dbm->set_journal_key("radio.tx_power_db", 66);
  // Has to come after the channel, spacing and base frequency rows exist, since it computes the
  // first carrier from them.
  fcarrier->resume();
}

tradio_set_rows::~tradio_set_rows() {
  // The block owns the rows it created. The named pointers and the channel links only refer to
  // them and must not be deleted separately.
  for (tvodudoduz_parameter* row : rows_) delete row;
}

double tradio_set_rows::crystal_hz() const {
  // Rows ask for the crystal from their constructors, and the data rate row is built before fbase
  // is assigned, so a missing fbase gives the nominal crystal.
  if (!facts || !fbase) return kCrystalNominal;
  const int32_t c = facts->radio_chip();
  // Computed anew on each call from the current base frequency word. On a device with two possible
  // crystals, a word that crosses 700 MHz therefore also changes the values of the other rows in
  // the block.
  const double nominal = radio_conv::nominal_carrier_mhz(c, fbase->word, fbase->band);
  return radio_conv::crystal_hz(c, facts->old_gen_beacon_or_rovik(), nominal);
}

}  // namespace vz
