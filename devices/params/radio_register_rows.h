// The radio chip's registers as parameter rows in engineering units (kBaud, MHz, kHz,
// dBm). Three chip kinds exist and each converts its register fields with its own
// formulas and the crystal frequency of the device; the conversions are free functions
// so that the decoder, the write builders and the rows share one copy. A register field
// that no conversion range accepts leaves the registers as they were, unless the typed
// value lies beyond the lowest or highest value the registers can hold, which then
// applies. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/params/radio_chip.h"

namespace vz {

// Crystal frequencies (Hz).
constexpr double kCrystalNominal = 26000000.0;
constexpr double kCrystalCc1101OldHighBand = 25997595.0;
constexpr double kCrystalCc1200 = 40001996.0;
constexpr double kCrystalCc1120 = 32000000.0;

namespace radio_conv {

// A register pair (exponent, mantissa).
struct reg_pair {
  int32_t e = 0;
  int32_t m = 0;
  bool operator==(const reg_pair&) const = default;
};

// The LO divider of chips CC1200 and CC1120 by the band value of FS_CFG.
int32_t lo_divider(int32_t band);
// The crystal of a device: chip kind, whether it is a beacon or rovik of the older
// generation, and the nominal carrier (MHz) of its base-frequency word.
double crystal_hz(int32_t chip, bool old_gen_beacon_or_rovik, double nominal_carrier_mhz);
// The nominal carrier (MHz) of a base-frequency word, with the nominal crystal of the chip.
double nominal_carrier_mhz(int32_t chip, int32_t word, int32_t band);

// Data rate (kBaud). The search answers the first exponent whose mantissa fits; the
// mantissa of CC1200/CC1120 is 20 bits wide.
double datarate_kbaud(int32_t chip, double f, reg_pair r);
std::optional<reg_pair> datarate_search(int32_t chip, double f, double kbaud);
constexpr reg_pair kDatarateLowest{0, 0};
constexpr reg_pair kDatarateHighest{15, 255};
constexpr int32_t kWideMantissaBound = 1 << 20;

// Base frequency (MHz) of a 24-bit word; the word of a frequency (nothing outside 24 bits).
double fbase_mhz(int32_t chip, double f, int32_t word, int32_t band);
std::optional<int32_t> fbase_word(int32_t chip, double f, double mhz, int32_t band);

// CC1101 channel spacing (kHz).
double chan_spacing_khz(double f, reg_pair r);
std::optional<reg_pair> chan_spacing_search(double f, double khz);
constexpr reg_pair kSpacingLowest{0, 0};
constexpr reg_pair kSpacingHighest{3, 255};

// Intermediate frequency (kHz).
int32_t freq_if_khz_cc1101(double f, int32_t reg);
std::optional<int32_t> freq_if_reg_cc1101(double f, int32_t khz);
int32_t freq_if_khz_cc1200(double f, uint8_t reg, uint8_t bandwidth_reg);
int32_t freq_if_khz_cc1120(double f, uint8_t reg);

// Frequency offset (kHz) of a signed register byte; L is the LO divider (CC1200/CC1120).
double offset_khz_cc1101(double f, uint8_t reg);
uint8_t offset_reg_cc1101(double f, double khz);
double offset_khz_cc1200_cc1120(double f, uint8_t reg, int32_t lo);
uint8_t offset_reg_cc1200_cc1120(double f, double khz, int32_t lo);

// Deviation (kHz).
double deviation_khz_cc1101(double f, reg_pair r);
std::optional<reg_pair> deviation_search_cc1101(double f, double khz);
constexpr reg_pair kDeviationLowest{0, 0};
constexpr reg_pair kDeviationHighest{7, 7};
double deviation_khz_cc1200(double f, int32_t exponent_reg, int32_t m);
double deviation_khz_cc1120(double f, int32_t exponent_reg, int32_t m);

// Channel bandwidth (kHz). CC1200/CC1120: nothing for a register whose divider field is 0.
double chanbw_khz_cc1101(double f, reg_pair r);
std::optional<reg_pair> chanbw_search_cc1101(double f, double khz);
constexpr reg_pair kBandwidthNarrowest{3, 3};
constexpr reg_pair kBandwidthWidest{0, 0};
std::optional<double> chanbw_khz_cc1200(double f, uint8_t reg);
std::optional<double> chanbw_khz_cc1120(double f, uint8_t reg);

// The received level (dBm) of a raw RSSI byte; 0 for another chip.
int32_t rssi_dbm(int32_t chip, uint8_t raw);
// The CC1200/CC1120 transmit power field (6 bits) in dBm.
int32_t tx_power_dbm(uint8_t value);

}  // namespace radio_conv

// What the radio rows need of their device: the chip kind, the model (for the crystal)
// and the selected radio system profile. The device record gives the bodies; a block
// without it converts nothing and shows the fallback values.
class tradio_row_device {
 public:
  virtual ~tradio_row_device() = default;
  virtual int32_t radio_chip() const = 0;
  // A beacon or rovik type of the older generation (its high band runs a detuned crystal).
  virtual bool old_gen_beacon_or_rovik() const = 0;
  // The selected profile's channel code at a list entry, and the entry of a code (-1: none).
  virtual int32_t profile_channel_code(int32_t entry) const = 0;
  virtual int32_t profile_channel_entry(int32_t code) const = 0;
  // Whether the selected profile's frequency range holds a base frequency (true without one).
  virtual bool profile_allows_frequency(double mhz) const = 0;
  // The channel shows its hopping number (device 0 with hopping on).
  virtual bool channel_shows_hopping() const = 0;
  // A modem names the device its RSSI row speaks of (0: none reported).
  virtual bool is_modem() const { return false; }
  virtual int32_t reported_address() const { return 0; }
};

class tradio_set_rows;

// Rows of a block hold their block; the block answers the crystal and chip of the device.
class tradio_block_row {
 public:
  explicit tradio_block_row(tradio_set_rows* block) : block(block) {}
  tradio_set_rows* block;

