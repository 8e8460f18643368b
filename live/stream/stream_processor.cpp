/*
 * Carries stream records from the port reader thread to the map, the loggers and the readouts. The
 * reader's callback copies each record into a shared set of buffers under a lock and raises a
 * flag; a later drain moves that set into a second one and runs the handlers with the lock
 * released. A base processor serves one port and mostly logs, while the main one also draws and
 * watches for a stream that has gone silent. Callbacks are registered before reading is resumed,
 * and at the end reading is paused and the processor leaves the list before its callbacks are let
 * go.
 */
#include "live/stream/stream_processor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/util/colors.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "base/util/text_format.h"
#include "devices/ports/port_units.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/live_links.h"
#include "live/raw_imu_samples.h"
#include "live/log/loggers.h"
#include "live/stream/fix_rate.h"
#include "live/stream/gap_fill.h"
#include "live/stream/live_clock.h"
#include "live/stream/position_rules.h"
#include "live/stream/radio_relay.h"
#include "live/stream/stream_state.h"
#include "live/stream/stream_supervisors.h"
#include "live/stream/time_sync.h"
#include "live/trackers/device_health.h"
#include "live/trackers/recorder.h"
#include "wire/bytes.h"
#include "wire/stream_types.h"

namespace vz {

namespace st = tessaro::protocol::stream_type;

// Registration walks this table and on_packet() switches on the same codes, so the two must be
// kept in step: a code missing here is not registered, and one without a case there is dropped on
// arrival.
const std::array<uint16_t, 27> kStreamCodes = {st::kRovikCoordinates,
                                               st::kRovikCoordinates32,
                                               st::kRovikCoordinatesRealtime,
                                               st::kBeaconsCoordinates,
                                               st::kBeaconsCoordinates32,
                                               st::kRawDistances,
                                               st::kRawDistancesRealtime,
                                               st::kRawImu,
                                               st::kRawImuRealtime,
                                               st::kProcessedImu,
                                               st::kProcessedImuRealtime,
                                               st::kTelemetry,
                                               st::kQuality,
                                               st::kRadioSniffer,
                                               st::kOscilloscope1,
                                               st::kOscilloscope2,
                                               st::kTimingsV2,
                                               st::kKubrelTelemetry,
                                               st::kRadio4Modem,
                                               st::kRhuTelemetry,
                                               st::kRovikLog1,
                                               st::kRovikLog2,
                                               st::kRovikLog3,
                                               st::kRhrTelemetry,
                                               st::kFusionNiaDebug,
                                               st::kFusionIaDebug,
                                               st::kFusionHighRate};

namespace {

// Times here are counted in days, so a span in seconds is multiplied by kSecond before it is added
// or compared: 5 s is 5 / 86400, about 0.000058.
constexpr double kDay = 1.0;
constexpr double kSecond = kDay / 86400.0;
// The map window's message slot of stream errors.
constexpr int32_t kStreamErrorSlot = 300;
constexpr uint32_t kStreamErrorColour = 0x1158B8;
// The information list's slot of the microphone mode (the loggers' events take 301-303).
constexpr int32_t kMicsModeSlot = 304;

// Hands a fresh slot's record to an operation; answers whether it did.
template <class Record, class Operation>
bool hand_over(stream_slot<Record>& slot, Operation&& operation) {
  // The flag goes down before the operation runs, so a record is handed over once even if the
  // operation leads back here.
  if (!slot.fresh) return false;
  slot.fresh = false;
  operation(slot.record, slot.time);
  return true;
}

// Needs the lock held by the caller. The record comes untyped and sizeof(Record) bytes are copied,
// so the slot's type must be the one that belongs to the stream code.
template <class Record>
void store(stream_slot<Record>& slot, const void* record, double time, int64_t& replaced) {
  // A slot keeps the newest record of its kind; one not yet drained is replaced, counted.
  if (slot.fresh) ++replaced;
  // The record is copied byte by byte, so the source needs no particular alignment.
  std::memcpy(&slot.record, record, sizeof(Record));
  slot.time = time;
  slot.fresh = true;
}

// Takes a single-record slot out when it is fresh.
template <class Record>
void take(stream_slot<Record>& from, stream_slot<Record>& to) {
  // A source that is not fresh leaves the target as it was, so an earlier record there is not
  // wiped. The copy brings the raised flag with it, which is what hand_over() tests later.
  if (!from.fresh) return;
  to = from;
  from.fresh = false;
}

// Null while there is no robots list, so callers test the result before using it.
trobot_vodudoduz_parameters* device_of(int address) {
  trobots_list* list = robots_list();
  return list ? list->device(address) : nullptr;
}

}  // namespace

namespace {
// Read on the reader thread with each position, hence atomic. Relaxed order is enough because the
// number guards no other data.
std::atomic<int32_t> stream_beat_ms{0};
}  // namespace

void set_stream_beat_interval(int32_t interval_ms) { stream_beat_ms.store(interval_ms, std::memory_order_relaxed); }

// An interval of 0, the value before any is set, or a negative one counts as not within a frame,
// so positions then ask for a drain themselves.
bool stream_beat_within_frame() {
  const int32_t ms = stream_beat_ms.load(std::memory_order_relaxed);
  return ms > 0 && ms <= kFrameDrainIntervalMs;
}

// The buffers are allocated twice. The reader fills shared_ under lock_ and radio_ under
// radio_lock_, while out_ and radio_out_ belong to the draining thread, whose handlers can then
// work on them without holding up the reader.
tstream_process_class::tstream_process_class(trobot_vodudoduz_parameters* owner, stream_wakeup* wakeup)
    : owner_(owner),
      wakeup_(wakeup),
      shared_(std::make_unique<stream_shared>()),
      out_(std::make_unique<stream_shared>()),
      radio_(std::make_unique<std::array<radio_4modem, kRadioPackets>>()),
      radio_out_(std::make_unique<std::array<radio_4modem, kRadioPackets>>()) {
  // Only a USB unit gives the processor a port of its own, its name cut to 15 characters. With a
  // null owner the cast gives null and the name stays empty, which stands for the main port.
  if (auto* usb = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(owner))
    port_ = usb->port_name.substr(0, 15);
}

// The registered callbacks carry a pointer to this object, so they have to be let go before its
// buffers and locks are destroyed.
tstream_process_class::~tstream_process_class() {
  if (registered_) unregister_stream_callbacks();
}

std::string tstream_process_class::port_name() const { return port_; }

// Comes from the take-out set, so it tells the code as of the last take-out, not of a position
// still waiting. It takes no lock and belongs on the draining thread.
uint16_t tstream_process_class::last_position_code() const { return out_->last_position_code; }

// Call this before resume(): it sets the deadline to 0, and resume() then moves it 5 s ahead. Raw
// packets are asked for on the main port alone.
void tstream_process_class::register_stream_callbacks() {
  stream_callback_pair pair{};
  pair.function.packet = &tstream_process_class::packet_callback;
  pair.user_data = this;
  for (uint16_t code : kStreamCodes) serial_stream_add_callback_name(port_.c_str(), code, &pair);
  if (port_.empty()) serial_stream_set_raw_callback_name("", &tstream_process_class::raw_packet_callback, this);
  register_error_callback();
  registered_ = true;
  deadline_ = 0;
}

// The error callback is changed last because that is the call that waits for the reader. Clearing
// the packet callbacks after it would leave them open to a packet once the wait is over.
void tstream_process_class::unregister_stream_callbacks() {
  // The main port's callbacks stay: only the processor's own port is let go.
  if (!port_.empty()) {
    stream_callback_pair none{};
    for (uint16_t code : kStreamCodes) serial_stream_add_callback_name(port_.c_str(), code, &none);
  }
  // Returns once this port's reader has left the callbacks: the processor may go.
  stream_callback_pair none{};
  serial_stream_add_error_callback_name(port_.c_str(), &none);
  registered_ = false;
}

void tstream_process_class::register_error_callback() {
  stream_callback_pair pair{};
  pair.function.error = &tstream_process_class::error_callback;
  pair.user_data = this;
  serial_stream_add_error_callback_name(port_.c_str(), &pair);
}

// The reader changes this with each position or beacon record, so it is read under the same lock.
bool tstream_process_class::coords_32bit() {
  std::lock_guard<std::mutex> g(lock_);
  return shared_->coords_32bit;
}

// Counts from now and not from the old deadline, so calls do not add up: two calls with 8.3 leave
// it 8.3 s after the second.
void tstream_process_class::extend_deadline(double seconds) { deadline_ = live_now() + seconds * kSecond; }

// Counts single-record slots overwritten before a drain took them. Records lost to a full ring,
// queue or list are not included.
int64_t tstream_process_class::replaced_records() {
  std::lock_guard<std::mutex> g(lock_);
  return shared_->replaced;
}

int32_t tstream_process_class::sniffer_write_index() {
  std::lock_guard<std::mutex> g(lock_);
  return shared_->sniffer_write;
}

// Plain static function for the C-style callback; the user pointer given at registration leads
// back to the processor. It runs on the reader thread.
void tstream_process_class::packet_callback(void* user, uint16_t code, const void* record) {
  if (user && record) static_cast<tstream_process_class*>(user)->on_packet(code, record);
}

void tstream_process_class::error_callback(void* user, uint16_t error_code) {
  if (user) static_cast<tstream_process_class*>(user)->on_error(error_code);
}

void tstream_process_class::raw_packet_callback(void* user, const uint8_t* packet, int32_t length) {
  // Copied only while the stream repeats the modem's packets; the outputs take at most 255.
  if (!user || !packet || length <= 0 || length > 255 || !gparams().udp_stream_same_as_modem) return;
  auto* me = static_cast<tstream_process_class*>(user);
  {
    std::lock_guard<std::mutex> g(me->raw_lock_);
    // A full list drops the new packet and keeps the older ones, which bounds the memory used when
    // no drain comes.
    if (me->raw_packets_.size() >= kRawPackets) return;
    me->raw_packets_.emplace_back(packet, packet + length);
  }
  // The flag is raised after the packet is in the list, so a drain that sees the flag also finds
  // the packet. The two locks are held one after the other, not nested, so they cannot block each
  // other here.
  std::lock_guard<std::mutex> g(me->lock_);
  me->shared_->any_data = true;
}

// The flag is raised last. report_error() lowers it before it reads the rest, so the code and the
// count it shows are at least as new as the error that raised the flag.
void tstream_process_class::on_error(uint16_t code) {
  error_code_.store(code);
  error_count_.fetch_add(1);
  error_flag_.store(true);
}

// Reader thread: copy, stamp, flag. The record times are worked out before the lock is
// taken, so the lock covers the copy alone.
void tstream_process_class::on_packet(uint16_t code, const void* record) {
  stream_shared& s = *shared_;
  bool wake = false;
  switch (code) {
    case st::kRovikCoordinates:
    case st::kRovikCoordinates32:
    case st::kRovikCoordinatesRealtime: {
      const auto& r = *static_cast<const rovik_coordinates*>(record);
      // Worked out from the record's own stamp, not from its arrival. The realtime mark goes along
      // because it tells how the stamp is to be taken.
      const double t = time_sync().record_time(int64_t(r.timestamp_ms), r.realtime_stamp != 0);
      {
        std::lock_guard<std::mutex> g(lock_);
        // A full queue keeps the older positions. Leaving here also skips the clock sample and the
        // drain request below.
        if (s.position_count >= kPositionQueue) return;  // dropped, nothing else
        // Each of the three position codes except the plain one counts as 32 bit, the realtime one
        // included.
        s.coords_32bit = code != st::kRovikCoordinates;
        position_entry& e = s.positions[size_t(s.position_count)];
        std::memcpy(&e.record, &r, sizeof r);
        e.time = t;
        e.code = code;
        s.last_position_code = code;
        ++s.position_count;
        s.any_data = true;
      }
      // Only records marked realtime feed the clock estimate. This is done after the lock is
      // released, so the estimator's work does not hold up a drain.
      if (r.realtime_stamp) time_sync().time_sync_sample(int64_t(r.timestamp_ms), pc_clock_ms());
      // A position goes to the map at once rather than at a polling beat slower than a
      // frame; one request stands for all positions that come before the drain runs.
      if (wakeup_ && !stream_beat_within_frame() && !position_drain_asked_.exchange(true)) wakeup_->request_drain();
      return;
    }
    case st::kBeaconsCoordinates:
    case st::kBeaconsCoordinates32: {
      // Beacon records are dated by their arrival, read before the lock is taken.
      const double now = live_now();
      std::lock_guard<std::mutex> g(lock_);
      s.coords_32bit = code == st::kBeaconsCoordinates32;
      store(s.beacons, record, now, s.replaced);
      s.any_data = true;
      return;
    }
    case st::kRawDistances:
    case st::kRawDistancesRealtime: {
      const auto& r = *static_cast<const raw_distances*>(record);
      const double t = time_sync().record_time(int64_t(r.timestamp_ms), r.realtime_stamp != 0);
      std::lock_guard<std::mutex> g(lock_);
      store(s.distances, record, t, s.replaced);
      // Kept beside the slot and changed under the same lock, so the code always belongs to the
      // record the slot holds.
      s.distances_code = code;
      s.any_data = true;
      return;
    }
    case st::kRawImu:
    case st::kRawImuRealtime:
      append_raw_imu(*static_cast<const raw_imu*>(record), code);
      return;
    case st::kProcessedImu:
    case st::kProcessedImuRealtime: {
      const auto& r = *static_cast<const processed_imu*>(record);
      fusion_entry e;
      // The map step sets the attitude readout only for entries of origin 1, so records that come
      // straight from this port move the map point and leave the attitude alone.
      e.origin = 0;
      std::memcpy(&e.record, &r, sizeof r);
      e.time = time_sync().record_time(int64_t(r.timestamp_ms), r.realtime_stamp != 0);
      // Three times travel with the entry: the record time, the arrival on the PC clock and the
      // unit's raw stamp. The log gets all three.
      e.arrival_ms = pc_clock_ms();
      e.code = code;
      e.stamp = int64_t(r.timestamp_ms);
      append_fusion(e);
      return;
    }
    case st::kTelemetry:
    case st::kQuality:
    case st::kRhuTelemetry: {
      // The three kinds differ in type but are all dated by arrival, so one clock reading before
      // the lock serves whichever slot is filled.
      const double now = live_now();
      std::lock_guard<std::mutex> g(lock_);
      if (code == st::kTelemetry)
        store(s.telemetry_slot, record, now, s.replaced);
      else if (code == st::kQuality)
        store(s.quality_slot, record, now, s.replaced);
      else
        store(s.rhu, record, now, s.replaced);
      s.any_data = true;
      return;
    }
    case st::kRadioSniffer: {
      {
        std::lock_guard<std::mutex> g(lock_);
        std::memcpy(&s.sniffer[size_t(s.sniffer_write)], record, sizeof(radio_sniffer));
        // The write index is the entry to be filled next and wraps at the end of the ring. The
        // reader moves only this index; the drain follows with an index of its own.
        s.sniffer_write = (s.sniffer_write + 1) % kSnifferRing;
        s.sniffer_fresh = true;
        s.any_data = true;
      }
      // Sniffer packets are the one kind that reaches the wake-up at the end of this function,
      // after the lock is released. Positions ask for their drain in their own case, and the rest
      // wait for the next drain.
      wake = true;
      break;
    }
    case st::kOscilloscope1:
    case st::kOscilloscope2:
    case st::kTimingsV2:
    case st::kKubrelTelemetry:
    case st::kRhrTelemetry:
    case st::kRovikLog3: {
      // These slots are stored with time 0, because the drain does not pass a time to their
      // handlers.
      std::lock_guard<std::mutex> g(lock_);
      if (code == st::kOscilloscope1) store(s.oscill1, record, 0, s.replaced);
      if (code == st::kOscilloscope2) store(s.oscill2, record, 0, s.replaced);
      if (code == st::kTimingsV2) store(s.tr_timings, record, 0, s.replaced);
      if (code == st::kKubrelTelemetry) store(s.robot_tele, record, 0, s.replaced);
      if (code == st::kRhrTelemetry) store(s.rhr, record, 0, s.replaced);
      if (code == st::kRovikLog3) store(s.log_block3, record, 0, s.replaced);
      s.any_data = true;
      return;
    }
    case st::kRadio4Modem: {
      {
        // Radio packets have a buffer and a lock of their own. When the buffer is full the new
        // packet is dropped, yet any-data is still raised below, so that those waiting get
        // drained.
        std::lock_guard<std::mutex> g(radio_lock_);
        if (radio_count_ < kRadioPackets) std::memcpy(&(*radio_)[size_t(radio_count_++)], record, sizeof(radio_4modem));
      }
      std::lock_guard<std::mutex> g(lock_);
      s.any_data = true;
      return;
    }
    case st::kRovikLog1: {
      std::lock_guard<std::mutex> g(lock_);
      store(s.log_block1, record, 0, s.replaced);  // no flag: the closing block brings the set
      return;
    }
    case st::kRovikLog2: {
      std::lock_guard<std::mutex> g(lock_);
      // Middle blocks gather here until the closing block releases the set; those beyond
      // kRovikLogBlocks are dropped.
      if (s.log_block2_count < kRovikLogBlocks)
        std::memcpy(&s.log_blocks2[size_t(s.log_block2_count++)], record, sizeof(rovik_log2));
      return;
    }
    case st::kFusionNiaDebug: {
      std::lock_guard<std::mutex> g(lock_);
      store(s.nia_debug, record, 0, s.replaced);
      return;
    }
    case st::kFusionIaDebug: {
      std::lock_guard<std::mutex> g(lock_);
      store(s.ia_debug, record, 0, s.replaced);
      return;
    }
    case st::kFusionHighRate: {
      std::lock_guard<std::mutex> g(lock_);
      // A full list drops the new record and keeps the older ones, unlike the fused-record ring,
      // which gives up its last entry.
      if (s.fusion_hf_count < kFusionHfList)
        std::memcpy(&s.fusion_hf[size_t(s.fusion_hf_count++)], record, sizeof(nt_imu_fusion_hf));
      return;
    }
    default:
      return;
  }
  if (wake && wakeup_) wakeup_->request_drain();
}

// A full ring gives up its last entry to the newest record and keeps the rest. With room for 4 and
// a, b, c, d held, a new e leaves a, b, c, e. The count is cut by one first, so the index stays
// inside the ring.
void tstream_process_class::append_fusion(const fusion_entry& e) {
  std::lock_guard<std::mutex> g(lock_);
  stream_shared& s = *shared_;
  if (s.fusion_count >= kFusionRing) s.fusion_count = kFusionRing - 1;
  s.fusion_ring[size_t(s.fusion_count)] = e;
  ++s.fusion_count;
  s.any_data = true;
}

void tstream_process_class::append_raw_imu(const raw_imu& r, uint16_t code) {
  const double t = time_sync().record_time(int64_t(r.timestamp_ms), r.realtime_stamp != 0);
  std::lock_guard<std::mutex> g(lock_);
  stream_shared& s = *shared_;
  // A full ring keeps its oldest entries and the newest packet in its last entry.
  if (s.raw_imu_count >= kRawImuRing) s.raw_imu_count = kRawImuRing - 1;
  // One code stands for the whole ring, that of the newest packet, whereas positions and fused
  // records each carry their own.
  s.raw_imu_code = code;
  raw_imu_entry& e = s.raw_imu_ring[size_t(s.raw_imu_count)];
  e.record = r;
  e.time = t;
  ++s.raw_imu_count;
  s.any_data = true;
}

// The packets lie in radio_out_, which the next drain overwrites, so the pointer must not be kept
// beyond this call.
void tstream_process_class::on_radio_packets(const radio_4modem* packets, int32_t count) {
  relay().drain(*this, packets, count);
}

// Errors between two drains give one message with the latest code and the total since the start.
// Three errors of code 5 in a row read as code 5, total 3. Codes 0 and 1 are part of that total
// although they show no message of their own.
void tstream_process_class::report_error() {
  if (!error_flag_.exchange(false)) return;
  const uint16_t code = error_code_.load();
  if (code == 0 || code == 1) return;  // counted, not shown
  live_links().messages->post_message(message_list::right, kStreamErrorSlot,
                                 "Streaming error code: " + std::to_string(code) +
                                     ", total: " + std::to_string(error_count_.load()),
                                 3, kStreamErrorColour);
}

// Everything the reader left, moved into the take-out under the lock: the rings and
// queues by their counts, the single records by their fresh flags.
void tstream_process_class::take_out() {
  // Called by drain() on its own thread. The ring counts in out_ are overwritten, not added to, so
  // entries an earlier pass left there are gone, while a single record left there stays until a
  // newer one replaces it.
  stream_shared& s = *shared_;
  stream_shared& o = *out_;
  std::lock_guard<std::mutex> g(lock_);
  o.raw_imu_count = s.raw_imu_count;
  o.raw_imu_code = s.raw_imu_code;
  // Only the filled part is copied, which keeps the time under the lock short when few records are
  // waiting.
  std::copy_n(s.raw_imu_ring.begin(), s.raw_imu_count, o.raw_imu_ring.begin());
  s.raw_imu_count = 0;
  o.fusion_count = s.fusion_count;
  std::copy_n(s.fusion_ring.begin(), s.fusion_count, o.fusion_ring.begin());
  s.fusion_count = 0;
  o.position_count = s.position_count;
  o.last_position_code = s.last_position_code;
  std::copy_n(s.positions.begin(), s.position_count, o.positions.begin());
  s.position_count = 0;
  take(s.beacons, o.beacons);
  // Has to come before take(), which lowers the flag tested here.
  if (s.distances.fresh) o.distances_code = s.distances_code;
  take(s.distances, o.distances);
  take(s.telemetry_slot, o.telemetry_slot);
  take(s.quality_slot, o.quality_slot);
  o.sniffer_fresh = s.sniffer_fresh;
  // The whole ring is copied because the unread entries may run across its end. The write index is
  // not set back to 0, since the drain compares it with a read index that lives on between passes.
  if (s.sniffer_fresh) {
    o.sniffer = s.sniffer;
    o.sniffer_write = s.sniffer_write;
    s.sniffer_fresh = false;
  }
  take(s.oscill1, o.oscill1);
  take(s.oscill2, o.oscill2);
  take(s.tr_timings, o.tr_timings);
  take(s.robot_tele, o.robot_tele);
  take(s.rhr, o.rhr);
  take(s.rhu, o.rhu);
  // Without a closing block the first and the middle blocks stay in the shared set and wait for a
  // later pass.
  if (s.log_block3.fresh) {
    // The closing block takes the whole set; blocks arriving after it start the next.
    take(s.log_block3, o.log_block3);
    // Copied whatever its flag says, unlike take(): a set that came without its first block then
    // shows a lowered flag, and no block of an earlier set can pass for it.
    o.log_block1 = s.log_block1;
    s.log_block1.fresh = false;
    o.log_block2_count = s.log_block2_count;
    std::copy_n(s.log_blocks2.begin(), s.log_block2_count, o.log_blocks2.begin());
    s.log_block2_count = 0;
  }
  take(s.nia_debug, o.nia_debug);
  take(s.ia_debug, o.ia_debug);
  o.fusion_hf_count = s.fusion_hf_count;
  std::copy_n(s.fusion_hf.begin(), s.fusion_hf_count, o.fusion_hf.begin());
  s.fusion_hf_count = 0;
}

void tstream_process_class::drain() {
  // Lowered before anything is taken out. A position that arrives during this pass then asks for a
  // drain again; lowered at the end, this could swallow that request and leave the position
  // waiting.
  position_drain_asked_.store(false);
  report_error();
  bool any = false;
  {
    // Tested and lowered under a short lock of its own. A record stored between here and
    // take_out() is taken in this pass and leaves the flag raised, which costs no more than one
    // extra pass.
    std::lock_guard<std::mutex> g(lock_);
    any = shared_->any_data;
    shared_->any_data = false;
  }
  // Debug records alone wait for a packet that raises any-data.
  if (!any) {
    // These two steps run on a pass without data as well, because a silent stream is just what the
    // deadline check has to notice.
    on_idle();
    gap_fill_step();
    return;
  }
  // From here on the handlers work on out_ alone, and the reader can fill the shared set again.
  take_out();
  {
    std::vector<std::vector<uint8_t>> raw;
    {
      std::lock_guard<std::mutex> g(raw_lock_);
      // Swapping with an empty list takes the packets out without copying them and gives the
      // reader its full room back. The output then runs without the lock.
      raw.swap(raw_packets_);
    }
    for (const auto& packet : raw) live_links().outputs->output_stream_packet(packet.data(), int32_t(packet.size()));
  }
  {
    stream_shared& o = *out_;
    // A handler that answers false gets no note_data() for its batch. The count it leaves is
    // overwritten by the next take_out().
    if (o.raw_imu_count > 0 && on_raw_imu(o.raw_imu_ring.data(), o.raw_imu_count)) {
      o.raw_imu_count = 0;
      note_data();
    }
    if (o.fusion_count > 0 && on_imu_fusion(o.fusion_ring.data(), o.fusion_count)) {
      o.fusion_count = 0;
      note_data();
    }
    if (o.position_count > 0) {
      // Set once for the whole batch, before the handlers run, so they already see the new time.
      last_rovik_packet_time() = mono_now();
      // Each with the code it came with: a drain can take positions of several kinds.
      for (int i = 0; i < o.position_count; ++i)
        on_rovik_position(o.positions[size_t(i)].record, o.positions[size_t(i)].time, o.positions[size_t(i)].code);
      o.position_count = 0;
      note_data();
    }
    // Calls note_data() only when a record was really handed over. Radio packets, RHU telemetry,
    // log blocks and the fusion debug records further down go to their handlers without it.
    auto noted = [this](bool handed) {
      if (handed) note_data();
    };
    noted(hand_over(o.beacons, [this](auto& r, double t) { on_beacons(r, t); }));
    noted(hand_over(o.distances, [&o](auto& r, double t) { log_raw_distances(t, o.distances_code, r); }));
    noted(hand_over(o.telemetry_slot, [this](auto& r, double t) { on_telemetry(r, t); }));
    noted(hand_over(o.quality_slot, [this](auto& r, double t) { on_quality(r, t); }));
    if (o.sniffer_fresh) {
      o.sniffer_fresh = false;
      // Reads from its own index up to the write index, across the end of the ring. In a ring of 8
      // with read index 6 and write index 1 it hands over entries 6, 7 and 0.
      while (sniffer_read_ != o.sniffer_write) {
        on_sniffer(o.sniffer[size_t(sniffer_read_)]);
        sniffer_read_ = (sniffer_read_ + 1) % kSnifferRing;
      }
      note_data();
    }
    noted(hand_over(o.oscill1, [this](auto& r, double) { on_oscill_1chan(r); }));
    noted(hand_over(o.oscill2, [this](auto& r, double) { on_oscill_2chan(r); }));
    // set_imu_lock() raises this flag, not the reader. It is lowered here after the handler has
    // run, so a change is announced on the next pass that has data.
    if (imu_lock_.mics_mode_changed) {
      on_mics_mode();
      imu_lock_.mics_mode_changed = false;
      note_data();
    }
    noted(hand_over(o.tr_timings, [this](auto& r, double) { on_tr_timings(r); }));
    noted(hand_over(o.robot_tele, [this](auto& r, double) { on_robot_telemetry(r); }));
    int32_t radio = 0;
    {
      // Radio packets are taken out here and not in take_out(), as they have another lock. Copy
      // and reset share one hold of it, so a packet that arrives in between cannot be lost.
      std::lock_guard<std::mutex> g(radio_lock_);
      radio = radio_count_;
      std::copy_n(radio_->begin(), radio, radio_out_->begin());
      radio_count_ = 0;
    }
    if (radio > 0) on_radio_packets(radio_out_->data(), radio);
    noted(hand_over(o.rhr, [this](auto& r, double) { on_rhr_telemetry(r); }));
    hand_over(o.rhu, [this](auto& r, double t) {
      log_rhu_telemetry(t, st::kRhuTelemetry, r);
      on_rhu_telemetry(r, t);
      note_rhu_telemetry_event(r);
    });
    if (o.log_block3.fresh) {
      o.log_block3.fresh = false;
      // A first block that did not come is passed as null, and the set is still logged.
      on_rovik_log(o.log_block1.fresh ? &o.log_block1.record : nullptr, o.log_blocks2.data(),
                   o.log_block2_count, o.log_block3.record);
      o.log_block1.fresh = false;
      o.log_block2_count = 0;
    }
    hand_over(o.nia_debug, [this](auto& r, double) { on_fusion_nia_debug(r); });
    hand_over(o.ia_debug, [this](auto& r, double) { on_fusion_ia_debug(r); });
    if (o.fusion_hf_count > 0) {
      on_fusion_hf(o.fusion_hf.data(), o.fusion_hf_count);
      o.fusion_hf_count = 0;
    }
    on_idle();
    // The own fixes the radio relay left wait for the map until the pass ends.
    own_fix_distributor distributor;
    fix_rates().own_fix_flush(distributor);
  }
  gap_fill_step();
}

// The frame counters of a USB unit's stream roll while its relay has nothing waiting.
void tstream_process_class::gap_fill_step() {
  // Only processors of the base kind take part; the main processor is told apart by its type.
  if (dynamic_cast<tstream_process_main*>(this)) return;
  {
    std::lock_guard<std::mutex> g(radio_lock_);
    // Packets that came in after this pass emptied the list hold the step back until a later drain
    // has handed them on.
    if (radio_count_ > 0) return;
  }
  stream_gap_fill().tick(this, live_now());
}

// ---- The base operations -----------------------------------------------------------

void tstream_process_class::set_imu_lock(double time, uint8_t address, int16_t value,
                                         const std::array<uint8_t, 3>& status) {
  // Compared before the new mode and time are stored. A set time of 0 means that no status has
  // come yet, so the first one does not count as a change of mode.
  imu_lock_.mics_mode_changed = imu_lock_.set_time != 0 && imu_lock_.mics_mode != status[0];
  imu_lock_.address = address;
  imu_lock_.mics_mode = status[0];
  imu_lock_.next_states = {status[1], status[2]};
  imu_lock_.value = value;
  imu_lock_.set_time = time;
}

bool tstream_process_class::device_streamed_within_5s() const { return device_streamed_within_5s(live_now()); }

// False until set_imu_lock() has run once. The limit is inclusive, so a status exactly 5 s old
// still counts.
bool tstream_process_class::device_streamed_within_5s(double now) const {
  return imu_lock_.set_time != 0 && now - imu_lock_.set_time <= 5 * kSecond;
}

namespace {

// A receiver belongs to the USB unit whose record its main_unit points to. They are matched by
// that pointer, not by address, which the operator can change.
trobot_vodudoduz_parameters_ext_rhr* rhr_of(trobots_list& list, const trobot_vodudoduz_parameters_ext_usb& usb) {
  for (const auto& u : list.units())
    if (auto* rhr = dynamic_cast<trobot_vodudoduz_parameters_ext_rhr*>(u.get()); rhr && rhr->main_unit == &usb)
      return rhr;
  return nullptr;
}

// A radio receiver seen in its USB unit's stream for the first time becomes a record of
// its own; the main port's capture starts when it was off, so that its stream is read.
trobot_vodudoduz_parameters_ext_rhr* make_rhr(trobots_list& list, trobot_vodudoduz_parameters_ext_usb& usb) {
  tport_units* units = port_units();
  if (!units) return nullptr;
  trobot_vodudoduz_parameters_ext_rhr& rhr = units->create_rhu_unit(usb);
  list.layout_device_buttons(0, true);
  // The unit was only heard in the stream, so a version answer is put together here and applied
  // the way a real one would be. That gives the new record its type and hardware codes.
  trobot_vodudoduz_parameters::version_answer identity;
  identity.fw_build = 0;
  identity.type_code = 48;
  identity.hw_code = 1;
  identity.hw_variant = 16;
  // Hearing a unit does not admit it: the use box stays the operator's.
  rhr.apply_version_answer(identity, false, false, true);
  live_capture_controls& capture = *live_links().capture;
  // When the capture is already running, nothing is started and no message is shown.
  if (!capture.capture_on()) {
    capture.start_capture();
    capture.mark_started_automatically();
    live_links().messages->post_message(
        message_list::right, 0,
        device_button_caption(rhr) + " detected on USB - Stream Capture started automatically", 15,
        kColourBlue);
  }
  return &rhr;
}

}  // namespace

void tstream_process_class::on_rhr_telemetry(const rhr_telemetry& r) {
  auto* usb = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(owner_);
  trobots_list* list = robots_list();
  // The receiver is looked up through its USB unit, so a processor without such an owner drops the
  // record.
  if (!usb || !list) return;
  trobot_vodudoduz_parameters_ext_rhr* rhr = rhr_of(*list, *usb);
  // Made once: later packets find the record through rhr_of(). If it cannot be made because the
  // port units are not there, the packet is dropped and the next one tries again.
  if (!rhr) rhr = make_rhr(*list, *usb);
  if (!rhr) return;
  const double now = live_now();
  tvodudoduz_parameter_int* address_row = rhr->rows.device_address;
  // While the operator edits the address, the stream's address must not overwrite it.
  if (address_row && address_row->modified) rhr_hold_off_ = now + 3 * kSecond;
  const uint8_t packet_address = r.pl_12;
  const int32_t rhr_address = rhr->request_address();
  const std::array<uint8_t, 12>& id = rhr->cpu_id;
  // An identifier of all zeros means it is not known yet, and then no packet is taken for another
  // unit's.
  const bool id_known = std::any_of(id.begin(), id.end(), [](uint8_t b) { return b != 0; });
  // The packet names its unit by the short CPU id (bytes 0, 2 and 4 of the identifier).
  const bool other_unit = id_known && (r.pl_13[0] != id[0] || r.pl_13[1] != id[2] || r.pl_13[2] != id[4]);
  // If this receiver has address 5, a foreign packet with address 5 gives the duplicated-address
  // text and one with address 7 the same-channel text. The message uses the address as its slot,
  // so a repeat lands in the same place. Returning here keeps the foreign unit's time, voltage and
  // address out of this record.
  if (now > rhr_hold_off_ && other_unit && rhr_address < 255) {
    const std::string name = device_button_caption(*rhr);
    const std::string text =
        packet_address == rhr_address
            ? "Duplicated address and radio channel of " + name + ". Change address and radio channel for " + name
            : name + " and RHR" + int_to_str_pad2(packet_address) + " on the same radio channel. Change radio channel for " +
                  name;
    live_links().messages->post_message(message_list::left, rhr_address, text, 30, kColourRed);
    return;
  }
  // The packet counts in milliseconds and the record keeps whole seconds, the rest cut off: 90500
  // becomes 90.
  const int64_t time_ms = int64_t(r.pl_0);
  rhr->device_time = uint32_t(time_ms / 1000);
  rhr->device_time_known = true;
  if (rhr->rows.supply_voltage) rhr->rows.supply_voltage->set_value(r.pl_10 / 1000.0);
  // Set only when it differs, so the check for duplicate addresses runs on a change and not with
  // each packet. The hold-off keeps an address just typed in from being undone.
  if (address_row && int32_t(address_row->value()) != packet_address && now > rhr_hold_off_) {
    address_row->set_value(packet_address);
    if (tport_units* units = port_units()) units->check_duplicated_addresses();
  }
  rhr->sub_index = packet_address;
}

void tstream_process_class::on_robot_telemetry(const kubrel_tele& r) {
  live_robot_window& window = *live_links().robot_window;
  // The record is decoded only while somebody can see it; otherwise it is dropped, as nothing here
  // logs it.
  if (!window.robot_window_visible()) return;
  using tessaro::load_le;
  // The fields are little-endian at fixed byte offsets, some of them odd, so they are put together
  // from bytes and not read through a pointer. A path of 1234 becomes 12.34 and a speed of -500
  // becomes -0.5.
  const uint8_t* b = r.data;
  robot_telemetry_sample s;
  s.robot_address = window.controlled_robot();
  s.left_path_m = float(load_le<uint16_t>(b + 12)) / 100;
  s.right_path_m = float(load_le<uint16_t>(b + 14)) / 100;
  s.left_speed = float(load_le<int16_t>(b + 8)) / 1000;
  s.right_speed = float(load_le<int16_t>(b + 10)) / 1000;
  // The cast gives the byte its sign: 0xF6 reads as -10, not 246.
  s.left_motor_power = int8_t(b[6]);
  s.right_motor_power = int8_t(b[7]);
  s.wanted_speed = float(load_le<int16_t>(b + 27)) / 100;
  s.flags = b[20];
  s.deviation_yaw = float(load_le<int16_t>(b + 32)) / 100;
  window.robot_telemetry(s);
}

void tstream_process_class::on_rhu_telemetry(const rhu_telemetry& r, double) {
  // The owner's RHU, or the unit on the main port when it is one (type 48, hardware
  // family 0x20 or 0x30).
  if (!owner_) {
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
    // The upper half of the low byte is the family, so hardware code 0x21 counts as 0x20. Without
    // a device the family is 0 and the test below ends the call.
    const int family = d0 ? (d0->hardware_code & 0xF0) : 0;
    if (!d0 || d0->type_code != 48 || (family != 0x20 && family != 0x30)) return;
  }
  reset_tracking().on_usb_uptime(double(r.work_time_s));
  stream_status().take_rhu_telemetry(r);
}

void tstream_process_class::note_rhu_telemetry_event(const rhu_telemetry& r) {
  if (!gparams().events_log_rhu_telemetry) return;
  const trobot_vodudoduz_parameters* device = owner_;
  // Without an owner the event takes the name of the unit on the main port, here without the type
  // test that on_rhu_telemetry() makes.
  if (!device) {
    trobots_list* list = robots_list();
    device = list ? list->device0() : nullptr;
  }
  if (!device) return;
  events_logger().log_telemetry_event(0, int32_t(r.rssi_register), r.supply_mv / 1000.0, r.work_time_s, false,
                                      display_name_of(*device));
}

void tstream_process_class::on_rovik_log(const rovik_log1* block1, const rovik_log2* blocks2,
                                         int32_t count, const rovik_log3& block3) {
  // All parts of a set get the same time, so they can be matched in the log. It is the Unix time
  // in milliseconds at byte 62 of the first block, copied out because that offset is not aligned
  // for 64 bits; without a first block it is the present time.
  double t = live_now();
  if (block1) {
    int64_t ms = 0;
    std::memcpy(&ms, block1->data + 62, sizeof ms);
    t = unix_ms_to_datetime(ms);
  }
  // The part number tells the block's place in the set: 1 for the first, 2 for each middle one, 3
  // for the closing one.
  auto part = [&](int32_t n, const stream_length_prefixed& b) {
    log_record r = make_log_record(kLineRovikLog, n, t, b);
    live_links().log->insert(std::move(r));
  };
  if (block1) part(1, *block1);
  for (int i = 0; i < count; ++i) part(2, blocks2[i]);
  part(3, block3);
}

namespace {
template <class Record>
void log_debug_record(int32_t line, const Record& r) {
  // Dated by the record's own stamp. These records can wait for a drain that other data brings
  // about, so the time of handling would be too late.
  const double t = unix_ms_to_datetime(int64_t(r.timestamp_ms));
  live_links().log->insert(make_log_record(line, line, t, r));
}
}  // namespace

void tstream_process_class::on_fusion_nia_debug(const nt_imu_fusion_nia_debug& r) {
  log_debug_record(kLineFusionNiaDebug, r);
}

void tstream_process_class::on_fusion_ia_debug(const nt_imu_fusion_ia_debug& r) {
  log_debug_record(kLineFusionIaDebug, r);
}

void tstream_process_class::on_fusion_hf(const nt_imu_fusion_hf* records, int32_t count) {
  for (int i = 0; i < count; ++i) log_debug_record(kLineFusionHf, records[i]);
}

// Here the record is only logged. The main processor's override calls this first and then moves
// the map; telemetry and quality are split in the same way.
void tstream_process_class::on_beacons(const beacons_coordinates& r, double arrival) {
  log_beacon_positions(arrival, 18, r);
}

bool tstream_process_class::on_raw_imu(const raw_imu_entry* batch, int32_t count) {
  live_imu_log& imu_log = *live_links().imu_log;
  for (int i = 0; i < count; ++i) {
    const raw_imu& r = batch[i].record;
    log_raw_imu(batch[i].time, out_->raw_imu_code, r);
    // Kinds below 20 and 254 are the rows of an on-device recorder's drain; kind 24 a
    // radio level of a peer (peer address and dBm in place of two accelerometer values).
    const uint8_t kind = r.aux_byte;
    if ((r.unavailable & 0x80) && (kind < 20 || kind == 254)) recorder().note_drained_row(r.address, kind);
    if (kind == 24)
      radio_levels().store(r.address, r.accel[1], r.accel[2]);
    else  // a radio level is no motion: it would put its dBm into the recording
      hand_raw_imu_sample(r, count, 0);
    // Done for every record, radio levels included, since each shows that the unit is being heard.
    if (trobot_vodudoduz_parameters* d = device_of(r.address)) d->mark_stream_seen();
  }
  // Told once after the last record, so the work per batch is not repeated per sample.
  imu_log.imu_batch_done(count);
  return true;
}

bool tstream_process_class::on_imu_fusion(const fusion_entry* batch, int32_t count) {
  for (int i = 0; i < count; ++i) {
    const fusion_entry& e = batch[i];
    // Restored entries are logged with their mark but kept out of the two steps below, which tell
    // what was really received.
    log_imu_fusion(e.time, e.code, e.record, e.restored, e.arrival_ms, e.stamp, e.guard);
    if (!e.restored) recorder().note_imu_period(e.record.address, e.record.fix_monitor & 0x0F);
    if (e.code == st::kProcessedImuRealtime && !e.restored) last_fusion_rovik_address() = e.record.address;
  }
  // A unit on a port of its own (an RHU) brings fused records the main processor draws,
  // unless an oscilloscope holds them back.
  tstream_process_main* main = main_stream_processor();
  // The main processor is excluded here because its own override draws after calling this
  // function; without that test its batches would be drawn twice.
  if (count > 0 && main && main != this && gparams().rhu_fusion_to_map &&
      !live_links().oscilloscope_hold->oscill_hold_active())
    main->draw_fusion_batch(batch, count);
  return true;
}

void tstream_process_class::on_telemetry(const telemetry& r, double arrival) {
  log_telemetry(arrival, 6, r);
}

void tstream_process_class::on_quality(const quality& r, double arrival) {
  // Position records get their quality from here, so it is kept by address together with its time,
  // which lets a later position judge how old it is.
  address_entry& e = addresses_[r.address];
  // The top bit is masked off: 0xE4 gives 100.
  e.quality = r.quality_percent & 0x7F;
  e.quality_time = live_now();
  log_quality(arrival, 7, r);
}

// Does nothing while the port is held by something else. The deadline is moved before reading
// starts, so the stream has 5 s to bring data before the idle check may pause it again.
void tstream_process_class::resume() {
  if (live_links().port_holds->port_held(port_)) return;
  deadline_ = live_now() + 5 * kSecond;
  serial_stream_read_start_name(port_.c_str());
  wanted_ = true;
  stream_processors().stream_started();
}

// Once no processor wants its stream any longer, drain_active() turns the polling off.
void tstream_process_class::pause() {
  wanted_ = false;
  serial_stream_read_pause_name(port_.c_str());
}

// ---- The main processor ------------------------------------------------------------

void tstream_process_main::on_sniffer(const radio_sniffer& r) {
  ++sniffer_records;
  live_links().sniffer->sniffer_packet(r);
}

void tstream_process_main::on_tr_timings(const timings_v2_ia_nia& r) { live_links().tr_timings->beacon_timing(r); }

namespace {
const char* mics_mode_text(int32_t mode) {
  switch (mode) {
    case 0: return "no position";
    case 1: return "small spot: 2 positions average";
    case 2: return "average position by 2 mics";
    case 3: return "position by single measured mic";
    case 4: return "position by one selected mic";
    case 5: return "position by distances from two mics";
    case 6: return "position by maximum quality";
    default: return "unknown state";
  }
}
}  // namespace

// The change flag alone is not enough: if the mode goes from 2 to 3 and back to 2 between two
// passes, the flag is raised though the mode last shown still holds, and no message is due.
void tstream_process_main::on_mics_mode() {
  const int32_t mode = imu_lock().mics_mode;
  if (mode == last_mics_mode_) return;
  last_mics_mode_ = mode;
  live_links().messages->post_message(message_list::info, kMicsModeSlot,
                                      std::string("2 Mics:") + mics_mode_text(mode), 5, kColourBlue);
  live_links().map->mark_repaint();
}

// The capture button and the 3D view follow the main port's stream; the 3D window comes
// back on resume only when it was open at the pause.
void tstream_process_main::resume() {
  tstream_process_class::resume();
  live_capture_controls& c = *live_links().capture;
  c.set_capture_button(true);
  c.enable_imu_3d_item();
  if (imu_3d_visible_at_pause_) c.show_imu_3d_window(true);
}

void tstream_process_main::pause() {
  tstream_process_class::pause();
  live_capture_controls& c = *live_links().capture;
  c.set_capture_button(false);
  c.uncheck_imu_3d_item();
  // Read before the window is hidden on the next line; afterwards the answer would always be that
  // it was closed, and resume() would not bring it back.
  imu_3d_visible_at_pause_ = c.imu_3d_window_shown();
  c.show_imu_3d_window(false);
}

void tstream_process_main::on_oscill_1chan(const oscill_1chan& r) { live_links().oscilloscope->oscilloscope_frame(r); }

void tstream_process_main::on_oscill_2chan(const oscill_2chan& r) { live_links().oscilloscope->listener_frames(r); }

void tstream_process_main::on_rovik_position(const rovik_coordinates& r, double time, uint16_t code) {
  live_links().imu_log->add_position_fix(r);
  live_map& map = *live_links().map;
  // Without a map view the position is still logged at the end, but neither the device nor the
  // stored entry is touched.
  if (map.view_exists()) {
    trobot_vodudoduz_parameters* device = device_of(r.address);
    if (!device) return;  // an address without a device is not even logged
    // A unit that is heard but not awake is declared from the stream, so it need not be found in
    // some other way first.
    if (!device->is_awake()) robots_list()->declare_from_stream(r.address, true);
    device->angle_lock.note_position((r.flags & 1) == 0);
    const bool usable = modem_position_usable(r.address);
    // Bit 0x1000 tells whether the heading is valid, and the low 12 bits hold it in tenths. A word
    // of 0x1384 is valid with 0x384, which is 900, so 90.0.
    const bool heading_valid = (r.yaw_and_flags & 0x1000) != 0;
    if (usable) map.set_heading(r.address, heading_valid, double(r.yaw_and_flags & 0x0FFF) / 10.0);
    // The position is kept by address, because on_quality() may be the one to draw it.
    address_entry& e = addresses_[r.address];
    e.x = r.x_mm / 1000.0;
    e.y = r.y_mm / 1000.0;
    e.z = r.z_mm / 1000.0;
    const bool invalid = (r.flags & 1) != 0;
    const int32_t quality = rovik_position_quality(invalid, e.quality, e.quality_time);
    e.style = 8 + ((r.flags & 0x80) ? 4 : 0);
    // Stays raised until the position is drawn, either further down or by on_quality() when the
    // matching record arrives.
    e.pending = true;
    // 0 stands for no device time. It is used when the setting asks for another clock and when the
    // record carries no stamp.
    e.stamp = gparams().us_curves_clock == "device" && r.timestamp_ms != 0 ? int64_t(r.timestamp_ms) : 0;
    e.invalid = invalid;
    if (rovik_position_shown_at_once(usable, e.quality_time, live_now())) {
      map_position_update u;
      u.x = e.x, u.y = e.y, u.z = e.z;
      u.style = e.style;
      u.quality = quality;
      // The low part tells the source and 0x100 marks an invalid position: with bit 0x8000 set and
      // an invalid fix the kind is 0x110, for a plain valid one it is 1.
      u.kind = ((r.yaw_and_flags & 0x8000) ? 0x10 : 0x01) | (invalid ? 0x100 : 0);
      u.invalid = invalid;
      u.stamp = e.stamp;
      map.update_device_position(r.address, u);
      // Drawn already, so the quality record that follows must not draw it a second time.
      e.pending = false;
    }
    map.mark_repaint();
  }
  log_rovik_position(time, code, r);
}

void tstream_process_main::on_telemetry(const telemetry& r, double arrival) {
  tstream_process_class::on_telemetry(r, arrival);
  const global_params& g = gparams();
  if (g.telemetry_log_all)
    events_logger().log_telemetry_event(r.address, r.rssi_dbm, r.supply_mv / 1000.0, 0, false, "");
  if (g.rssi_low_event_s > 0) {
    rssi_low_detector& d = rssi_low();
    // Configured before each sample, so a changed setting works from the next record on. The
    // detector takes its time in seconds, hence the day value times 86400.
    d.configure(g.rssi_low_dbm, g.rssi_low_event_s, g.rssi_low_width_db, g.rssi_low_dwell_s);
    const int32_t event = d.sample(r.address, r.rssi_dbm, live_now() * 86400.0);
    if (event != kRssiNothing) {
      const std::string text = d.event_text(r.address, event);
      live_links().journal->journal(text);
      log_event("rssi", text);
    }
  }
  live_links().readouts->set_item_telemetry(r.address, r.supply_mv, r.rssi_dbm);
  // The unit on the main port reports its own supply and signal when it is no modem; its
  // rate word sets the system rate shown in the main window.
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) return;
  // A word of 0 is skipped because it is the divisor: 5000 gives a rate of 20. This comes before
  // the modem test, so the rate is shown for a modem too.
  if (r.value_4 != 0) live_links().readouts->set_system_rate(100000.0 / r.value_4);
  if (device_type_is_modem(d0->type_code)) return;
  if (d0->rows.supply_voltage) d0->rows.supply_voltage->set_value(r.supply_mv / 1000.0);
  if (d0->rows.rssi) d0->rows.rssi->set_value(r.rssi_dbm);
}

