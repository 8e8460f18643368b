/*
 * Turns raw stream packets into typed records and runs registered callbacks without racing their
 * replacement. A decoder is found by type code; with received_length set, length_refused judges
 * the announced length, payload_accepted sees payload bytes by index, and decode fills the record
 * held inside the decoder. That record is reused, so the returned pointer shows a packet only
 * until the next decode on the same object. Templates carry the shared layouts, and many concrete
 * classes supply just a type code and lengths. Decoding takes no lock, so a list belongs to one
 * thread; the callback slot is what threads may share.
 */
#include "tessaro/stream/stream_decoders.h"

#include <algorithm>
#include <cstring>

#include "wire/bytes.h"
#include "wire/stream_types.h"

namespace tessaro {

// ---- stream_callback_slot ----------------------------------------------------------------

void stream_callback_slot::set(const stream_callback_pair& pair) {
  std::unique_lock<std::mutex> g(lock_);
  pair_ = pair;
  // Tickets below this value were handed out before the swap and may carry the old pair. With
  // calls 5 and 6 running and next_ticket_ at 7, only those two can hold set() up; call 7 and
  // later copy the new pair, so steady traffic cannot keep it waiting.
  const uint64_t before = next_ticket_;
  const auto me = std::this_thread::get_id();
  // The wait releases lock_ while it sleeps, which leave() needs to remove its ticket. Calls on
  // this thread are passed over, since a callback replacing its own slot would otherwise wait for
  // its own return.
  left_.wait(g, [&] {
    return std::none_of(running_.begin(), running_.end(),
                        [&](const running_call& c) { return c.ticket < before && c.thread != me; });
  });
}

stream_callback_pair stream_callback_slot::enter(uint64_t& ticket) {
  std::lock_guard<std::mutex> g(lock_);
  // Ticket 0 stands for a call that was not entered, which works because next_ticket_ starts at 1.
  // The pair is copied and the ticket listed under one lock; if these were split, set() could miss
  // a call that already holds the old pair.
  ticket = 0;
  if (!pair_.function.packet) return {};
  ticket = next_ticket_++;
  running_.push_back({ticket, std::this_thread::get_id()});
  return pair_;
}

void stream_callback_slot::leave(uint64_t ticket) {
  {
    std::lock_guard<std::mutex> g(lock_);
    // Removal goes by ticket, not by thread, because one thread can have nested calls in the slot.
    std::erase_if(running_, [ticket](const running_call& c) { return c.ticket == ticket; });
  }
  // Several set() calls may be waiting, each with its own ticket limit, so all are woken to test
  // again.
  left_.notify_all();
}

// Runs the call with the pair while the slot counts it as running, however it ends.
template <class Call>
bool stream_callback_slot::run(Call&& call) {
  uint64_t ticket;
  const stream_callback_pair cb = enter(ticket);
  if (!ticket) return false;
  // Leaving sits in a destructor so that a callback that throws still gives its ticket back. A
  // ticket left in running_ would block later set() calls from other threads for good.
  struct leaving {
    stream_callback_slot* slot;
    uint64_t ticket;
    ~leaving() { slot->leave(ticket); }
  } guard{this, ticket};
  call(cb);
  return true;
}

// With no function set the record is dropped silently; unlike call_error, this does not tell the
// caller.
void stream_callback_slot::call_packet(uint16_t type_code, const void* record) {
  run([&](const stream_callback_pair& cb) { cb.function.packet(cb.user_data, type_code, record); });
}

bool stream_callback_slot::call_error(uint16_t code) {
  return run([&](const stream_callback_pair& cb) { cb.function.error(cb.user_data, code); });
}

namespace {

namespace st = protocol::stream_type;

// A coordinate sent in centimetres as i16, kept in millimetres.
inline int32_t cm16_to_mm(const uint8_t* p) { return int32_t(int16_t(load_le<uint16_t>(p))) * 10; }

// A 32-bit device stamp or a 64-bit real-time stamp, with the record's flag saying which.
template <class Record>
void read_stamp(const uint8_t* p, bool stamp64, Record& r) {
  // Both arms have the type uint64_t, so a 32-bit stamp is zero-extended and does not turn
  // negative above 0x7FFFFFFF.
  r.timestamp_ms = stamp64 ? load_le<uint64_t>(p) : load_le<uint32_t>(p);
  r.realtime_stamp = stamp64 ? 1 : 0;
}

inline const uint8_t* payload_of(const uint8_t* packet) { return packet + kStreamHeaderSize; }

// Owns the one record that decode fills. It starts zeroed, and later packets overwrite only what
// their decoder writes, so a decoder must itself clear whatever a packet may leave out.
template <class Record>
class record_decoder : public tparse_stream_packet {
 public:
  using tparse_stream_packet::tparse_stream_packet;
  size_t record_size() const override { return sizeof(Record); }