 protected:
  bool has_device() const;
  int32_t chip() const;
  double crystal() const;
};

class tvodudoduz_parameter_datarate : public tvodudoduz_parameter_float_abstract, public tradio_block_row {
 public:
  tvodudoduz_parameter_datarate(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                                tradio_set_rows* block);
  const char* kind_name() const override { return "datarate"; }
  double value() const override;
  bool step(int32_t row, bool up) override;
  void set_regs(int32_t e, int32_t m);
  int32_t get_regs() const { return regs.m * 256 + regs.e; }

  radio_conv::reg_pair regs{};

 protected:
  void store(double x) override;
};

class tvodudoduz_parameter_modulation : public tvodudoduz_parameter_enum {
 public:
  tvodudoduz_parameter_modulation(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device);
  const char* kind_name() const override { return "modulation"; }
  void set_value(int32_t new_index) override;
  void set_reg(int32_t code);
  int32_t reg = 1;
};

class tvodudoduz_parameter_patable : public tvodudoduz_parameter_enum {
 public:
  tvodudoduz_parameter_patable(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device);
  const char* kind_name() const override { return "patable"; }
  void set_value(int32_t new_index) override;
  void set_reg(int32_t code);
  // The captions of the nine codes in a band of the radio system profiles.
  void set_band_captions(int32_t band);
  int32_t reg = 0xC0;
  tenumsvals captions;
};

class tvodudoduz_parameter_fbase : public tvodudoduz_parameter_float_abstract, public tradio_block_row {
 public:
  tvodudoduz_parameter_fbase(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                             tradio_set_rows* block);
  const char* kind_name() const override { return "fbase"; }
  double value() const override;
  void set_value(double x) override;
  bool step(int32_t row, bool up) override;
  void set_regs(uint8_t freq0, uint8_t freq1, uint8_t freq2);
  int32_t get_freq_word() const { return word; }

  int32_t word = 0;
  int32_t band = 18;

