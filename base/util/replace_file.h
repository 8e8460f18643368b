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
  // its own, in the order of the writes. For files the GUI thread writes on every click
  // (the settings): a power cut in that moment can cost the last change.
  behind,
};

// Told on the flushing thread when a flush left behind fails (a disk error the write itself
// did not meet).
using flush_failure = std::function<void(const std::string& what)>;

// Writes text to a fresh file beside path (never through a link of that name), flushes it
// to disk as `flush` says and renames it over path. Throws std::system_error naming the step
// that failed; the temporary file is removed then.
void replace_file(const std::string& path, const std::string& text,
                  file_flush flush = file_flush::before_rename, flush_failure on_failure = {});

// Returns once every flush left behind so far is done (at the program's end).
void settle_file_flushes();

}  // namespace vz
