// Replacing a file's whole text so that a reader never sees half of it and a failure leaves
// the old file as it was.
#pragma once

#include <functional>
#include <string>

namespace vz {

// When the new text of a replaced file is made to last on the disk.
enum class file_flush {
  // Flushed before the rename: the caller waits on the disk, which under load takes seconds.
  before_rename,
  // Renamed at once, so every reader sees the new text; the flush follows on a thread of
  // its own, in the order of the writes, and so does the freeing of the replaced file's
  // blocks. For files the GUI thread writes (the settings, the map, the floors, the
  // markers): a power cut in that moment can cost the last change.
  behind,
};

// Told on the flushing thread when a flush left behind fails (a disk error the write itself
// did not meet).
using flush_failure = std::function<void(const std::string& what)>;

// Writes text to a fresh file beside path (never through a link of that name), flushes it
// to disk as `flush` says and renames it over path. Throws std::system_error naming the step
// that failed; the temporary file is removed then. A flush left behind that fails is told
// to on_failure, or to flush_failure_teller() when the writer gave none.
void replace_file(const std::string& path, const std::string& text, file_flush flush = file_flush::behind,
                  flush_failure on_failure = {});

// The second half of a replace left behind, for a file written some other way: renames the
// written file tmp over path at once without waiting on the disk. fd, tmp's descriptor, is
// flushed and closed on the flushing thread (-1: tmp needs no flush), and so is the replaced
// file freed. Throws std::system_error "cannot replace <path>"; tmp is removed and fd closed.
void put_in_place_behind(int fd, const std::string& tmp, const std::string& path,
                         flush_failure on_failure = {});

// Removes path's name at once; the file itself (its blocks freed, which on a busy disk waits
// as long as a flush) goes on the flushing thread, after the flushes before it. 0, or the
// errno of the unlink.
int remove_file_behind(const std::string& path);

// A teller that hands the failure to the GUI thread (the application's event loop) and runs
// `tell` there; with no application (a tool) it is dropped.
flush_failure told_on_gui_thread(std::function<void(const std::string& what)> tell);

// Where a failed flush left behind is told when its writer named no teller of its own (the
// program tells the operator). Set it before the first write; called on the flushing thread.
flush_failure& flush_failure_teller();

// The call that makes a file's written text last on the disk: fdatasync unless set. A test
// puts a slow or failing disk here; it answers 0 or the errno of the failure.
using disk_flush_call = std::function<int(int fd)>;
disk_flush_call& disk_flush_hook();

// Returns once every flush left behind so far is done (at the program's end).
void settle_file_flushes();

}  // namespace vz