 protected:
  Record record_{};
};

// Types whose record is the payload's first Copy bytes, as they came.
template <class Record, size_t Copy>
class payload_copy_decoder : public record_decoder<Record> {
  // Copy may be smaller than the record, whose remaining bytes then keep their initial value. The
  // amount does not follow the announced length: Copy bytes are taken from every packet, so header
  // and Copy together must fit the packet buffer.
  static_assert(Copy <= sizeof(Record));

 public:
  using record_decoder<Record>::record_decoder;
  const void* decode(const uint8_t* packet, int) override {
    std::memcpy(&this->record_, payload_of(packet), Copy);
    return &this->record_;
  }
};

// Types with a fixed payload that the length byte cannot express (or that devices fill
// in carelessly): the packet ends after the fixed length whatever it says.
template <class Base>
class length_ignored : public Base {
 public:
  using Base::Base;
  // Only the comparison is dropped; expected_length still holds the fixed length given to the
  // constructor.
  bool length_refused() const override { return false; }
};

// Length-prefixed copies: the length byte, then the payload.
template <class Record>
class length_prefixed_decoder : public record_decoder<Record> {
 public:
  using record_decoder<Record>::record_decoder;
  const void* decode(const uint8_t* packet, int) override {
    // Byte 4, the last of the header, is the payload length. It can reach 255, so a Record used
    // here needs a data array of that size. Bytes past the new length stay from an earlier packet,
    // and readers must go by the length field.
    const uint8_t length = packet[4];
    this->record_.length = length;
    std::memcpy(this->record_.data, payload_of(packet), length);
    return &this->record_;
  }
};

// ---- Mobile beacon positions -----------------------------------------------------------

constexpr size_t kExt3Room = sizeof(rovik_coordinates::ext3_data);

class tparse_stream_rovik_coordinates : public record_decoder<rovik_coordinates> {
 public:
  tparse_stream_rovik_coordinates() : tparse_stream_rovik_coordinates(st::kRovikCoordinates, 16) {}

  const void* decode(const uint8_t* packet, int) override {
    const uint8_t* p = payload_of(packet);
    read_stamp(p, false, record_);
    record_.x_mm = cm16_to_mm(p + 4);
    record_.y_mm = cm16_to_mm(p + 6);
    record_.z_mm = cm16_to_mm(p + 8);
    fill_tail(p + 10);
    // Start equals end, so the walk reads no tag, but the call is still needed: it clears the
    // presence flags and overflowed.
    walk_extensions(packet, 16, 16);  // the fixed form has no room for extensions
    return &record_;
  }

 protected:
  tparse_stream_rovik_coordinates(uint16_t code, int length) : record_decoder(code, 'G', length) {}

  // The millimetre forms: a 32-bit device stamp or a 64-bit real-time stamp, then X, Y
  // and Z as i32, the tail and the extensions.
  const void* decode_millimetres(const uint8_t* packet, bool stamp64) {
    const uint8_t* p = payload_of(packet);
    // The stamp's width shifts everything after it. With 4, X, Y and Z lie at 4, 8 and 12, the
    // tail at 16 and the extensions at 22; with 8, the tail is at 20 and the extensions at 26. The
    // 18 below is 12 bytes of coordinates plus 6 of tail.
    const int at = stamp64 ? 8 : 4;
    read_stamp(p, stamp64, record_);
    record_.x_mm = int32_t(load_le<uint32_t>(p + at));
    record_.y_mm = int32_t(load_le<uint32_t>(p + at + 4));
    record_.z_mm = int32_t(load_le<uint32_t>(p + at + 8));
    fill_tail(p + at + 12);
    walk_extensions(packet, at + 18, packet[4]);
    return &record_;
  }

  // Flags, address, yaw and time shift follow the coordinates in every form.
  void fill_tail(const uint8_t* p) {
    record_.flags = p[0];
    record_.address = p[1];
    record_.yaw_and_flags = load_le<uint16_t>(p + 2);
    record_.time_shift_ms = load_le<uint16_t>(p + 4);
  }