void tstream_process_main::on_quality(const quality& r, double arrival) {
  // Has to run first, as it stores the new quality in the entry that is read below.
  tstream_process_class::on_quality(r, arrival);
  address_entry& e = addresses_[r.address];
  if (!e.pending) return;
  // Lowered before the map is tested, so a position that cannot be drawn now is not drawn later
  // with a quality that belongs to another one.
  e.pending = false;
  live_map& map = *live_links().map;
  if (!map.view_exists() || !modem_position_usable(r.address)) return;
  map_position_update u;
  u.x = e.x, u.y = e.y, u.z = e.z;
  u.style = e.style;
  u.quality = e.invalid ? 0 : e.quality;
  u.kind = e.invalid ? 0x101 : 1;
  u.invalid = e.invalid;
  u.stamp = e.stamp;
  map.update_device_position(r.address, u);
}

void tstream_process_main::on_beacons(const beacons_coordinates& r, double arrival) {
  tstream_process_class::on_beacons(r, arrival);
  live_map& map = *live_links().map;
  // The count comes with the packet, so it is capped before it is used to index the list.
  const int count = std::min<int>(r.count, 16);
  for (int i = 0; i < count; ++i) {
    const stream_beacon_position& b = r.beacons[i];
    trobot_vodudoduz_parameters* device = device_of(b.address);
    if (!device) break;
    if (!device->is_awake()) robots_list()->declare_from_stream(b.address, false);
    map_position_update u;
    u.x = b.x_mm / 1000.0, u.y = b.y_mm / 1000.0, u.z = b.z_mm / 1000.0;
    u.style = 0;
    u.quality = 100;
    u.kind = 1;
    map.update_device_position(b.address, u);
  }
  map.mark_repaint();
}

