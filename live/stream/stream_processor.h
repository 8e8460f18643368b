// A stream processor takes the packets the library decodes from one port's stream. The
// library calls the processor's callbacks on that port's reader thread; they only copy the
// record into a preallocated slot, queue or ring, stamp it and raise a flag, holding the
// processor's lock for the copy alone. The drain, on the GUI thread, takes everything out
// under the same lock into buffers of its own and then, with no lock held, hands it kind by
// kind to the processor's operations (the map, the loggers, the windows).
//
// The main processor serves the modem on the main port (empty port name); every unit on a
// USB port of its own gets a base processor for its port.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;

// Asks the GUI thread for a drain of the main processor at once (radio sniffer packets).
// Called on a reader thread: it only posts.
class stream_wakeup {
 public:
  virtual ~stream_wakeup() = default;
  virtual void request_drain() = 0;
};

// Switches the periodic polling that drains the processors: on when a stream is started,
// off when no stream is wanted any more, so that the program does not wake a hundred
// times a second with nothing to drain.
class stream_polling_switch {
 public:
  virtual ~stream_polling_switch() = default;
  virtual void set_polling(bool on) = 0;
};

// Whether the polling's beat comes at least once a display frame: then a position waits
// for the beat's drain instead of asking for one of its own, which would wake the GUI
// thread a second time for what the beat brings to the map in the same frame. The polling
// sets it at each beat from its timer's interval and clears it when it leaves its timer.
constexpr int32_t kFrameDrainIntervalMs = 16;
void set_stream_beat_interval(int32_t interval_ms);  // 0: no beat
bool stream_beat_within_frame();

// The stream codes a processor registers, in the order of registration.
extern const std::array<uint16_t, 27> kStreamCodes;

constexpr int kPositionQueue = 1024;
constexpr int kRawImuRing = 4096;
constexpr int kFusionRing = 8192;
constexpr int kSnifferRing = 32;
constexpr int kRovikLogBlocks = 16;
constexpr int kFusionHfList = 4096;
constexpr int kRadioPackets = 8192;

struct position_entry {
  rovik_coordinates record;
  double time = 0;    // record time
  uint16_t code = 0;  // the stream code it came with
};

struct raw_imu_entry {
  raw_imu record;
  double time = 0;
};

struct fusion_attitude;

// The fusion mode number of an IMU fusion record's mode word (the 16 bits of its vertical
// acceleration): with bit 15 set ((w >> 4) & 31) * 32 + 1000 + ((w >> 9) & 31), else
// ((w >> 11) & 15) + 1.
int32_t fusion_mode_number(uint16_t w);
// The attitude an IMU fusion record gives its map item: reverse flag (bit 4 of the flags),
// heading (tenths of a degree + 90), moving (a valid record at the nose-after-motion speed).
fusion_attitude fusion_attitude_of(const processed_imu& r);

struct fusion_entry {
  uint32_t origin = 0;  // 0 received in the port's stream, 1 relayed
  processed_imu record;
  uint8_t spare = 0;
  double time = 0;            // record time
  int64_t arrival_ms = 0;     // PC clock
  uint16_t code = 0;
  uint8_t restored = 0;       // relayed-or-restored
  int64_t stamp = 0;          // device stamp
  int32_t guard = -1;         // stamp guard verdict
};

template <class Record>
struct stream_slot {
  Record record;
  double time = 0;
  bool fresh = false;
};

