/*
 * Walks through the checked channels, taking one fresh frame for each. As the gate of the frame
 * source, admit turns frames away until one fits the current channel, then fixes the series for
 * its curve and moves on to the next checked channel at once. The call to drawn that follows
 * stores the curve in that series, so it depends on the slot admit left behind.
 */
#include "diagnostics/rxosc/rxosc_channel_test.h"

namespace vz {

namespace {

struct channel_row {
  const char* name;
  int32_t slot;
  uint32_t colour;
};
// The colours the channels always had, so that old pictures read the same.
constexpr channel_row kChannelRows[kTestChannels] = {
    {"RX1", 0, 0x0000FF}, {"RX2", 1, 0x008000}, {"RX3", 2, 0xFF0000}, {"RX4", 3, 0xFF00FF},
    {"RX5", 8, 0x740317}, {"TX1", 4, 0xFF9428}, {"TX2", 5, 0x05C5D3}, {"TX3", 6, 0x000000},
    {"TX4", 7, 0x797900}, {"TX5", 9, 0x73558A},
};

}  // namespace

const char* channel_name(int32_t c) { return c >= 0 && c < kTestChannels ? kChannelRows[c].name : ""; }
uint32_t channel_colour(int32_t c) { return c >= 0 && c < kTestChannels ? kChannelRows[c].colour : 0; }
int32_t channel_series_slot(int32_t c) { return c >= 0 && c < kTestChannels ? kChannelRows[c].slot : 0; }

tchannel_test::tchannel_test(tsignal_frames& frames) : frames_(frames), series_(kTestChannels) {
  checked.fill(true);
  frames_.set_gate(this);
}

// The frame source must outlive the test, because the gate is taken back from it here.
tchannel_test::~tchannel_test() { frames_.set_gate(nullptr); }

void tchannel_test::start() {
  running = true;
  completed = false;
  pass = 0;
  series_.assign(kTestChannels, {});
  channel = 0;
  // Channel 0 may be unchecked; this moves on to the first checked one.
  advance();
  frames_to_skip = kSkipAtStart;
  frames_.reset_frame_counter();
}

void tchannel_test::stop() {
  channel = 0;
  running = false;
  frames_.reset_frame_counter();
}

int32_t tchannel_test::checked_count() const {
  int32_t n = 0;
  for (bool c : checked) n += c ? 1 : 0;
  return n;
}

void tchannel_test::checks_changed() {
  if (checked_count() == 0) stop();
}

void tchannel_test::clear_chart_series() {
  for (int32_t i = 0; i < kTestChannels; ++i) series_[size_t(i)].clear();
}

void tchannel_test::advance() {
  if (channel >= kTestChannels) return;
  while (channel < kTestChannels && !checked[size_t(channel)]) ++channel;
  if (channel == kTestChannels) end_pass();
  frames_.reset_frame_counter();
}

void tchannel_test::end_pass() {
  channel = 0;
  // With no channel left to visit a repeating test would go round for ever.
  if (infinite && checked_count() > 0) {
    advance();
    series_.resize(series_.size() + kTestChannels);
    ++pass;
  } else {
    // stop leaves completed alone and start clears it, so a test stopped by hand does not count as
    // completed.
    stop();
    completed = true;
  }
}

bool tchannel_test::admit(const signal_header& h) {
  draw_slot_ = -1;
  if (frames_to_skip > 0) {
    // Fresh frames of any channel count here, even those arriving before settle_until, since that
    // time is looked at later.
    if (h.fresh == 1) --frames_to_skip;
    return false;
  }
  if (clock::now() < settle_until) return false;
  if (!running || h.fresh != 1 || h.source_code != channel) return false;
  // Both values are kept because advance may change them. In the second pass TX1 (channel 5, slot
  // 4) goes to series 1 * 10 + 4 = 14.
  const int32_t old = channel;
  const int32_t frame_pass = pass;
  // The curve belongs to the pass it was measured in, even when the pass ends with it.
  draw_slot_ = frame_pass * kTestChannels + channel_series_slot(old);
  ++channel;
  advance();
  // With the fifth receiver hidden, TX1 moves from step 6 to step 5, so the first pass shows
  // "1/5".
  const int32_t step = old - (!rx5_shown && old > 4 ? 1 : 0);
  stage_text = std::to_string(frame_pass + 1) + "/" + std::to_string(step + 1);
  if (old < 5 && channel >= 5) frames_to_skip = kSkipAtTransmit;
  if (channel >= kTestChannels) end_pass();
  return true;
}

void tchannel_test::drawn(const frame_series& set) {
  if (draw_slot_ < 0 || size_t(draw_slot_) >= series_.size()) return;
  series_[size_t(draw_slot_)] = set.main;
  draw_slot_ = -1;
}

}  // namespace vz