  // Tagged extensions from `start` up to `end` (the payload's end); an unknown tag ends
  // the walk.
  void walk_extensions(const uint8_t* packet, int start, int end) {
    const uint8_t* p = payload_of(packet);
    // The record is reused, so flags from the last packet must go first. The extension values
    // themselves are not cleared and mean something only while their flag is set.
    record_.ext1_present = record_.ext2_present = record_.ext3_present = 0;
    overflowed = false;
    int pos = start;
    // Each case moves pos past its tag and data to the next tag. From 22 in a 31-byte payload, tag
    // 1 leads to 29 and tag 2 to 31, which ends the walk. The test covers the tag's position only;
    // the data after a late tag is read from the packet buffer, not held to the end.
    while (pos < end) {
      switch (p[pos]) {
        case 1:
          record_.ext1_present = 1;
          for (int i = 0; i < 3; ++i) record_.ext1_mm[i] = int16_t(load_le<uint16_t>(p + pos + 1 + 2 * i));
          pos += 7;
          break;
        case 2:
          record_.ext2_present = 1;
          record_.ext2_unavailable = p[pos + 1];
          pos += 2;
          break;
        case 3: {
          const size_t count = p[pos + 1];
          const size_t kept = std::min(count, kExt3Room);
          if (kept < count) overflowed = true;
          record_.ext3_present = 1;
          std::memcpy(record_.ext3_data, p + pos + 2, kept);
          // Steps by the announced count, not by the kept one, so that the next tag is still found
          // after a block that was cut to fit.
          pos += int(count) + 2;
          break;
        }
        default:
          // An unknown tag gives no length to skip by, so nothing after it can be located.
          // Extensions already read stay valid.
          return;
      }
    }
  }
};

class tparse_stream_rovik_coordinates_32bit : public tparse_stream_rovik_coordinates {
 public:
  // Length 0 marks the type as variable, and the inherited length_refused then accepts any
  // announced length, as the extensions require.
  tparse_stream_rovik_coordinates_32bit() : tparse_stream_rovik_coordinates(st::kRovikCoordinates32, 0) {}
  const void* decode(const uint8_t* packet, int) override { return decode_millimetres(packet, false); }
};

class tparse_stream_nt_rovik_coordinates_32bit : public tparse_stream_rovik_coordinates {
 public:
  tparse_stream_nt_rovik_coordinates_32bit()
      : tparse_stream_rovik_coordinates(st::kRovikCoordinatesRealtime, 0) {}
  const void* decode(const uint8_t* packet, int) override { return decode_millimetres(packet, true); }
};

// ---- Stationary beacon positions -------------------------------------------------------

// The packet's length follows from its first payload byte, the beacon count.
template <int EntrySize>
class beacon_list_decoder : public record_decoder<beacons_coordinates> {
 public:
  explicit beacon_list_decoder(uint16_t code) : record_decoder(code, 'G', 0) {}
  // Once a packet has been through payload_accepted, expected_length keeps that packet's value.
  // The inherited check would measure the next packet against it and refuse a different number of
  // beacons.
  bool length_refused() const override { return false; }
  bool payload_accepted(int index, uint8_t byte) override {
    // Must run on the first payload byte, as the packet's end is unknown until then. Three beacons
    // in the 8-byte form give 3 * 8 + 1 = 25, the 1 being the count byte itself.
    if (index == 0) expected_length = EntrySize * byte + 1;
    return true;
  }
  const void* decode(const uint8_t* packet, int) override {
    const uint8_t* p = payload_of(packet);
    // The count is held to 16 before it drives the loop, and the record stores the held value, so
    // its count does not run past the entries filled here.
    const int count = std::min<int>(p[0], 16);
    record_.count = uint8_t(count);
    for (int k = 0; k < count; ++k) {
      const uint8_t* e = p + 1 + EntrySize * k;
      stream_beacon_position& b = record_.beacons[k];
      b.address = e[0];
      read_coordinates(e + 1, b);
      // The last byte of an entry in both forms: 1 address byte, then 6 or 12 bytes of
      // coordinates, then this one, making 8 or 14.
      b.reserved = e[EntrySize - 1];
    }
    return &record_;
  }