 protected:
  void store(double x) override;
};

class tvodudoduz_parameter_chan_spacing : public tvodudoduz_parameter_float_abstract, public tradio_block_row {
 public:
  tvodudoduz_parameter_chan_spacing(tsymb_vodudoduz_devices_list* list,
                                    trobot_vodudoduz_parameters_basedev* device, tradio_set_rows* block);
  const char* kind_name() const override { return "chan_spacing"; }
  double value() const override;
  bool step(int32_t row, bool up) override;
  void set_regs(int32_t e, int32_t m);
  int32_t get_regs() const { return (regs.m * 256 + regs.e) & 0xFFFF; }

  radio_conv::reg_pair regs{};
  float khz = 199.0f;  // CC1200/CC1120 keep the value itself

 protected:
  void store(double x) override;
};

class tvodudoduz_parameter_channel : public tvodudoduz_parameter_enum, public tradio_block_row {
 public:
  tvodudoduz_parameter_channel(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                               int32_t flags, tradio_set_rows* block);
  const char* kind_name() const override { return "channel"; }
  std::string value_text() const override;
  void set_value(int32_t new_index) override;
  bool is_read_only() const override;
  void set_channel(int32_t raw_channel);

  int32_t raw = 0;
  uint8_t hopping = 0;
  bool read_only_requested = false;
};

class tvodudoduz_parameter_fcarrier : public tvodudoduz_parameter_float, public tradio_block_row {
 public:
  tvodudoduz_parameter_fcarrier(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                                tradio_set_rows* block);
  const char* kind_name() const override { return "fcarrier"; }
  void update();
  void resume();
  bool suspended = true;
};

// Intermediate frequency, one row per chip kind.
class tvodudoduz_parameter_freq_if : public tvodudoduz_parameter_int_abstract, public tradio_block_row {
 public:
  tvodudoduz_parameter_freq_if(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                               tradio_set_rows* block, int32_t for_chip);
  const char* kind_name() const override { return "freq_if"; }
  int32_t value() const override;
  bool step(int32_t row, bool up) override;
  void set_reg(uint8_t reg0, uint8_t reg1 = 0);
  int32_t get_reg() const { return for_chip == chip_cc1101 ? reg[0] : 0; }

  int32_t for_chip;
  uint8_t reg[2] = {0, 0};
  int32_t typed = 381;

 protected:
  void store(int32_t x) override;
};

// Frequency offset: CC1101, or CC1200/CC1120.
class tvodudoduz_parameter_frequency_offset : public tvodudoduz_parameter_float_abstract, public tradio_block_row {
 public:
  tvodudoduz_parameter_frequency_offset(tsymb_vodudoduz_devices_list* list,
                                        trobot_vodudoduz_parameters_basedev* device, tradio_set_rows* block,
                                        bool cc1101);
  const char* kind_name() const override { return "freq_offset"; }
  double value() const override;
  void set_reg(uint8_t value) { set_register(value); }
  uint8_t get_reg() const { return reg; }

  bool cc1101;
  uint8_t reg = 0;

 protected:
  void store(double x) override;
  void set_register(uint8_t value);
};

// Deviation, one row per chip kind.
class tvodudoduz_parameter_freq_deviation : public tvodudoduz_parameter_float_abstract, public tradio_block_row {
 public:
  tvodudoduz_parameter_freq_deviation(tsymb_vodudoduz_devices_list* list,
                                      trobot_vodudoduz_parameters_basedev* device, tradio_set_rows* block,
                                      int32_t for_chip);
  const char* kind_name() const override { return "deviation"; }
  double value() const override;
  bool step(int32_t row, bool up) override;
  void set_regs(int32_t e, int32_t m);
  int32_t get_regs() const { return for_chip == chip_cc1101 ? (regs.e * 16 + regs.m) & 0xFF : regs.m & 0xFF; }

  int32_t for_chip;
  radio_conv::reg_pair regs{};
  double typed = 50.0;

