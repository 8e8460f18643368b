// The radio bit and packet error rates of the unit on the main port: its state answers
// carry the counters (error packets, skipped packets, bits received, error bits) that it
// keeps of the test packets it receives; the rates follow from them and the packet size,
// and every save interval one line goes to a daily CSV file beside the program. Plain
// model: the window shows it, the device side comes in through perr_berr_devices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vz {

constexpr size_t kPerrBerrBlockLength = 36;
constexpr int32_t kPerrBerrPacketMin = 1, kPerrBerrPacketMax = 100;
constexpr int32_t kPerrBerrIntervalMax = 100000;
constexpr const char* kPerrBerrHeader =
    "Time, Packet size, Total packets, Error packets, Skipped packets, Bits received, Error bits, BER, PER";

// The four counters of the state answer's 36-byte block (little-endian, unsigned).
struct perr_berr_counters {
  uint32_t error_packets = 0;    // bytes 0..3
  uint32_t skipped_packets = 0;  // bytes 4..7
  uint32_t bits = 0;             // bytes 14..17
  uint32_t error_bits = 0;       // bytes 18..21
};
perr_berr_counters perr_berr_counters_of(const uint8_t* block);

// What the window shows: a rate is none (shown "n/a") while nothing was received to
// relate it to.
struct perr_berr_figures {
  perr_berr_counters counters;
  uint32_t packets = 0;  // bits / (packet size * 8)
  std::optional<double> ber, per;  // percent
};
perr_berr_figures perr_berr_figures_of(const perr_berr_counters& c, int32_t packet_size);
std::string perr_berr_rate_text(const std::optional<double>& rate, int decimals);

// The figures are saved (and the unit's counters cleared) once more packets than the
// save interval came; an interval of 0 saves nothing.
bool perr_berr_save_due(int32_t save_interval, uint32_t packets);

// "2026_12_15_perr_berr.csv".
std::string perr_berr_file_name(int year, int month, int day);
// One line of the file without its line end; time as "14:05:09".
std::string perr_berr_line(const std::string& time_text, int32_t packet_size, const perr_berr_figures& f);
// Appends the line to the file, the header first when the file is new. The line goes out
// whole in one append, the file is closed each time. The failure's text, empty on success.
std::string append_perr_berr_line(const std::string& path, const std::string& line);

// What the test needs of the device list and the clock.
class perr_berr_devices {
 public:
  virtual ~perr_berr_devices() = default;
  virtual bool list_exists() = 0;
  // Device 0 is present and answers.
  virtual bool device0_active() = 0;
  // Device 0 is a modem (its packet size travels in the router block) and a tarnex modem
  // (nothing is written to it).
  virtual bool device0_modem() = 0;
  virtual bool device0_tarnex() = 0;
  // The packet size row of device 0 ("Tracking quality threshold, %" of a modem, else
  // "Receiver amplifier"), and whether a write of it is pending.
  virtual int32_t packet_size_row() = 0;
  virtual bool packet_size_write_pending() = 0;
  // Sets the row and queues the write of its block.
  virtual void write_packet_size(int32_t size) = 0;
  // Writes a modem's router block again (the timer's follow-up).
  virtual void write_router_block() = 0;
  // Clears the unit's counters: a modem's map erase (mode 0, no data), other units' IMU zero.
  virtual void clear_counters() = 0;
  // The local date-time (day-based) and the program folder's file of a name.
  virtual double now() = 0;
  virtual std::string program_file(const std::string& name) = 0;
};

class tperr_berr_test {
 public:
  explicit tperr_berr_test(perr_berr_devices& devices) : devices_(devices) {}

  // A state answer's counters: the figures shown, and a due save. True when a line was
  // saved or its saving failed (see save_failure).
  bool add_counters(const uint8_t* block);
  // The clear button: the unit's counters, unless there is no list or a tarnex is on the port.
  void clear();
  // The operator confirmed a new packet size.
  void packet_size_changed(int32_t size);
  // The one-second timer, while the window shows: the packet size follows the unit's row,
  // and a modem's router block is written again. The packet size to show, when it moved.
  std::optional<int32_t> timer_tick();

  int32_t packet_size = 100;
  int32_t save_interval = 100;
  perr_berr_figures figures;
  // The last save's failure ("" after a good save).
  std::string save_failure;
  std::string last_saved_file;

 private:
  bool device_actions_allowed();
  perr_berr_devices& devices_;
};

}  // namespace vz
