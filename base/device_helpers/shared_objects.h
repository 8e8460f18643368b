// Small objects that carry state between the device exchange, the map and the windows:
// the modem state, the pending-request monitor, the file-transfer jobs and the
// write/read synchronisation state of a model kept on the modem. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

// A clock of day-based date-times, injectable for tests.
using days_clock = std::function<double()>;

// What the modem state asks of the map data.
class modem_submaps {
 public:
  virtual int submap_count() = 0;

 protected:
  ~modem_submaps() = default;
};

// What it asks of the device list: a misc command to device 0; true when queued.
class modem_commands {
 public:
  virtual bool send_misc_command(uint8_t code, const std::vector<uint8_t>& payload) = 0;

 protected:
  ~modem_commands() = default;
};

class modem_submaps_stand_in : public modem_submaps, public stand_in {
 public:
  modem_submaps_stand_in() : stand_in("modem state -> map data") {}
  int submap_count() override { return 0; }
};

class modem_commands_stand_in : public modem_commands, public stand_in {
 public:
  modem_commands_stand_in() : stand_in("modem state -> device list") {}
  bool send_misc_command(uint8_t, const std::vector<uint8_t>&) override { return false; }
};

// The program's view of the modem: the submap mode flag mirrors bit 2 of the flags word
// of device 0's router parameters.
class tmodem {
 public:

  bool submap_mode = false;

  // Set when the modem's router parameters read is answered (bit 2 of the flags word).
  void set_from_router_flags(uint32_t flags) { submap_mode = flags & 4; }
  // The flags word with bit 2 set from the flag, for the router parameters write.
  uint32_t router_flags_with_mode(uint32_t flags) const { return submap_mode ? flags | 4 : flags & ~4u; }

  // The mode counts only while the system has more than one submap.
  bool submap_mode_on() const;
  // Device 0's version answer passes its hardware variant byte: bit 0 set with bit 1
  // clear asks the modem to switch (misc command 21 with the payload byte 1).
  void apply_variant_flags(uint8_t variant) const;

  // Their stand-ins until the wiring plugs the map data and the device list.
  modem_submaps* submaps = &shared_stand_in<modem_submaps_stand_in>();
  modem_commands* commands = &shared_stand_in<modem_commands_stand_in>();
};

// Holds one request that waits for a device's report (a robot's waypoint upload).
class trequest_mon {
 public:
  using callback = std::function<void(void* user_data)>;

  explicit trequest_mon(days_clock now = {});

  // Makes (address, id) pending with a deadline timeout_seconds from now.
  void start(uint8_t address, int32_t id, double timeout_seconds);
  void clear();  // pending, flag 2 and the callback; the rest keeps its values
  void cancel(uint8_t address, int32_t id);
  void note_answer(uint8_t address, uint8_t flag1, uint8_t flag2);
  int32_t pending_id() const { return pending_ ? id_ : -1; }
  bool is_waiting(uint8_t address) const { return pending_ && address_ == address && flag1_ == 0; }
  bool may_continue(uint8_t address) const { return is_waiting(address) && flag2_ == 0; }
  void set_callback(callback cb, void* user_data);
  // Once a second: past the deadline, calls the callback (when set) and clears.
  void check_timeout();

 private:
  days_clock now_;
  bool pending_ = false;
  uint8_t address_ = 0, flag1_ = 0, flag2_ = 0;
  int32_t id_ = 0;
  double deadline_ = 0;
  callback callback_;
  void* user_data_ = nullptr;
  bool in_check_ = false;
};

// One file-transfer job. The system defines no kind of job yet.
class tfile_transfer {
 public:
  virtual ~tfile_transfer() = default;
  virtual void update(double now) = 0;
  // The reply length written into reply, 0 for no reply.
  virtual int handle(const uint8_t* request, int request_capacity, uint8_t* reply, int reply_capacity) = 0;
};

class tfile_transfers {
 public:
  explicit tfile_transfers(days_clock now = {});
  std::vector<std::unique_ptr<tfile_transfer>> jobs;

  // Timer tick (100 ms): every job's update with one reading of the clock.
  void tick();
  // The first job's non-zero reply length, 0 when none replies.
  int handle_datagram(const uint8_t* request, int request_capacity, uint8_t* reply, int reply_capacity);

 private:
  days_clock now_;
};

// Keeps a model's copy on the modem up to date: a change requests a write after a short
// delay (later changes move it), a version answer requests a read back; a failed write
// or read is due again at once.
class tdata_state {
 public:
  explicit tdata_state(days_clock now = {});

  void request_write(double seconds);
  bool write_due() const;
  void write_started() { write_state_ = 2; }
  void write_done(bool ok);
  void request_read() { read_state_ = 1; }
  bool read_due() const { return read_state_ == 1; }
  void read_started() { read_state_ = 2; }
  void read_done(bool ok);

  int32_t write_state() const { return write_state_; }
  int32_t read_state() const { return read_state_; }

 private:
  days_clock now_;
  int32_t write_state_ = 0;  // 0 idle, 1 requested, 2 in progress
  int32_t read_state_ = 0;   // 0 idle, 1 requested, 2 in progress
  double deadline_ = 0;
};

// The program's instances.
tmodem& modem_state();
trequest_mon& request_mon();
tfile_transfers& file_transfers();

}  // namespace vz