bool tstream_process_main::on_imu_fusion(const fusion_entry* batch, int32_t count) {
  const bool result = tstream_process_class::on_imu_fusion(batch, count);
  draw_fusion_batch(batch, count);
  return result;
}

void tstream_process_main::draw_fusion_batch(const fusion_entry* batch, int32_t count) {
  // A batch that arrives while a step is still running is not drawn, which keeps steps from
  // nesting. The guard is a plain flag, so it only works with all calls on one thread.
  if (count <= 0 || map_step_guard_) return;
  map_step_guard_ = true;
  imu_fusion_map_step(batch, count);
  map_step_guard_ = false;
}

// The top bit picks one of two codings whose results do not overlap, 1 to 16 without it and 1000
// to 2023 with it. 0x1800 has 3 in bits 11 to 14 and gives 4. 0x8230 has 3 in bits 4 to 8 and 1 in
// bits 9 to 13, so 3 * 32 + 1000 + 1 = 1097.
int32_t fusion_mode_number(uint16_t w) {
  if (w & 0x8000) return int32_t((w >> 4) & 31) * 32 + 1000 + int32_t((w >> 9) & 31);
  return int32_t((w >> 11) & 15) + 1;
}

fusion_attitude fusion_attitude_of(const processed_imu& r) {
  fusion_attitude a;
  a.reverse = (r.fusion_flags & 0x10) != 0;
  // The cast gives the tenths their sign, and 90 degrees are added: -450 becomes 45. The sum is
  // not brought back into one turn.
  a.heading = int16_t(r.heading_tenths_deg) / 10.0 + 90.0;
  // Only the two horizontal components count. 120 and 160 mm/s give 0.2 m/s. A record with flag
  // bit 0 set is not moving whatever its speed.
  const double vx = r.velocity_mm_s[0] * 0.001, vy = r.velocity_mm_s[1] * 0.001;
  // Compared as the setting is kept (single precision): 0.2 m/s reaches a setting of 0.2.
  a.moving = !(r.fusion_flags & 1) && float(std::sqrt(vx * vx + vy * vy)) >= gparams().nose_after_motion_mps;
  return a;
}

