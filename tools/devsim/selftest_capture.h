// A unit's self-receive capture: what its receiver heard of its own emission, read by the
// ultrasound self-test page by page (eight pages of 128 bytes, then an extra byte and the
// sequence byte that names the receiver slot). The simulated unit hears a pure tone.
#pragma once

#include <cstdint>
#include <vector>

namespace devsim {

class sim_device;

// The 1024 bytes of a capture from sample values on the 8-bit scale (zero level 128): each
// value as a byte, or as a little-endian word of 256 times the value, clamped to its range.
std::vector<uint8_t> selftest_samples(const std::vector<double>& values, bool sixteen_bit);

// The 1024 bytes of a capture of a tone around the zero level 128 with the given amplitude
// (on the 8-bit scale): 1024 samples of 8 bits 6 us apart, or 512 little-endian samples of
// 16 bits 8 us apart.
std::vector<uint8_t> selftest_tone(uint32_t hz, double amplitude, bool sixteen_bit);

// Lays that capture (amplitude 50) under every receiver slot of the device, so that each
// transmitter channel's self-receive test answers it.
void lay_selftest_capture(sim_device& dev, uint32_t hz, bool sixteen_bit);
// The same for one transmitter channel (0 ... 4) only: each channel of a unit can hear its
// own tone. A tone of 0 Hz is silence (every sample at the zero level).
void lay_selftest_channel_capture(sim_device& dev, uint8_t channel, uint32_t hz, bool sixteen_bit);

}  // namespace devsim
