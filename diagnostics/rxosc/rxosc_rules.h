// The receive oscilloscope's rules apart from its window: which of the two units reads
// its receive dump in each window mode, the dump's request options, the unit labels, the
// pacing of dumps by the selected device's polling turns, and the receiver rows the
// window sets (amplifier, filter) with the settings write that carries them.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/frames/frame_display.h"
#include "diagnostics/frames/frames_links.h"
#include "diagnostics/refusals/modem_refusal.h"
#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;

// Which unit reads its dump: the selected device or the unit at the beacon address. The
// other one transmits. In the multichannel mode channels 0-4 are the device's receivers,
// 5-9 the device's transmitters (the beacon then receives).
enum class rxosc_unit { device, beacon };
rxosc_unit dump_reader(int32_t mode, int32_t channel);
constexpr int32_t kRxChannels = 5;

// The twelve option bytes of a receive dump: the window mode, the peer's address, the
// channel, the delay flag, the single-transmitter flag; no option flags.
ultrasound_rcv_request rxosc_request_options(int32_t mode, uint8_t peer, uint8_t channel, bool ext_delay,
                                             bool single_tx);

// "A==>S" and its reverse, three digits each; selected < 0: no device ("000").
struct rxosc_unit_labels {
  std::string rx, tx;
};
rxosc_unit_labels unit_labels_of(int32_t mode, int32_t beacon_address, int32_t selected_address);
std::string three_digits(int32_t n);

// The refusals the caption shows.
extern const char* const kNoDeviceSelected;  // "no device selected"
std::string not_exist_text(int32_t address);
std::string sleeping_text(int32_t address);
std::string no_signal_text(int32_t address);  // the receiver did not deliver its dump

// The selected device's polling turns: a dump on each turn while the window is in the
// multichannel mode or reads over USB, else on every fifth.
class rxosc_turn_pacer {
 public:
  bool take(bool every_turn);

 private:
  int32_t turns_ = 0;
};
constexpr int32_t kTurnsPerDump = 5;

// ---- The receiver's rows ----
bool has_amplifier_row(const trobot_vodudoduz_parameters& d);
int32_t amplifier_of(const trobot_vodudoduz_parameters& d);
// The amplifier mode row says AGC: the amplifier is not the operator's.
bool amplifier_is_agc(const trobot_vodudoduz_parameters& d);
// Sets the amplifier row as the operator would and writes the ultrasound settings; false
// (nothing done) when the device has no such row or it holds the value already.
bool set_receiver_amplifier(trobot_vodudoduz_parameters& d, int32_t value);
// The filter code (0 automatic, 6 flat, the frequency codes else), −1 without the row.
int32_t filter_code_of(const trobot_vodudoduz_parameters& d);
bool set_filter_code(trobot_vodudoduz_parameters& d, int32_t code);
// The device's ultrasound settings write waits in the queue.
bool ultrasound_write_queued(trobot_vodudoduz_parameters& d);

// The device the frame display follows: the receiver of the last dump asked for and the
// unit it pairs with.
class rxosc_frames_device : public frames_device {
 public:
  trobot_vodudoduz_parameters* current = nullptr;
  uint8_t transmitting = 0;
  bool exists() override { return current != nullptr; }
  bool newer_layout() override;
  bool ultrasound_write_queued() override;
  unit_pair units() override;
  void write_amplifier(int32_t value) override;
};

}  // namespace vz