void tstream_process_main::imu_fusion_map_step(const fusion_entry* batch, int32_t count) {
  live_map& map = *live_links().map;
  if (!map.view_exists()) return;
  fusion_map_counters& c = fusion_counters();
  // Read once, so all entries of a batch are measured against the same moment.
  const int64_t tick = live_tick_ms();
  for (int i = 0; i < count; ++i) {
    const fusion_entry& e = batch[i];
    const processed_imu& r = e.record;
    int address = r.address;
    // Address 0 stands for the unit on the main port and is replaced by that unit's radio address,
    // so that its device record is found.
    if (address == 0) {
      trobots_list* list = robots_list();
      trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
      address = d0 ? d0->radio_address : 0;
    }
    trobot_vodudoduz_parameters* device = device_of(address);
    if (!device) {
      ++c.no_device;
      continue;
    }
    if (!device->is_awake()) robots_list()->declare_from_stream(address, true);
    // Keeps the index of the per-address counters between 0 and 255.
    const size_t a = size_t(address & 255);
    // Bit 0 marks a record without a valid position. Its point is not drawn, but a live entry of
    // origin 1 still turns the attitude readout.
    if (r.fusion_flags & 1) {
      ++c.invalid;
      if (!e.restored && e.origin == 1) {
        live_links().readouts->set_item_attitude(address, fusion_attitude_of(r));
        map.mark_repaint();
      }
      continue;
    }
    const double x = r.x_mm / 1000.0, y = r.y_mm / 1000.0, z = r.z_mm / 1000.0;
    if (e.restored) {
      // Restored points only fill in a track that is live: 3 live points, the last at
      // most 2 s ago.
      if (c.live_points[a] >= 3 && tick - c.last_live_tick[a] <= 2000) {
        ++c.restored;
        map.add_restored_point(address, x, y, z, int64_t(r.timestamp_ms));
        map.mark_repaint();
      }
      continue;
    }
    ++c.live;
    // Capped so that it cannot overflow in a long run; the test above asks only for 3. It is not
    // lowered after a break, so it is the 2 s limit that stops restored points from filling in.
    c.live_points[a] = std::min(c.live_points[a] + 1, 1000000);
    c.last_live_tick[a] = tick;
    live_readouts& readouts = *live_links().readouts;
    // The mode word travels in the third acceleration field. The cast keeps its bit pattern, so
    // the top bit can be tested without a sign getting in the way.
    readouts.set_item_fusion_mode(address, fusion_mode_number(uint16_t(r.accel_mm_s2[2])), e.spare);
    map_position_update u;
    u.x = x, u.y = y, u.z = z;
    u.quality = 100;
    u.kind = 2;
    // The unit's own stamp is used only for realtime records and when the setting asks for it;
    // otherwise the update keeps its default.
    if (gparams().map_dot_clock == "device" && r.realtime_stamp) u.stamp = int64_t(r.timestamp_ms);
    map.update_device_position(address, u);
    if (e.origin == 1) readouts.set_item_attitude(address, fusion_attitude_of(r));
    map.mark_repaint();
  }
}

