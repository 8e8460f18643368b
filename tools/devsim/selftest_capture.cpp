/*
 * Synthesises a sine wave around the zero level, encodes it as 8- or 16-bit samples and stores the
 * bytes as dump pages in a device's registers. The two public lay functions differ only in the
 * slots they fill: all ten, or the one that belongs to a channel.
 */
#include "tools/devsim/selftest_capture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/devsim/sim_device.h"
#include "wire/registers.h"

namespace devsim {

namespace {

constexpr size_t kPages = 8, kPageSamples = 128;
constexpr uint8_t kSlots = 10;
constexpr uint8_t kSlotOffset = 5;
constexpr double kAmplitude = 50;

}  // namespace

std::vector<uint8_t> selftest_samples(const std::vector<double>& values, bool sixteen_bit) {
  std::vector<uint8_t> out;
  out.reserve(sixteen_bit ? 2 * values.size() : values.size());
  for (double v : values) {
    if (sixteen_bit) {
      // The zero level 128 becomes 32768, sent as 0x00 0x80. A value of 256 would give 65536 and
      // wrap to 0 in 16 bits, hence the clamp before the cast.
      const auto w = uint16_t(std::lround(std::clamp(v * 256, 0.0, 65535.0)));
      out.push_back(uint8_t(w & 0xFF));
      out.push_back(uint8_t(w >> 8));
    } else {
      out.push_back(uint8_t(std::lround(std::clamp(v, 0.0, 255.0))));
    }
  }
  return out;
}

std::vector<uint8_t> selftest_tone(uint32_t hz, double amplitude, bool sixteen_bit) {
  // Either count makes 1024 bytes, exactly the eight 128-byte pages lay_in_slot copies without
  // checking the size.
  const size_t n = sixteen_bit ? 512 : 1024;
  const double period = sixteen_bit ? 8e-6 : 6e-6;
  std::vector<double> values(n);
  for (size_t i = 0; i < n; ++i) values[i] = 128 + amplitude * std::sin(2 * std::numbers::pi * hz * double(i) * period);
  return selftest_samples(values, sixteen_bit);
}

namespace {

void lay_in_slot(sim_device& dev, uint8_t slot, const std::vector<uint8_t>& capture) {
  const auto base = uint16_t(tessaro::protocol::kRegSelfReceiveBase + slot + kSlotOffset);
  for (size_t p = 0; p < kPages; ++p) {
    std::vector<uint8_t> page(capture.begin() + long(p * kPageSamples), capture.begin() + long((p + 1) * kPageSamples));
    page.push_back(0);
    page.push_back(slot);
    // The page number goes in from bit 4 up, so page 7 sets 0x70; slot plus offset is at most 14
    // and stays below it.
    dev.registers().set_dump_page(uint16_t(base | p << 4), std::move(page));
  }
}

// The receiver slot of a channel, as the unit numbers them (channel 4 sits in slot 8).
uint8_t slot_of_channel(uint8_t channel) { return channel == 4 ? 8 : channel; }

}  // namespace

void lay_selftest_capture(sim_device& dev, uint32_t hz, bool sixteen_bit) {
  const std::vector<uint8_t> capture = selftest_tone(hz, kAmplitude, sixteen_bit);
  for (uint8_t slot = 0; slot < kSlots; ++slot) lay_in_slot(dev, slot, capture);
}

void lay_selftest_channel_capture(sim_device& dev, uint8_t channel, uint32_t hz, bool sixteen_bit) {
  lay_in_slot(dev, slot_of_channel(channel), selftest_tone(hz, hz ? kAmplitude : 0, sixteen_bit));
}

}  // namespace devsim