 protected:
  void store(double x) override;
};

// Channel bandwidth, one row per chip kind. A CC1200/CC1120 register whose divider
// field is 0 names no bandwidth: the row shows "n/a".
class tvodudoduz_parameter_chanbw : public tvodudoduz_parameter_float_abstract, public tradio_block_row {
 public:
  tvodudoduz_parameter_chanbw(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                              tradio_set_rows* block, int32_t for_chip);
  const char* kind_name() const override { return "chanbw"; }
  double value() const override;
  std::string value_text() const override;
  bool step(int32_t row, bool up) override;
  void set_regs(int32_t e, int32_t m);
  void set_reg(uint8_t value);
  int32_t get_regs() const {
    return for_chip == chip_cc1101 ? (regs.m * 16 + regs.e * 64) & 0xFF : reg;
  }

  int32_t for_chip;
  radio_conv::reg_pair regs{};
  uint8_t reg = 82;
  double typed = 203.0;

 protected:
  void store(double x) override;
};

// The received signal strength of the device's last packet.
class tvodudoduz_parameter_rssi : public tvodudoduz_parameter_int {
 public:
  tvodudoduz_parameter_rssi(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                            const tradio_row_device* facts);
  const char* kind_name() const override { return "rssi"; }
  // "RSSI from n012, dBm" on a modem, "RSSI from modem, dBm" elsewhere.
  std::string caption() override;
  void set_raw_rssi(uint8_t raw_byte);
  const tradio_row_device* facts;
  uint8_t raw = 0;
};

// The rows of one radio register block, in creation order. A block without a device
// (facts nullptr) shows the fallback values and converts nothing.
class tradio_set_rows {
 public:
  tradio_set_rows(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                  const tradio_row_device* facts, uint8_t set_index);
  ~tradio_set_rows();
  tradio_set_rows(const tradio_set_rows&) = delete;
  tradio_set_rows& operator=(const tradio_set_rows&) = delete;

  bool has_device() const { return facts != nullptr; }
  int32_t chip() const { return facts ? facts->radio_chip() : chip_cc1101; }
  // The crystal frequency (Hz) every conversion of the block uses.
  double crystal_hz() const;
  int32_t lo_divider() const { return radio_conv::lo_divider(fbase ? fbase->band : 18); }
  void update_carrier() {
    if (fcarrier) fcarrier->update();
  }
  // Every row of the block, in creation order (the block owns them).
  const std::vector<tvodudoduz_parameter*>& all_rows() const { return rows_; }

  const tradio_row_device* facts;
  uint8_t set_index;

  tvodudoduz_parameter_datarate* datarate = nullptr;
  tvodudoduz_parameter_modulation* modulation = nullptr;
  tvodudoduz_parameter_patable* patable = nullptr;
  tvodudoduz_parameter_int* tx_power_dbm = nullptr;
  tvodudoduz_parameter_fbase* fbase = nullptr;
  tvodudoduz_parameter_chan_spacing* chan_spacing = nullptr;
  tvodudoduz_parameter_channel* channel = nullptr;
  tvodudoduz_parameter_channel* channel2 = nullptr;
  tvodudoduz_parameter_fcarrier* fcarrier = nullptr;
  tvodudoduz_parameter_freq_if* freq_if[3] = {};
  tvodudoduz_parameter_frequency_offset* offset_cc1101 = nullptr;
  tvodudoduz_parameter_frequency_offset* offset_cc1200_cc1120 = nullptr;
  tvodudoduz_parameter_freq_deviation* deviation[3] = {};
  tvodudoduz_parameter_chanbw* chanbw[3] = {};
  tvodudoduz_parameter_enum* cca_mode = nullptr;
  tvodudoduz_parameter_enum* cca_mode2 = nullptr;
  tvodudoduz_parameter_enabling* dc_blocking = nullptr;
  tvodudoduz_parameter_enabling* manchester = nullptr;
  tvodudoduz_parameter_enabling* whitening = nullptr;
  tvodudoduz_parameter_enabling* fec = nullptr;

 private:
  template <class T>
  T* keep(T* row) {
    rows_.push_back(row);
    return row;
  }
  std::vector<tvodudoduz_parameter*> rows_;
};

}  // namespace vz
