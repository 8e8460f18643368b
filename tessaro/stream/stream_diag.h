// The stream reader's diagnostics file, _stream_diag.txt in the library's folder: lines
// are stamped on the caller's thread and appended in batches by a writer thread.
#pragma once

#include <string>

namespace tessaro {

constexpr const char* kStreamDiagFileName = "_stream_diag.txt";
// Lines waiting beyond this many are dropped until the writer catches up.
constexpr size_t kStreamDiagMaxWaiting = 20000;

// Queues "<local date time with ms>  <text>"; starts the writer on the first line.
void stream_diag_write(const std::string& text);
// Appends the waiting lines to the file now.
void stream_diag_flush();
std::string stream_diag_file();

// Load: the lock and an empty list. Unload: stops the writer (waiting at most 3 s) after
// one last flush.
void stream_diag_init();
void stream_diag_unload();

}  // namespace tessaro
