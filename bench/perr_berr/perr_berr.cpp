/*
 * Turns the raw counters block of a state answer into error rates and appends a line to the day's
 * CSV file once enough packets have come. The free functions hold no state; add_counters chains
 * them: decode, work out the rates, decide on a save, build the line, append it. The test object
 * keeps the last figures, the two settings and the outcome of the last save. Its writes to the
 * unit first pass device_actions_allowed.
 */
#include "bench/perr_berr/perr_berr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/util/date_time.h"
#include "base/util/whole_write.h"
#include "wire/bytes.h"

namespace vz {

namespace {

std::string failure(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

}  // namespace

// A null block gives zero counters, which later show as "n/a" rates. No length is checked, so the
// caller must pass at least 22 readable bytes; bytes 8 to 13 are not used.
perr_berr_counters perr_berr_counters_of(const uint8_t* block) {
  perr_berr_counters c;
  if (!block) return c;
  c.error_packets = tessaro::load_le<uint32_t>(block + 0);
  c.skipped_packets = tessaro::load_le<uint32_t>(block + 4);
  c.bits = tessaro::load_le<uint32_t>(block + 14);
  c.error_bits = tessaro::load_le<uint32_t>(block + 18);
  return c;
}

// With 100-byte packets, 80000 bits make 100 packets; 8 error bits give a BER of 0.01 %, and 5
// error plus 10 skipped packets give 15 of 110, a PER of 13.6 %. Fewer bits than one packet leave
// the PER unset while the BER is set. A size of 0 or less counts as 1, which keeps the divisor
// above zero.
perr_berr_figures perr_berr_figures_of(const perr_berr_counters& c, int32_t packet_size) {
  perr_berr_figures f;
  f.counters = c;
  if (c.bits != 0) f.ber = double(c.error_bits) / double(c.bits) * 100.0;
  const uint32_t packet_bits = uint32_t(packet_size > 0 ? packet_size : 1) * 8u;
  f.packets = c.bits / packet_bits;
  if (f.packets != 0) {
    // Sums as 64-bit values: two 32-bit counters near their ends do not wrap.
    const uint64_t lost = uint64_t(c.error_packets) + c.skipped_packets;
    const uint64_t sent = uint64_t(f.packets) + c.skipped_packets;
    f.per = double(lost) / double(sent) * 100.0;
  }
  return f;
}

std::string perr_berr_rate_text(const std::optional<double>& rate, int decimals) {
  if (!rate) return "n/a";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, *rate);
  return text;
}

// The comparison is strict: an interval of 100 is due at 101 packets, not at 100.
bool perr_berr_save_due(int32_t save_interval, uint32_t packets) {
  return save_interval > 0 && uint32_t(save_interval) < packets;
}

std::string perr_berr_file_name(int year, int month, int day) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d_%02d_%02d_perr_berr.csv", year, month, day);
  return text;
}

std::string perr_berr_line(const std::string& time_text, int32_t packet_size, const perr_berr_figures& f) {
  const perr_berr_counters& c = f.counters;
  return time_text + ", " + std::to_string(packet_size) + ", " + std::to_string(f.packets) + ", " +
         std::to_string(c.error_packets) + ", " + std::to_string(c.skipped_packets) + ", " + std::to_string(c.bits) +
         ", " + std::to_string(c.error_bits) + ", " + perr_berr_rate_text(f.ber, 3) + ", " +
         perr_berr_rate_text(f.per, 3);
}

std::string append_perr_berr_line(const std::string& path, const std::string& line) {
  // Only the writer that makes the file writes its header.
  bool created = true;
  // O_EXCL joins the test for the file and its creation in one step, so of two writers starting
  // together just one gets to write the header; the other sees EEXIST and opens the existing file.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  }
  if (fd < 0) return failure("cannot open", path, errno);
  const std::string text = (created ? std::string(kPerrBerrHeader) + "\n" : std::string()) + line + "\n";
  const bool written = write_whole(fd, text);
  // Kept before close(), which may overwrite errno. When both the write and the close fail, the
  // write's error is the one reported.
  const int write_error = errno;
  if (::close(fd) != 0 && written) return failure("cannot close", path, errno);
  if (!written) return failure("cannot write", path, write_error);
  return {};
}

bool tperr_berr_test::device_actions_allowed() { return devices_.list_exists() && !devices_.device0_tarnex(); }

bool tperr_berr_test::add_counters(const uint8_t* block) {
  figures = perr_berr_figures_of(perr_berr_counters_of(block), packet_size);
  if (!perr_berr_save_due(save_interval, figures.packets)) return false;
  // Clearing the unit leaves figures untouched, so the line below still carries the counts that
  // made the save due.
  clear();
  const calendar_time t = decode_date_time(devices_.now());
  char time_text[16];
  std::snprintf(time_text, sizeof time_text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  last_saved_file = devices_.program_file(perr_berr_file_name(t.year, t.month, t.day));
  save_failure = append_perr_berr_line(last_saved_file, perr_berr_line(time_text, packet_size, figures));
  return true;
}

void tperr_berr_test::clear() {
  if (device_actions_allowed()) devices_.clear_counters();
}

void tperr_berr_test::packet_size_changed(int32_t size) {
  packet_size = size;
  if (device_actions_allowed()) devices_.write_packet_size(size);
}

std::optional<int32_t> tperr_berr_test::timer_tick() {
  if (!device_actions_allowed() || !devices_.device0_active()) return std::nullopt;
  // A pending write of the row ends the tick early: the size is not taken from the row and the
  // router block is not written.
  if (devices_.packet_size_write_pending()) return std::nullopt;
  std::optional<int32_t> moved;
  const int32_t row = devices_.packet_size_row();
  // A row outside the packet sizes (a modem whose threshold never carried one holds 0) is
  // no packet size: the window keeps its own rather than show one the edit refuses.
  if (row >= kPerrBerrPacketMin && row <= kPerrBerrPacketMax && row != packet_size) {
    packet_size = row;
    moved = row;
  }
  if (devices_.device0_modem()) devices_.write_router_block();
  return moved;
}

}  // namespace vz
