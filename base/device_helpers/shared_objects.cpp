/*
 * Keeps the shared state as small state machines that their callers poll: deadlines are day-based
 * times compared when a check comes, so nothing here fires on its own. modem_state(),
 * request_mon() and file_transfers() each build one instance on first use, and an object
 * constructed without a clock falls back to local time.
 */
#include "base/device_helpers/shared_objects.h"

#include "base/util/date_time.h"
#include "wire/misc_commands.h"

namespace vz {

namespace {
days_clock or_local(days_clock c) { return c ? std::move(c) : days_clock(now_local_days); }
}  // namespace

bool tmodem::submap_mode_on() const { return submap_mode && submaps->submap_count() > 1; }

void tmodem::apply_variant_flags(uint8_t variant) const {
  if ((variant & 1) && !(variant & 2))
    commands->send_misc_command(tessaro::protocol::misc::kOptionSwitch, {1});
}

trequest_mon::trequest_mon(days_clock now) : now_(or_local(std::move(now))) {}

// Replaces a request still pending but leaves the callback alone; a timeout of 5 seconds adds 5 /
// 86400 of a day.
void trequest_mon::start(uint8_t address, int32_t id, double timeout_seconds) {
  pending_ = true;
  address_ = address;
  id_ = id;
  flag1_ = flag2_ = 0;
  deadline_ = now_() + timeout_seconds / 86400.0;
}

void trequest_mon::clear() {
  pending_ = false;
  flag2_ = 0;
  callback_ = nullptr;
  user_data_ = nullptr;
}

void trequest_mon::cancel(uint8_t address, int32_t id) {
  if (address == address_ && id == id_) clear();
}

// Answers from another address, or with nothing pending, must not change the flags.
void trequest_mon::note_answer(uint8_t address, uint8_t flag1, uint8_t flag2) {
  if (!pending_ || address != address_) return;
  flag1_ = flag1;
  flag2_ = flag2;
}

void trequest_mon::set_callback(callback cb, void* user_data) {
  callback_ = std::move(cb);
  user_data_ = user_data;
}

void trequest_mon::check_timeout() {
  // The guard stops re-entry from a callback that lets window messages through.
  if (in_check_ || !pending_) return;
  in_check_ = true;
  if (now_() > deadline_) {
    if (callback_) {
      callback cb = callback_;  // the callback may replace itself
      cb(user_data_);
    }
    // The request stays pending while the callback runs and is dropped only here.
    clear();
  }
  in_check_ = false;
}

tfile_transfers::tfile_transfers(days_clock now) : now_(or_local(std::move(now))) {}

void tfile_transfers::tick() {
  if (jobs.empty()) return;
  const double now = now_();
  for (auto& job : jobs) job->update(now);
}

int tfile_transfers::handle_datagram(const uint8_t* request, int request_capacity, uint8_t* reply,
                                     int reply_capacity) {
  // Asks the jobs in list order and stops at the first reply, so later jobs do not see that
  // request.
  for (auto& job : jobs)
    if (int n = job->handle(request, request_capacity, reply, reply_capacity); n != 0) return n;
  return 0;
}

tdata_state::tdata_state(days_clock now) : now_(or_local(std::move(now))) {}

void tdata_state::request_write(double seconds) {
  deadline_ = now_() + seconds / 86400.0;
  write_state_ = 1;
}

bool tdata_state::write_due() const { return write_state_ == 1 && now_() > deadline_; }

void tdata_state::write_done(bool ok) {
  // A change during the write has already put the state back to 1, and that new request must
  // survive the end of the old write.
  if (write_state_ == 2) write_state_ = ok ? 0 : 1;
}

void tdata_state::read_done(bool ok) {
  if (ok)
    read_state_ = 0;
  else if (read_state_ == 2)
    read_state_ = 1;
}

tmodem& modem_state() {
  static tmodem m;
  return m;
}

trequest_mon& request_mon() {
  static trequest_mon m;
  return m;
}

tfile_transfers& file_transfers() {
  static tfile_transfers t;
  return t;
}

}  // namespace vz