// Once the deadline has passed, the stream is paused unless the robot port is open. The deadline
// moves 8.3 s on in either case, so with the port open the check comes back at that interval and
// not on each pass.
void tstream_process_main::on_idle() {
  note_first_sample_after_clock_write();
  if (live_now() <= stream_deadline()) return;
  if (!robot_port_opened()) pause();
  extend_deadline(8.3);
}

// The first modem-minus-PC difference after the PC clock was written to the modem: the
// reader thread's sample leaves it with the estimator, the GUI thread writes it out.
void tstream_process_main::note_first_sample_after_clock_write() {
  int64_t write_time = 0, step_pc = 0;
  double difference = 0;
  if (!clock_drift().first_sample(write_time, step_pc, difference) || !gparams().time_sync_event_log) return;
  // snprintf() cuts a longer text to 95 characters plus the closing zero. The last number is the
  // delay in milliseconds: written at 1000 and sampled at 1250 it reads 250.
  char detail[96];
  std::snprintf(detail, sizeof detail, "sent %s first raw %.0f after %lld",
                time_ms_text(unix_ms_to_datetime(write_time)).c_str(), difference,
                static_cast<long long>(step_pc - write_time));
  log_event("TIMESYNC", detail);
}

// ---- The list ----------------------------------------------------------------------