// Everything the reader thread leaves for the drain. The drain's take-out is a second
// copy of the same shape.
struct stream_shared {
  std::array<position_entry, kPositionQueue> positions;
  int32_t position_count = 0;
  uint16_t last_position_code = 0;
  bool coords_32bit = true;
  stream_slot<beacons_coordinates> beacons;
  stream_slot<raw_distances> distances;
  uint16_t distances_code = 0;
  std::array<raw_imu_entry, kRawImuRing> raw_imu_ring;
  int32_t raw_imu_count = 0;
  uint16_t raw_imu_code = 0;
  std::array<fusion_entry, kFusionRing> fusion_ring;
  int32_t fusion_count = 0;
  stream_slot<telemetry> telemetry_slot;
  stream_slot<quality> quality_slot;
  std::array<radio_sniffer, kSnifferRing> sniffer;
  int32_t sniffer_write = 0;
  bool sniffer_fresh = false;
  stream_slot<oscill_1chan> oscill1;
  stream_slot<oscill_2chan> oscill2;
  stream_slot<rhr_telemetry> rhr;
  stream_slot<rhu_telemetry> rhu;
  stream_slot<rovik_log1> log_block1;
  std::array<rovik_log2, kRovikLogBlocks> log_blocks2;
  int32_t log_block2_count = 0;
  stream_slot<rovik_log3> log_block3;
  stream_slot<nt_imu_fusion_nia_debug> nia_debug;
  stream_slot<nt_imu_fusion_ia_debug> ia_debug;
  std::array<nt_imu_fusion_hf, kFusionHfList> fusion_hf;
  int32_t fusion_hf_count = 0;
  stream_slot<timings_v2_ia_nia> tr_timings;
  stream_slot<kubrel_tele> robot_tele;
  bool any_data = false;
  int64_t replaced = 0;  // single records replaced before a drain took them
};

// What a mobile beacon's IMU-lock payload last told the main processor (GUI thread): the
// locked address, the microphone mode, the state bits of the next two addresses, the lock
// value and when it came (day-based; 0 until the first).
struct imu_lock_record {
  uint8_t address = 0;
  uint8_t mics_mode = 0;
  std::array<uint8_t, 2> next_states{};
  int16_t value = 0;
  bool mics_mode_changed = false;
  double set_time = 0;
};

// The held position and last quality of one address (GUI thread).
struct address_entry {
  int32_t quality = -1;
  double quality_time = 0;
  double x = 0, y = 0, z = 0;  // metres
  bool pending = false;
  int32_t style = 0;
  int64_t stamp = 0;
  bool invalid = false;
};

class tstream_process_class {
 public:
  // owner: the unit on a USB port of its own, or none for the main port.
  explicit tstream_process_class(trobot_vodudoduz_parameters* owner = nullptr,
                                 stream_wakeup* wakeup = nullptr);
  virtual ~tstream_process_class();
  tstream_process_class(const tstream_process_class&) = delete;
  tstream_process_class& operator=(const tstream_process_class&) = delete;

  std::string port_name() const;
  trobot_vodudoduz_parameters* owner() const { return owner_; }

  void register_stream_callbacks();
  void unregister_stream_callbacks();
  void register_error_callback();
  bool registered() const { return registered_; }

  bool coords_32bit();
  void extend_deadline(double seconds);
  void note_data() { extend_deadline(8.3); }
  double stream_deadline() const { return deadline_; }

  // One pass on the GUI thread.
  void drain();

  // The library's callbacks (reader thread); public so that tests can feed packets as
  // the reader does.
  static void packet_callback(void* user, uint16_t code, const void* record);
  static void error_callback(void* user, uint16_t error_code);
  // The main port's packets as they came, kept for the UDP stream while it repeats the
  // modem's packets (reader thread).
  static void raw_packet_callback(void* user, const uint8_t* packet, int32_t length);

  // For tests and the status texts.
  int32_t error_count() const { return error_count_.load(); }
  // Position records of this port have been handed over (the distance table then shows
  // mobile-beacon columns).
  bool positions_reported() const { return last_position_code() != 0; }
  int32_t sniffer_write_index();
  // Single records (beacons, telemetry, quality ...) that a newer one of their kind
  // replaced before a drain took them: a slot keeps only the newest.
  int64_t replaced_records();
  int32_t sniffer_read_index() const { return sniffer_read_; }
  const address_entry& address_state(int address) const { return addresses_[size_t(address & 255)]; }

