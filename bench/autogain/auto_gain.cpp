/*
 * Runs the search and then the saving as two step-by-step sequences that calls from outside move
 * on; nothing here waits. build_lists must come before start. From then on timer1 repeats the
 * request, measurement_answer judges the answers and moves the gain, and next_pair walks the
 * roviks within each beacon. Saving starts with begin_saving and alternates save_next with
 * save_answer.
 */
#include "bench/autogain/auto_gain.h"

#include <algorithm>
#include <cstdlib>

#include "base/util/mono_clock.h"

namespace vz {

int32_t tauto_gain::amplitude_of(const uint8_t* signal, size_t length) {
  int32_t a = 0;
  // Byte 128 is the zero level: it gives 0, while 0 gives 2048 and 255 gives 2032.
  for (size_t i = 0; i < length && signal; ++i) a = std::max(a, std::abs(16 * int32_t(signal[i]) - 2048));
  return a;
}

void tauto_gain::build_lists() {
  beacons.clear();
  for (uint8_t a : devices_.awake_beacons()) beacons.push_back({a, 0, false, true, false});
  roviks = devices_.awake_roviks();
  results.assign(beacons.size(), std::vector<auto_gain_result>(roviks.size()));
}

bool tauto_gain::start() {
  if (beacons.empty() || roviks.empty()) return false;
  progress = 0;
  progress_max = int32_t(beacons.size() * roviks.size());
  running = true;
  complete = saving = saved = false;
  beacon_index = rovik_index = 0;
  last_amplitude = -1;
  for (auto_gain_beacon& b : beacons) b.no_answer = false;
  start_pair();
  return true;
}

void tauto_gain::stop() { running = false; }

void tauto_gain::start_pair() {
  step = kAutoGainFirstStep;
  // The search starts at the beacon's limit and comes down from there.
  max_gain = gain = devices_.amplifier_limit(beacons[beacon_index].address);
  repeats = 0;
  answer_due_ = mono_now() + kAnswerTimeoutSeconds;
  request();
}

void tauto_gain::request() {
  devices_.request_measurement(beacons[beacon_index].address, roviks[rovik_index], uint16_t(gain));
}

void tauto_gain::timer1() {
  if (!running) return;
  if (mono_now() > answer_due_) {
    give_up_beacon();
    return;
  }
  request();
}

void tauto_gain::measurement_answer(const uint8_t* signal, size_t length, uint16_t echoed_gain, uint8_t error_byte,
                                    bool ok) {
  // A late answer to an earlier gain, or one with an error, neither counts nor extends the
  // deadline.
  if (!running || !ok || echoed_gain != gain || error_byte != 0) return;
  answer_due_ = mono_now() + kAnswerTimeoutSeconds;
  ++repeats;
  const int32_t a = amplitude_of(signal, std::min(length, kAutoGainSignalBytes));
  last_amplitude = a;
  // A target of 1000 accepts 500 to 1200.
  const int32_t low = target - target / 2, high = target + target / 5;
  const bool settled = repeats >= kAutoGainRepeats;
  if (a > high) {
    if (gain < kAutoGainMinGain + 1) {
      if (settled) end_pair(kAutoGainOutOfRange);
      return;
    }
    // From 2001 up the step goes back to 500; below that it is halved. With limit 4000 and target
    // 1000, an amplitude of 2040 leads to gain 3500, then 1500 to 3250, then 400 raises it by 125
    // to 3375.
    step = a < 2001 ? step / 2 : kAutoGainFirstStep;
    step = std::max(step, kAutoGainMinStep);
    gain = std::max(gain - step, kAutoGainMinGain);
    repeats = 0;
  } else if (a >= low) {
    if (settled) end_pair(kAutoGainFound);
  } else if (gain >= max_gain) {
    if (settled) end_pair(kAutoGainOutOfRange);
  } else {
    if (gain + step / 2 < max_gain) {
      step = std::max(step / 2, kAutoGainMinStep);
      gain += step;
    } else {
      gain += kAutoGainMinStep;
    }
    gain = std::min(gain, max_gain);
    // The answers must agree at one gain, so a changed gain starts the count again.
    repeats = 0;
  }
}

void tauto_gain::end_pair(int32_t status) {
  results[beacon_index][rovik_index] = {uint16_t(gain), status};
  step = kAutoGainFirstStep;
  ++rovik_index;
  ++progress;
  next_pair();
}

void tauto_gain::give_up_beacon() {
  beacons[beacon_index].no_answer = true;
  // Progress also counts the pairs skipped here, so it still reaches progress_max. Results already
  // found for this beacon's earlier roviks stay.
  for (; rovik_index < roviks.size(); ++rovik_index, ++progress)
    results[beacon_index][rovik_index] = {kAutoGainInitial, kAutoGainNoAnswer};
  next_pair();
}

void tauto_gain::next_pair() {
  if (rovik_index >= roviks.size()) {
    rovik_index = 0;
    ++beacon_index;
  }
  if (beacon_index >= beacons.size()) {
    running = false;
    complete = true;
    return;
  }
  start_pair();
}

bool tauto_gain::begin_saving(bool erase_gains) {
  erase = erase_gains;
  int32_t checked = 0;
  for (size_t i = 0; i < beacons.size(); ++i) {
    auto_gain_beacon& b = beacons[i];
    // A beacon the search gave up on neither answers nor has a gain to keep.
    if (!b.checked || b.no_answer) continue;
    ++checked;
    uint16_t smallest = kAutoGainInitial;
    for (const auto_gain_result& r : results[i]) smallest = std::min(smallest, r.gain);
    // A smallest gain of 1500 becomes 34268 with bit 15 set.
    b.gain_to_save = erase ? kAutoGainInitial : uint32_t(smallest) | 0x8000u;
    b.pending = true;
  }
  if (checked == 0) return false;
  progress = 0;
  progress_max = checked;
  saving = true;
  return true;
}

tauto_gain::save_step tauto_gain::save_next(bool manual) {
  int32_t checked = 0, pending = 0;
  auto_gain_beacon* next = nullptr;
  for (auto_gain_beacon& b : beacons) {
    if (!b.checked || b.no_answer) continue;
    ++checked;
    if (!b.pending) continue;
    ++pending;
    if (!next) next = &b;
  }
  if (next) {
    // Counts from 1: with three checked and all three pending, this is 1.
    progress = checked - pending + 1;
    switch (devices_.save_gain(next->address, next->gain_to_save, manual && !erase)) {
      case auto_gain_devices::save_outcome::sent: return save_step::sent;
      case auto_gain_devices::save_outcome::not_sent: return save_step::retry;
      case auto_gain_devices::save_outcome::no_record: break;
    }
  }
  saving = false;
  saved = true;
  return save_step::ended;
}

// A failed answer leaves the beacon pending, so save_next sends the same one again. The first
// pending beacon is the one save_next sent last.
void tauto_gain::save_answer(bool ok) {
  if (!ok) return;
  for (auto_gain_beacon& b : beacons)
    if (b.checked && !b.no_answer && b.pending) {
      b.pending = false;
      return;
    }
}

std::string tauto_gain::progress_text() const {
  if (last_amplitude < 0) return {};
  return "Amplitude= " + std::to_string(last_amplitude) + "      Gain=" + std::to_string(gain);
}

}  // namespace vz
