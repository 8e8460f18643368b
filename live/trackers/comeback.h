// The re-read of devices that the modem's stream reports found again. Reading a device
// costs radio time that a live mobile-beacon stream also needs, so while a stream on a USB
// unit's port is live the re-reads wait, oldest first; they run one at a time and each is
// followed until it is answered, overdue or its device is gone. Mode 0 keeps the older
// behaviour (re-read at once, done by the caller). Times are whole milliseconds of the
// local date-time. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

// How a re-read is started and followed; the device list gives the real ones.
class comeback_device_reads {
 public:
  virtual ~comeback_device_reads() = default;
  // Marks the device's radio register blocks for reading again.
  virtual void start(int32_t address, int64_t now_ms) = 0;
  // 0 still running, 1 done, 2 overdue, anything else the device is gone.
  virtual int32_t check(int32_t address) = 0;
};

class comeback_device_reads_stand_in : public comeback_device_reads, public stand_in {
 public:
  comeback_device_reads_stand_in() : stand_in("live data -> device list (COMEBACK re-reads)") {}
  void start(int32_t, int64_t) override {}
  int32_t check(int32_t) override { return 3; }  // no device list: gone
};

// The device list's re-reads; the wiring plugs them.
comeback_device_reads*& comeback_reads();

class live_journal;

// The local date-time in whole milliseconds.
int64_t datetime_now_ms();

class comeback_scheduler {
 public:
  void configure(int32_t mode, int32_t quiet_s);
  void note_stream_frame(int64_t now_ms);
  bool stream_live(int64_t now_ms) const;
  int32_t seconds_since_frame(int64_t now_ms) const;
  // reads and journal may be none.
  bool on_found_again(int32_t address, int64_t now_ms, comeback_device_reads* reads, live_journal* journal);
  void tick(int64_t now_ms, comeback_device_reads* reads, live_journal* journal);
  void explicit_read(int32_t address, live_journal* journal);
  std::string state_text(int64_t now_ms) const;
  void reset() { *this = comeback_scheduler{}; }

  int32_t in_flight() const { return in_flight_; }
  const std::vector<int32_t>& deferred() const { return deferred_; }
  int32_t deferred_count = 0, armed_at_once = 0, done = 0, gave_up = 0;

 private:
  void start(int32_t address, int64_t now_ms, comeback_device_reads* reads);

  int32_t mode_ = 1;
  int32_t quiet_s_ = 5;
  int64_t last_frame_ = 0;
  bool frame_seen_ = false;
  int32_t in_flight_ = -1;
  int64_t in_flight_start_ = 0;
  std::vector<int32_t> deferred_;
};

comeback_scheduler& comeback();

}  // namespace vz
