// Per-device rings of position samples that arrive in batches relayed by the modem: a fix
// batch packet carries up to 255 samples of one device on one of seven channels, as a start
// time and small offsets from a base point. At most four devices hold a slot; a slot's seven
// rings are allocated at their full length when the slot is first taken and reused after a
// release, so storing a packet never allocates. The map's curve item reads them. GUI
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

struct fix_buffer_sample {
  int64_t time = 0;       // device clock, ms
  int64_t reference = 0;  // newest fused frame of the device when the packet came, ms
  double x = 0, y = 0, z = 0;
  int32_t packet_seq = 0;
};

class fix_buffer_store {
 public:
  static constexpr int kSlots = 4;
  static constexpr int kChannels = 7;
  static constexpr int32_t kRing = 110000;

  // Decodes a fix batch packet (0x0088 2D, 0x0089 3D) and stores its samples; text gets the
  // CSV text. False, with an empty text and nothing stored, when the packet is refused.
  bool decode_packet(std::string& text, bool& is_3d, const uint8_t* packet, int32_t length, int64_t reference);

  bool has_samples(int32_t address) const;
  int64_t newest_post_time(int32_t address) const;
  int32_t count(int32_t address, int32_t channel) const;
  bool get_sample(int32_t address, int32_t channel, int32_t n, fix_buffer_sample& out) const;
  int32_t find_time(int32_t address, int32_t channel, int64_t time) const;
  static bool gap_joins(int64_t gap_ms);
  bool time_covered(int32_t address, int64_t time) const;
  bool collect_head(int32_t address, int64_t upper, int64_t lower, std::vector<double>& x, std::vector<double>& y,
                    std::vector<double>& z, std::vector<int64_t>& t, int32_t& count) const;
  void clear_all();
  void release(int32_t address);

  int32_t packet_seq() const { return packet_seq_; }
  // Bytes the rings hold now.
  size_t allocated_bytes() const;

 private:
  struct channel {
    std::vector<fix_buffer_sample> samples;
    int32_t head = 0;
    int32_t count = 0;
    const fix_buffer_sample& at(int32_t n) const { return samples[size_t((head - count + n + kRing) % kRing)]; }
    const fix_buffer_sample& newest() const { return samples[size_t((head - 1 + kRing) % kRing)]; }
  };
  struct slot {
    bool used = false;
    int32_t address = 0;
    std::array<channel, kChannels> channels;
  };

  int slot_of(int32_t address, bool create);
  int find(int32_t address) const;
  const channel* channel_of(int32_t address, int32_t ch) const;
  static void append(channel& c, const fix_buffer_sample& s);
  static void rewind(channel& c, int64_t time);
  static int32_t lower_bound(const channel& c, bool by_reference, int64_t key);

  std::array<slot, kSlots> slots_;
  int32_t packet_seq_ = 0;
};

fix_buffer_store& fix_buffers();

}  // namespace vz