void tstream_processors::add(tstream_process_class* p) {
  // Null and a processor already listed are ignored; listed twice, it would be drained twice in a
  // pass. The list only points to processors and does not own them.
  if (p && std::find(items_.begin(), items_.end(), p) == items_.end()) items_.push_back(p);
}

void tstream_processors::remove(tstream_process_class* p) {
  const auto it = std::find(items_.begin(), items_.end(), p);
  if (it == items_.end()) return;
  items_.erase(it);
  // The gap fill is given the processor in its steps, so it has to forget the pointer before the
  // processor is destroyed.
  stream_gap_fill().drop_processor(p);
}

void tstream_processors::drain_active() {
  // By index: a drain may change the device list's port units, and with them this list.
  for (size_t i = 0; i < items_.size(); ++i) {
    tstream_process_class* p = items_[i];
    // Only ports that are being read are drained. What a paused port left behind stays in its
    // buffers until reading starts again.
    if (is_serial_stream_active_name(p->port_name().c_str())) p->drain();
  }
  // Tested after the drains, because a drain may pause its own processor through on_idle().
  if (polling_ && std::none_of(items_.begin(), items_.end(), [](auto* p) { return p->stream_wanted(); }))
    polling_->set_polling(false);
}

tstream_processors& stream_processors() {
  static tstream_processors list;
  return list;
}