 private:
  static void read_coordinates(const uint8_t* e, stream_beacon_position& b) {
    if constexpr (EntrySize == 8) {
      b.x_mm = cm16_to_mm(e);
      b.y_mm = cm16_to_mm(e + 2);
      b.z_mm = cm16_to_mm(e + 4);
    } else {
      b.x_mm = int32_t(load_le<uint32_t>(e));
      b.y_mm = int32_t(load_le<uint32_t>(e + 4));
      b.z_mm = int32_t(load_le<uint32_t>(e + 8));
    }
  }
};

class tparse_stream_beacons_coordinates final : public beacon_list_decoder<8> {
 public:
  tparse_stream_beacons_coordinates() : beacon_list_decoder(st::kBeaconsCoordinates) {}
};

class tparse_stream_beacons_coordinates_32bit final : public beacon_list_decoder<14> {
 public:
  tparse_stream_beacons_coordinates_32bit() : beacon_list_decoder(st::kBeaconsCoordinates32) {}
};

// ---- Inertial data ---------------------------------------------------------------------

template <bool Stamp64>
class raw_imu_decoder : public record_decoder<raw_imu> {
 public:
  raw_imu_decoder(uint16_t code, int length) : record_decoder(code, 'G', length) {}
  const void* decode(const uint8_t* packet, int) override {
    const uint8_t* p = payload_of(packet);
    for (int i = 0; i < 3; ++i) {
      record_.accel[i] = int16_t(load_le<uint16_t>(p + 2 * i));
      record_.gyro[i] = int16_t(load_le<uint16_t>(p + 6 + 2 * i));
      record_.compass[i] = int16_t(load_le<uint16_t>(p + 12 + 2 * i));
    }
    record_.address = p[18];
    std::memcpy(record_.aux_value, p + 19, 4);
    record_.aux_byte = p[23];
    // First byte after the stamp: 24 + 4 = 28 or 24 + 8 = 32. Four more bytes follow, so the two
    // forms read 32 and 36 payload bytes.
    constexpr int after = Stamp64 ? 32 : 28;
    read_stamp(p + 24, Stamp64, record_);
    record_.unavailable = p[after];
    std::memcpy(record_.aux_bytes, p + after + 1, 3);
    return &record_;
  }
};

class tparse_stream_raw_imu final : public raw_imu_decoder<false> {
 public:
  tparse_stream_raw_imu() : raw_imu_decoder(st::kRawImu, 32) {}
};

class tparse_stream_nt_raw_imu final : public raw_imu_decoder<true> {
 public:
  // Length 0 switches the length check off here, while the form with the 32-bit stamp insists on
  // exactly 32 bytes.
  tparse_stream_nt_raw_imu() : raw_imu_decoder(st::kRawImuRealtime, 0) {}
};

template <bool Stamp64>
class processed_imu_decoder : public record_decoder<processed_imu> {
 public:
  processed_imu_decoder(uint16_t code, int length) : record_decoder(code, 'G', length) {}
  const void* decode(const uint8_t* packet, int) override {
    // The first 34 bytes are copied as a block, so the start of processed_imu must match the wire
    // in field order, widths and padding. From the stamp on, fields are set one by one, because
    // the stamp's width differs between the two forms.
    const uint8_t* p = payload_of(packet);
    // Position, quaternion, velocity, acceleration, address and counter lie as sent.
    std::memcpy(&record_, p, 34);
    // The stamp starts at 34, so this is 38 or 42. With the two single bytes and the 16-bit
    // heading, the forms end at 42 and 46 bytes.
    constexpr int after = Stamp64 ? 42 : 38;
    read_stamp(p + 34, Stamp64, record_);
    record_.fusion_flags = p[after];
    record_.fix_monitor = p[after + 1];
    record_.heading_tenths_deg = load_le<uint16_t>(p + after + 2);
    return &record_;
  }
};

class tparse_stream_processed_imu final : public processed_imu_decoder<false> {
 public:
  tparse_stream_processed_imu() : processed_imu_decoder(st::kProcessedImu, 42) {}
};

class tparse_stream_nt_processed_imu final : public processed_imu_decoder<true> {
 public:
  tparse_stream_nt_processed_imu() : processed_imu_decoder(st::kProcessedImuRealtime, 0) {}
};

// Takes any announced length, yet copies 80 bytes each time; the same pattern serves the three
// fusion types below with their own sizes.
class tparse_stream_nt_raw_distances_candidates final
    : public payload_copy_decoder<nt_raw_distances_candidates, 80> {
 public:
  tparse_stream_nt_raw_distances_candidates() : payload_copy_decoder(st::kRawDistancesCandidates, 'G', 0) {}
};

class tparse_stream_nt_imu_fusion_nia_debug final
    : public payload_copy_decoder<nt_imu_fusion_nia_debug, 197> {
 public:
  tparse_stream_nt_imu_fusion_nia_debug() : payload_copy_decoder(st::kFusionNiaDebug, 'G', 0) {}
};

class tparse_stream_nt_imu_fusion_ia_debug final
    : public payload_copy_decoder<nt_imu_fusion_ia_debug, 31> {
 public:
  tparse_stream_nt_imu_fusion_ia_debug() : payload_copy_decoder(st::kFusionIaDebug, 'G', 0) {}
};

class tparse_stream_nt_imu_fusion_hf final : public payload_copy_decoder<nt_imu_fusion_hf, 40> {
 public:
  tparse_stream_nt_imu_fusion_hf() : payload_copy_decoder(st::kFusionHighRate, 'G', 0) {}
};

// ---- Distances -------------------------------------------------------------------------

constexpr int kDistanceRoom = int(sizeof(raw_distances::distances) / sizeof(raw_distance));

// A payload of Base bytes carries four distances; each further 6 bytes one more.
template <int Base, bool Stamp64>
class raw_distances_decoder : public record_decoder<raw_distances> {
 public:
  explicit raw_distances_decoder(uint16_t code) : record_decoder(code, 'G', 0) {}