  // The IMU-lock record (GUI thread). A payload handler sets it with the time it came;
  // the map asks whether it is at most 5 s old.
  void set_imu_lock(double time, uint8_t address, int16_t value, const std::array<uint8_t, 3>& status);
  imu_lock_record& imu_lock() { return imu_lock_; }
  const imu_lock_record& imu_lock() const { return imu_lock_; }
  bool device_streamed_within_5s() const;
  bool device_streamed_within_5s(double now) const;  // now: day-based

  // The kinds, handed over by the drain (GUI thread, no lock held).
  virtual void on_tr_timings(const timings_v2_ia_nia&) {}
  virtual void on_mics_mode() {}
  virtual void on_oscill_1chan(const oscill_1chan&) {}
  virtual void on_oscill_2chan(const oscill_2chan&) {}
  virtual void on_sniffer(const radio_sniffer&) {}
  virtual void on_rhr_telemetry(const rhr_telemetry& r);
  virtual void on_rhu_telemetry(const rhu_telemetry&, double arrival);
  virtual void on_robot_telemetry(const kubrel_tele& r);
  virtual void on_rovik_log(const rovik_log1* block1, const rovik_log2* blocks2, int32_t count,
                            const rovik_log3& block3);
  virtual void on_fusion_nia_debug(const nt_imu_fusion_nia_debug& r);
  virtual void on_fusion_ia_debug(const nt_imu_fusion_ia_debug& r);
  virtual void on_fusion_hf(const nt_imu_fusion_hf* records, int32_t count);
  virtual void on_rovik_position(const rovik_coordinates&, double, uint16_t) {}
  virtual void on_beacons(const beacons_coordinates& r, double arrival);
  virtual bool on_raw_imu(const raw_imu_entry* batch, int32_t count);
  virtual bool on_imu_fusion(const fusion_entry* batch, int32_t count);
  virtual void on_telemetry(const telemetry& r, double arrival);
  virtual void on_quality(const quality& r, double arrival);
  virtual void resume();
  virtual void pause();
  // The program started this stream and has not paused it since (a short pause the
  // library takes on its own for an exchange on the port leaves it wanted).
  bool stream_wanted() const { return wanted_; }
  virtual void on_idle() {}
  // The radio relay's take-out (8192 at most), dispatched by the relay.
  virtual void on_radio_packets(const radio_4modem* packets, int32_t count);

  // Producers besides the reader (radio relay, gap filling) append fused records so.
  void append_fusion(const fusion_entry& entry);
  // The radio relay appends the raw inertial records that travelled by radio so.
  void append_raw_imu(const raw_imu& record, uint16_t code);

 protected:
  // The code of the last position the reader queued.
  uint16_t last_position_code() const;
  std::array<address_entry, 257> addresses_{};

 private:
  void on_packet(uint16_t code, const void* record);
  void on_error(uint16_t code);
  void take_out();
  void report_error();
  void gap_fill_step();
  // The RHU's telemetry in the events log (at most once per 10 s per address there).
  void note_rhu_telemetry_event(const rhu_telemetry& r);

  trobot_vodudoduz_parameters* owner_;
  stream_wakeup* wakeup_;
  std::string port_;  // fixed at creation: the reader thread never builds it
  bool registered_ = false;
  bool wanted_ = false;
  double deadline_ = 0;
  std::atomic<bool> position_drain_asked_{false};  // set by the reader thread

  std::mutex lock_;        // the shared record
  std::mutex radio_lock_;  // the radio packets
  std::unique_ptr<stream_shared> shared_;
  std::unique_ptr<stream_shared> out_;  // the drain's take-out (GUI thread)
  std::unique_ptr<std::array<radio_4modem, kRadioPackets>> radio_;
  std::unique_ptr<std::array<radio_4modem, kRadioPackets>> radio_out_;
  int32_t radio_count_ = 0;
  // The main port's packets for the UDP stream, oldest first, at most kRawPackets (the
  // newest are dropped past it, as every output queue drops them).
  static constexpr size_t kRawPackets = 512;
  std::mutex raw_lock_;
  std::vector<std::vector<uint8_t>> raw_packets_;
  int32_t sniffer_read_ = 0;
  imu_lock_record imu_lock_;
  double rhr_hold_off_ = 0;  // day-based: the RHR's address is not taken from its stream before