namespace {
// The entry owns its processor but not the unit. The processor keeps a pointer to the unit too, so
// the entry has to be dropped before the unit is destroyed.
struct port_unit_entry {
  const trobot_vodudoduz_parameters* unit;
  std::unique_ptr<tstream_process_class> processor;
};
// The entries may move when the vector grows, but the processors are allocated on their own and
// stay in place, so the pointers held by the drain list remain good.
std::vector<port_unit_entry>& port_unit_entries() {
  static std::vector<port_unit_entry> entries;
  return entries;
}
}  // namespace

tstream_process_class* port_unit_processor(const trobot_vodudoduz_parameters* unit) {
  for (const port_unit_entry& e : port_unit_entries())
    if (e.unit == unit) return e.processor.get();
  return nullptr;
}

// Ignores null and a unit that already has a processor. The new one is listed at once but receives
// nothing until start_port_unit_streams() registers its callbacks and starts the reading.
void add_port_unit_processor(trobot_vodudoduz_parameters* unit) {
  if (!unit || port_unit_processor(unit)) return;
  port_unit_entries().push_back({unit, std::make_unique<tstream_process_class>(unit)});
  stream_processors().add(port_unit_entries().back().processor.get());
}

void drop_port_unit_processor(const trobot_vodudoduz_parameters* unit) {
  auto& entries = port_unit_entries();
  const auto it = std::find_if(entries.begin(), entries.end(), [unit](const port_unit_entry& e) { return e.unit == unit; });
  if (it == entries.end()) return;
  tstream_process_class* p = it->processor.get();
  // The order matters: reading stops first, then the list lets go so that no drain can reach the
  // processor, then the reader is waited for, and only then does the erase destroy it.
  p->pause();
  stream_processors().remove(p);
  p->unregister_stream_callbacks();
  entries.erase(it);
}

