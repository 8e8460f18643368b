// What a simulated unit's firmware knows of its settings, dump and movement registers
// beyond plain storage: which kinds of unit hold which register, the lengths they
// answer and accept, the ultrasound block whose length follows the settings version,
// the control block of older units, paged signal captures, radio item lists, robot
// parameter blocks, transmit waveforms and the amplifier self-calibration.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace devsim {

class sim_device;

// Kinds of unit as bits of a mask; a type code of no known kind counts as every kind.
enum unit_kind : uint8_t { kModem = 1, kBeacon = 2, kRovik = 4, kRobot = 8, kAnyKind = 0xFF };
uint8_t kind_of_type(uint8_t type_code);

// Data bytes of the ultrasound settings block of a settings version.
size_t ultrasound_settings_length(uint8_t version);

// The radio chip block (register 0x0102, 48 bytes) of a unit as it runs out of the box: a
// CC1101 on the 433 MHz band (base 433.4 MHz, channels 199.95 kHz apart, channel 0,
// 38.4 kBaud GFSK), its address register (byte 9) holding the unit's radio address. A chip
// whose frequency registers were zero would put every channel below 1 MHz.
std::vector<uint8_t> radio_chip_block(uint8_t address);

struct register_reply {
  enum class outcome {
    not_mine,  // a register these families do not hold: plain storage answers
    answer,    // a read answered with `data`
    refuse,    // an exception answer
    store,     // a write that plain storage keeps as it came
    keep,      // a write taken here (commands, item lists, blocks, waveforms)
  };
  outcome what = outcome::not_mine;
  std::vector<uint8_t> data;
};

class device_registers {
 public:
  explicit device_registers(sim_device& owner) : owner_(owner) {}

  register_reply read(uint16_t reg, uint8_t mode, uint8_t sub);
  register_reply write(uint16_t reg, uint8_t mode, uint8_t sub, const uint8_t* data, size_t length);

  // The unit's ultrasound settings version (its block length); default 2 (56 bytes).
  void set_ultrasound_version(uint8_t version);
  // An older unit that knows only the 8-byte control parameters.
  void set_short_control_form(bool on);
  // A register this unit's firmware lacks although its kind holds it: reads and writes
  // of it are refused (e.g. a fusion table block an older firmware does not carry).
  void set_absent(uint16_t reg, bool absent);

  // One page of a captured signal: the whole answer of its page register (samples,
  // extra byte, sequence byte). A page that was not set is missing: reading it fails.
  void set_dump_page(uint16_t page_register, std::vector<uint8_t> answer);
  bool has_dump_page(uint16_t page_register) const;
  void clear_dump();
  // A received signal laid out as the pages of a receive dump, with and without its
  // information pages: eight pages of 32 samples, each with its extra byte (start offset
  // low and high, invalid blocks, receive distance, fresh flag in bit 0 of page 5), then
  // the information page (signal header and filter byte) and the second information page.
  struct receive_capture {
    std::array<uint8_t, 256> samples{};
    std::array<uint8_t, 32> information{};
    std::array<uint8_t, 32> second_information{};
    int16_t start_offset_mm = 0;
    uint8_t invalid_blocks = 0;
    uint8_t receive_distance_m = 0;
    bool fresh = true;
    uint8_t sequence = 0;  // every page's last byte
  };
  void set_receive_capture(const receive_capture& capture);
  // The signal one receiver slot captured in a multichannel run (slots 0 … 9, the channel's
  // register 0x0305 + slot): the eight sample pages and the information page, every page's
  // sequence byte naming the slot in its low nibble.
  void set_receiver_capture(uint8_t slot, const receive_capture& capture);

  // The radio items of the last item-list write of a radio block, by item id.
  std::map<uint8_t, uint32_t> radio_items(uint8_t block) const;
  // The transmit waveform assembled from its blocks.
  std::vector<int16_t> tx_waveform() const;
  // A robot parameter block (32 bytes) by selector.
  std::vector<uint8_t> robot_block(uint8_t selector) const;
  // What a read of the robot block by selector answers from now on, in place of the
  // stored parameter block: a page of the robot's status block (32 bytes).
  void set_status_page(uint8_t selector, std::vector<uint8_t> page);
  // The data of the last command written to a register taken here.
  std::vector<uint8_t> last_command(uint16_t reg) const;
  // Every movement command taken, in order (robot parameter blocks are not among them).
  std::vector<std::vector<uint8_t>> move_commands() const;

  // The ultrasound amplifier self-calibration as the unit runs it: a start (command 1)
  // calibrates one sensor combination per read of the state, a save (3) keeps the limits,
  // an erase (4) puts every limit back to 4000 (byte 80), command 5 sets one limit. The
  // state block is the register's plain storage, so a test may still set it whole.
  bool selfcal_running() const;
  // The limit bytes (31) the last save kept; empty before any save.
  std::vector<uint8_t> selfcal_saved() const;
  // The limit byte a calibration finds for a combination with the start's threshold.
  static uint8_t selfcal_found_limit(uint16_t threshold, size_t combination);

 private:
  register_reply read_dump(uint16_t reg, size_t length);
  // The eight sample pages of a capture from `base`, each with its last byte `sequence`.
  void set_sample_pages(uint16_t base, const receive_capture& capture, uint8_t sequence);
  register_reply write_radio_items(uint8_t block, const uint8_t* data, size_t length);
  register_reply write_move_control(const uint8_t* data, size_t length);
  register_reply write_tx_block(const uint8_t* data, size_t length);
  register_reply write_control(uint8_t sub, const uint8_t* data, size_t length);
  void selfcal_command(const uint8_t* data);
  void selfcal_step();
  std::vector<uint8_t> selfcal_block() const;
  uint8_t kind() const;
  bool is_absent(uint16_t reg) const;

  sim_device& owner_;
  mutable std::mutex lock_;
  uint8_t ultrasound_version_ = 2;
  bool short_control_form_ = false;
  std::vector<uint16_t> absent_;
  std::map<uint16_t, std::vector<uint8_t>> dump_pages_;
  std::map<std::pair<uint8_t, uint8_t>, uint32_t> radio_items_;
  std::vector<int16_t> tx_waveform_;
  std::map<uint8_t, std::vector<uint8_t>> robot_blocks_;
  std::map<uint8_t, std::vector<uint8_t>> status_pages_;
  std::map<uint16_t, std::vector<uint8_t>> commands_;
  std::vector<std::vector<uint8_t>> move_commands_;
  bool selfcal_running_ = false;
  uint16_t selfcal_threshold_ = 0;
  std::vector<uint8_t> selfcal_saved_;
};

}  // namespace devsim