  std::atomic<bool> error_flag_{false};
  std::atomic<int32_t> error_count_{0};
  std::atomic<uint16_t> error_code_{0};
};

// The processor of the modem on the main port.
class tstream_process_main : public tstream_process_class {
 public:
  explicit tstream_process_main(stream_wakeup* wakeup = nullptr) : tstream_process_class(nullptr, wakeup) {}

  void on_sniffer(const radio_sniffer& r) override;
  void on_tr_timings(const timings_v2_ia_nia& r) override;
  void on_oscill_1chan(const oscill_1chan& r) override;
  void on_oscill_2chan(const oscill_2chan& r) override;
  void on_mics_mode() override;
  void on_rhr_telemetry(const rhr_telemetry&) override {}
  void on_robot_telemetry(const kubrel_tele&) override {}
  void resume() override;
  void pause() override;
  void on_rovik_position(const rovik_coordinates& r, double time, uint16_t code) override;
  void on_beacons(const beacons_coordinates& r, double arrival) override;
  bool on_imu_fusion(const fusion_entry* batch, int32_t count) override;
  void on_quality(const quality& r, double arrival) override;
  void on_telemetry(const telemetry& r, double arrival) override;
  void on_idle() override;
  // The fused-track map step over a batch, also for the batches of other ports' processors.
  void draw_fusion_batch(const fusion_entry* batch, int32_t count);

  // Sniffer records handed over to the sniffer window.
  int64_t sniffer_records = 0;

 private:
  void imu_fusion_map_step(const fusion_entry* batch, int32_t count);
  void note_first_sample_after_clock_write();
  bool map_step_guard_ = false;
  bool imu_3d_visible_at_pause_ = false;
  int32_t last_mics_mode_ = -1;  // none shown yet
};

// The processors of all streaming ports, in insertion order, without duplicates.
class tstream_processors {
 public:
  void add(tstream_process_class* p);
  void remove(tstream_process_class* p);
  // Drains each processor whose port's stream reads; then switches the polling off when
  // no processor's stream is wanted.
  void drain_active();
  const std::vector<tstream_process_class*>& items() const { return items_; }
  void set_polling_switch(stream_polling_switch* s) { polling_ = s; }
  // A processor's stream was started: the polling runs again.
  void stream_started() {
    if (polling_) polling_->set_polling(true);
  }

 private:
  std::vector<tstream_process_class*> items_;
  stream_polling_switch* polling_ = nullptr;
};

tstream_processors& stream_processors();

// The processors of the units on USB ports of their own, one per unit, made when the unit
// enters the device list. A dropped unit's processor stops reading, leaves the list,
// gives up its port's callbacks (the library waits until its reader is out of them) and
// is freed before the unit.
tstream_process_class* port_unit_processor(const trobot_vodudoduz_parameters* unit);
void add_port_unit_processor(trobot_vodudoduz_parameters* unit);
void drop_port_unit_processor(const trobot_vodudoduz_parameters* unit);
// Every unit's processor registers its callbacks and reads.
void start_port_unit_streams();
// The main processor, or none before the wiring made it.
tstream_process_main* main_stream_processor();
void set_main_stream_processor(tstream_process_main* p);
// The main processor exists and its port's channel reads: the port manager counts it as a
// live link.
bool main_stream_reading();

// Counters of the fused-track map step (process-wide).
struct fusion_map_counters {
  uint64_t live = 0, invalid = 0, restored = 0, no_device = 0;
  std::array<int32_t, 256> live_points{};
  std::array<int64_t, 256> last_live_tick{};
};
fusion_map_counters& fusion_counters();
// The mobile beacon that last sent a real-time fused record (0x0085, streamed or relayed by
// the RHU); 0 before any.
int32_t& last_fusion_rovik_address();

// Monotonic seconds when the stream processing last took in rovik positions; 0 while none
// has arrived. A firmware write to an RHU waits on it for the rovik stream to fall quiet.
double& last_rovik_packet_time();

}  // namespace vz