void start_port_unit_streams() {
  for (const port_unit_entry& e : port_unit_entries()) {
    // Registered before reading starts, so the first packets already find their callbacks.
    e.processor->register_stream_callbacks();
    e.processor->resume();
  }
}

namespace {
// Gives out the pointer itself by reference, so that the getter and the setter share one variable.
// It does not own the processor.
tstream_process_main*& main_processor_slot() {
  static tstream_process_main* p = nullptr;
  return p;
}
}  // namespace

// Null until one has been set, so callers test it.
tstream_process_main* main_stream_processor() { return main_processor_slot(); }
void set_main_stream_processor(tstream_process_main* p) { main_processor_slot() = p; }

bool main_stream_reading() {
  tstream_process_main* p = main_stream_processor();
  return p && is_serial_stream_active_name(p->port_name().c_str()) != 0;
}

// Given out by reference because on_imu_fusion() writes it. It stays 0 until the first realtime
// fused record that was not restored.
int32_t& last_fusion_rovik_address() {
  static int32_t address = 0;
  return address;
}

fusion_map_counters& fusion_counters() {
  static fusion_map_counters c;
  return c;
}

// 0 until the first drain that brings positions, which then writes the time through this
// reference.
double& last_rovik_packet_time() {
  static double t = 0;
  return t;
}

}  // namespace vz
