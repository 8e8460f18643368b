// Whether and where a device's position is used and shown. The stream processors, the
// loggers, the radio relay's report, the map's position updates and the IMU post-processing
// all ask here, so that each question has one answer wherever it is asked.
#pragma once

#include <array>
#include <cstdint>

#include "base/settings/global_params.h"

namespace vz {

class trobot_vodudoduz_parameters;
class trobots_list;

// When each address last sent a usable position of its own, and the latest of any address:
// day-based date-times, 0 meaning never. Live-data stream processing writes them.
struct own_fix_times {
  std::array<double, kAddressCount> last{};
  double latest = 0;
};

own_fix_times& own_fixes();

// Whether a modem-computed position of the address may be used (the beacon's own fixes come
// first while rovik_only_source is on); `now` is a day-based local date-time. An address
// outside 0..255 asks about the latest own fix of any address.
bool modem_position_usable(const global_params& p, const own_fix_times& fixes, int address, double now);
// The same on the program's settings, own fixes and clock.
bool modem_position_usable(int address);

// The quality a mobile beacon's modem position is shown with: none when the packet marks it
// invalid, the last quality packet's figure once one came, else full.
int32_t rovik_position_quality(bool invalid, int32_t last_quality, double quality_time);

// Whether a usable modem position goes to the map as it comes: only when no quality came in
// the last 20 s; otherwise it waits for the next quality packet, which carries it. Times are
// day-based.
bool rovik_position_shown_at_once(bool usable, double quality_time, double now);

// While a mobile beacon's position hold runs (day-based, on the messages' clock) the map
// keeps its last good position; a hold that has passed is cleared here.
bool position_hold(trobot_vodudoduz_parameters* device, double now);

// Device 0's tracking quality threshold (percent) and track show mode; 0 without device 0.
int32_t quality_threshold(trobots_list* list);
int32_t track_show_mode(trobots_list* list);

// Inertial fixes count only from a hw32 modem whose variant's high nibble is 3.
bool inertial_fixes_accepted(trobots_list* list);
// The position outputs belong to the hw27 modem.
bool position_outputs_modem(trobots_list* list);

// Whether device 0 keeps polled coordinates packs off the map: for a second after a submap
// write (positions then still use the old submaps; `written` and `now` on the monotonic
// clock in seconds, `written` 0 when none), and always for a tarnex modem, which reports its
// devices otherwise. False without device 0.
bool modem_blocks_coordinates_packs(trobots_list* list, double written, double now);

}  // namespace vz