  // For Base 32, a length of 44 gives 4 + 12 / 6 = 6 distances. Lengths below Base lower the
  // count: 8 gives 0, and 2 gives -1, which length_refused turns away.
  static int count_for(int length) { return 4 + (length - Base) / 6; }

  // A length that gives more distances than the record holds, or fewer than none,
  // cannot be decoded into it.
  bool length_refused() const override {
    const int n = count_for(received_length);
    return n < 0 || n > kDistanceRoom;
  }

  const void* decode(const uint8_t* packet, int) override {
    const uint8_t* p = payload_of(packet);
    const int n = count_for(packet[4]);
    // The count is worked out again from the packet itself and clamped, so decode stays inside the
    // distances array even for a caller that did not ask length_refused first. A count changed by
    // the clamp, in either direction, sets overflowed.
    const int kept = std::clamp(n, 0, kDistanceRoom);
    overflowed = kept != n;
    record_.address = p[0];
    record_.count = uint8_t(kept);
    for (int k = 0; k < kept; ++k) {
      const uint8_t* e = p + 1 + 6 * k;
      record_.distances[k].address = e[0];
      record_.distances[k].distance_mm = int32_t(load_le<uint32_t>(e + 1));
      record_.distances[k].flags = e[5];
    }
    // The stamp has no fixed place, as it follows the last distance. With four distances it lies
    // at 1 + 24 = 25, and the time shift at 29 after a 32-bit stamp or 33 after a 64-bit one.
    const uint8_t* stamp = p + 1 + 6 * kept;
    read_stamp(stamp, Stamp64, record_);
    record_.time_shift_ms = load_le<uint16_t>(stamp + (Stamp64 ? 8 : 4));
    return &record_;
  }
};

class tparse_stream_raw_distances final : public raw_distances_decoder<32, false> {
 public:
  tparse_stream_raw_distances() : raw_distances_decoder(st::kRawDistances) {}
};

// Base grows from 32 to 36 with the 4 extra stamp bytes; Base and Stamp64 must change together or
// the count comes out wrong.
class tparse_stream_nt_raw_distances final : public raw_distances_decoder<36, true> {
 public:
  tparse_stream_nt_raw_distances() : raw_distances_decoder(st::kRawDistancesRealtime) {}
};

// ---- Telemetry and the rest ------------------------------------------------------------

class tparse_stream_telemetry final : public payload_copy_decoder<telemetry, 16> {
 public:
  // The copy size and the constructor's length are separate values that must agree. Being nonzero,
  // the length makes the inherited check refuse anything but 16 bytes.
  tparse_stream_telemetry() : payload_copy_decoder(st::kTelemetry, 'G', 16) {}
};

class tparse_stream_quality final : public payload_copy_decoder<quality, 16> {
 public:
  tparse_stream_quality() : payload_copy_decoder(st::kQuality, 'G', 16) {}
};

class tparse_stream_rhr_telemetry final : public record_decoder<rhr_telemetry> {
 public:
  tparse_stream_rhr_telemetry() : record_decoder(st::kRhrTelemetry, 'G', 0) {}
  const void* decode(const uint8_t* packet, int) override {
    const uint8_t* p = payload_of(packet);
    // The number in each field name is its payload offset here, so the order of the assignments
    // does not matter. The last copy ends at byte 20, which means 21 bytes are read whatever
    // length was announced.
    record_.pl_12 = p[12];
    record_.pl_0 = load_le<uint64_t>(p);
    record_.pl_10 = load_le<uint16_t>(p + 10);
    record_.pl_8 = p[8];
    record_.pl_9 = p[9];
    std::memcpy(record_.pl_13, p + 13, 3);
    std::memcpy(record_.pl_16, p + 16, 5);
    return &record_;
  }
};

class tparse_stream_radio_sniffer final : public record_decoder<radio_sniffer> {
 public:
  tparse_stream_radio_sniffer() : record_decoder(st::kRadioSniffer, 'G', 0) {}
  const void* decode(const uint8_t* packet, int) override {
    const uint8_t* p = payload_of(packet);
    record_.pl_0 = load_le<uint32_t>(p);
    // The size of the record's array alone decides how much is copied, not the packet's length.
    // Enlarging the array also enlarges the read from the packet buffer.
    std::memcpy(record_.packet, p + 4, sizeof(record_.packet));
    return &record_;
  }
};

// The oscilloscope records start at payload byte 1.
template <class Record, size_t Length>
class oscill_decoder : public record_decoder<Record> {
 public:
  explicit oscill_decoder(uint16_t code) : record_decoder<Record>(code, 'G', int(Length)) {}
  // The lengths used, 298 and 589, do not fit in a length byte, so the inherited comparison could
  // never match and would refuse every packet.
  bool length_refused() const override { return false; }
  const void* decode(const uint8_t* packet, int) override {
    // The record must be at least Length bytes, since the copy is not bounded by its size.
    std::memcpy(&this->record_, payload_of(packet) + 1, Length);
    return &this->record_;
  }
};

class tparse_stream_oscill_1chan final : public oscill_decoder<oscill_1chan, 298> {
 public:
  tparse_stream_oscill_1chan() : oscill_decoder(st::kOscilloscope1) {}
};

class tparse_stream_oscill_2chan final : public oscill_decoder<oscill_2chan, 589> {
 public:
  tparse_stream_oscill_2chan() : oscill_decoder(st::kOscilloscope2) {}
};

// The 44 appears twice, as copy size and as fixed length, and both must change together. The
// wrapper only lifts the length check; the copying is the inherited one.
class tparse_stream_timings_tr_ia final : public length_ignored<payload_copy_decoder<timings_tr_ia, 44>> {
 public:
  tparse_stream_timings_tr_ia() : length_ignored(st::kTimingsTrIa, 'J', 44) {}
};

class tparse_stream_timings_v2_ia_nia final
    : public length_ignored<payload_copy_decoder<timings_v2_ia_nia, 65>> {
 public:
  tparse_stream_timings_v2_ia_nia() : length_ignored(st::kTimingsV2, 'J', 65) {}
};

class tparse_stream_kubrel_tele final : public length_ignored<payload_copy_decoder<kubrel_tele, 61>> {
 public:
  tparse_stream_kubrel_tele() : length_ignored(st::kKubrelTelemetry, 'G', 61) {}
};

class tparse_stream_radio_4modem final : public length_prefixed_decoder<radio_4modem> {
 public:
  tparse_stream_radio_4modem() : length_prefixed_decoder(st::kRadio4Modem, 'G', 0) {}
};

class tparse_stream_rhu_telemetry final : public record_decoder<rhu_telemetry> {
 public:
  tparse_stream_rhu_telemetry() : record_decoder(st::kRhuTelemetry, 'G', 0) {}
  // Relies on received_length being set for this packet before the call. Bytes 0 to 11 are read in
  // any case; what follows depends on that length.
  const void* decode(const uint8_t* packet, int) override {
    const uint8_t* p = payload_of(packet);
    record_.address = p[0];
    record_.supply_mv = load_le<uint16_t>(p + 1);
    record_.work_time_s = load_le<uint32_t>(p + 3);
    record_.rssi_register = p[7];
    record_.radio_rx_per_s = p[8];
    record_.radio_overruns_per_s = p[9];
    record_.usb_frames_per_s = p[10];
    record_.usb_busy_per_s = p[11];
    // Older receivers send a shorter block; what they leave out reads as zero.
    record_.pl_12 = received_length >= 13 ? p[12] : 0;
    // These 7 bytes are taken only when all have come: 13 + 7 = 20. A length of 15 fills pl_12 but
    // still zeroes pl_13. The clearing matters because the record would otherwise keep bytes from
    // an earlier, longer block.
    if (received_length >= 20) std::memcpy(record_.pl_13, p + 13, 7);
    else std::memset(record_.pl_13, 0, 7);
    return &record_;
  }
};

class tparse_stream_rovik_log1 final : public length_prefixed_decoder<rovik_log1> {
 public:
  tparse_stream_rovik_log1() : length_prefixed_decoder(st::kRovikLog1, 'G', 0) {}
};

class tparse_stream_rovik_log2 final : public length_prefixed_decoder<rovik_log2> {
 public:
  tparse_stream_rovik_log2() : length_prefixed_decoder(st::kRovikLog2, 'G', 0) {}
};

class tparse_stream_rovik_log3 final : public length_prefixed_decoder<rovik_log3> {
 public:
  tparse_stream_rovik_log3() : length_prefixed_decoder(st::kRovikLog3, 'G', 0) {}
};

}  // namespace

tparse_stream_packets::tparse_stream_packets() {
  // One slot for each add below. The order is visible to callers through at(i) and should follow
  // the type table, so a new type goes in at its place there, with this number raised.
  decoders_.reserve(29);
  // Each unique_ptr arrives with its own concrete type and is moved into the list as a pointer to
  // the base. The decoders are held by pointer because their callback slot contains a mutex and
  // cannot be moved.
  auto add = [this](auto decoder) { decoders_.push_back(std::move(decoder)); };
  add(std::make_unique<tparse_stream_rovik_coordinates>());
  add(std::make_unique<tparse_stream_rovik_coordinates_32bit>());
  add(std::make_unique<tparse_stream_nt_rovik_coordinates_32bit>());
  add(std::make_unique<tparse_stream_beacons_coordinates>());
  add(std::make_unique<tparse_stream_beacons_coordinates_32bit>());
  add(std::make_unique<tparse_stream_raw_imu>());
  add(std::make_unique<tparse_stream_nt_raw_imu>());
  add(std::make_unique<tparse_stream_raw_distances>());
  add(std::make_unique<tparse_stream_nt_raw_distances>());
  add(std::make_unique<tparse_stream_nt_raw_distances_candidates>());
  add(std::make_unique<tparse_stream_nt_imu_fusion_nia_debug>());
  add(std::make_unique<tparse_stream_nt_imu_fusion_ia_debug>());
  add(std::make_unique<tparse_stream_nt_imu_fusion_hf>());
  add(std::make_unique<tparse_stream_processed_imu>());
  add(std::make_unique<tparse_stream_nt_processed_imu>());
  add(std::make_unique<tparse_stream_telemetry>());
  add(std::make_unique<tparse_stream_quality>());
  add(std::make_unique<tparse_stream_rhr_telemetry>());
  add(std::make_unique<tparse_stream_radio_sniffer>());
  add(std::make_unique<tparse_stream_oscill_1chan>());
  add(std::make_unique<tparse_stream_oscill_2chan>());
  add(std::make_unique<tparse_stream_timings_tr_ia>());
  add(std::make_unique<tparse_stream_timings_v2_ia_nia>());
  add(std::make_unique<tparse_stream_kubrel_tele>());
  add(std::make_unique<tparse_stream_radio_4modem>());
  add(std::make_unique<tparse_stream_rhu_telemetry>());
  add(std::make_unique<tparse_stream_rovik_log1>());
  add(std::make_unique<tparse_stream_rovik_log2>());
  add(std::make_unique<tparse_stream_rovik_log3>());
}

tparse_stream_packet* tparse_stream_packets::find(uint16_t type_code) const {
  // A linear search over a few dozen entries. The list keeps ownership, so the pointer is good
  // only as long as the list lives, and callers must handle null for an unknown type.
  for (const auto& d : decoders_)
    if (d->type_code == type_code) return d.get();
  return nullptr;
}

}  // namespace tessaro
