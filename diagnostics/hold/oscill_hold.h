// The oscilloscope hold: while an ultrasound receive oscilloscope shows a beacon's signal,
// the fused records an RHU brings are not drawn on the map, and the emitting mobile beacon
// may lend out its IMU fusion stream (switched off while the oscilloscope is open, switched
// on again when it closes), so that the beacon's radio is free for the signal frames.
//
// The oscilloscope windows call oscill_hold_begin from their request tick each time they
// found the beacon they read, and oscill_hold_end first thing when they close. The live
// data reads oscill_hold().oscill_hold_active through its link. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

class trobot_vodudoduz_parameters;

struct toscill_hold {
  bool oscill_hold_active = false;
  double oscill_hold_since = 0;  // monotonic seconds when the hold began
  bool oscill_loan_active = false;
  int32_t oscill_loan_address = 0;
  // The emitter the hold last took (0 = none): a repeated call for it changes nothing, even
  // when its stream could not be lent.
  int32_t oscill_emitter_address = 0;
};

// The program-wide hold, idle at start.
toscill_hold& oscill_hold();

// The oscilloscope found the beacon at radio address `emitter`. Nothing while the setting
// oscill_hat is off.
void oscill_hold_begin(int32_t emitter);
// The oscilloscope closes: the loan goes back and fused records are drawn again.
void oscill_hold_end();
// The one-line state of the hold (at most 255 characters) that the command files answer.
std::string oscill_hold_status_text();

// The first record after device 0 whose radio-address row holds the address, among the
// records that are in the list (active); none without a device list. Device 0, the unit
// on the main port, never lends anything.
trobot_vodudoduz_parameters* oscill_find_device(int32_t address);

}  // namespace vz
