// Text files written on one background thread. A writer of high-rate logs opens, writes,
// flushes and closes as with any text file, but every filled buffer becomes a queued
// command and the thread does the disk work, so a slow disk or network share never
// stalls the caller: queueing takes one short lock and never waits for the disk.
//
// Commands of one file are performed in the order they were queued. The backlog of
// queued bytes is capped (64 MiB); a write beyond the cap is dropped and counted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

constexpr int kIoAccessDenied = 5;

class async_text_file {
 public:
  async_text_file() = default;
  ~async_text_file();  // closes the file when it is open
  async_text_file(const async_text_file&) = delete;
  async_text_file& operator=(const async_text_file&) = delete;

  // Binds the object to a file name and gives it a key of its own; starts the writer
  // thread on first use. Binding again gives a new key.
  void assign(const std::string& file_name);

  // Each returns the I/O result: 0, or kIoAccessDenied for reset (reading is refused).
  int rewrite();  // create or empty the file
  int append();   // open at its end; a missing file is created
  int reset();
  int write(std::string_view text);
  int writeln(std::string_view text);  // text and CR LF
  int flush();                         // hands the buffered bytes to the writer
  int close();

  bool is_open() const { return open_; }
  int key() const { return key_; }
  const std::string& name() const { return name_; }

 private:
  void write_out();

  std::string name_;
  std::string buffer_;
  int key_ = 0;
  bool open_ = false;
};

// Bytes a file lost to failed writes (a full disk, say): a run of failed writes is one
// hole. A write that fails is taken back to the end of the last whole write, so the file
// never keeps part of a line. Each hole is reported twice: once when it opens (ended false)
// and once when a write of the file succeeds again or the file is closed (ended true).
// The span is named by the first field (up to the first comma) of the first and the last
// line lost.
struct async_write_loss {
  bool ended = false;
  uint64_t lines = 0;
  std::string first_line;
  std::string last_line;
  int error = 0;  // errno of the last failed write
};
// The reports of the file with that key not taken yet, oldest first.
std::vector<async_write_loss> async_writer_take_losses(int key);

// Stops the writer at exit: everything queued before is still written; waits up to
// about 10 s. A later binding starts a new writer.
void async_writer_shutdown();
// Write commands dropped because the backlog was full, since the start.
uint64_t async_writer_dropped_writes();
// Bytes queued and not yet written.
uint64_t async_writer_pending_bytes();
// The backlog cap in bytes (64 MiB unless changed; tests use a small one).
void async_writer_set_backlog_cap(uint64_t bytes);
// While held, the writer takes nothing from its queue: tests stand it in for a stalled
// disk. Releasing lets it catch up.
void async_writer_hold(bool held);

}  // namespace vz
