// The GUI heartbeat and the stall sampler. The GUI thread stamps a tick on every run of a
// clock of the main window's own (every 500 ms, an interval nobody can change); a writer
// thread rewrites a one-line heartbeat file beside the program twice a second, so that a
// supervising script can see that the GUI lives; a sampler thread notices a tick more than
// 800 ms overdue and appends where the GUI thread stands to a samples file. Other parts
// ask gui_stalled_recently() before they take a missing answer or a vanished unit for a
// real loss.
//
// Where the GUI thread stands is read by a signal delivered to that thread: its handler
// copies the interrupted instruction and stack pointers and up to 4 KiB of the stack
// into a buffer of its own and returns at once. The sampler keeps the return addresses
// into the program's code, and adds the name of the running subscriber or request item
// (gui_activity) when one is set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vz {

// Starts the writer and the sampler; nothing when the writer runs already. Call on the
// GUI thread: the sampler watches the thread that starts it. A file "_stall_sampler_off"
// beside the program keeps the sampler from starting; the heartbeat runs regardless.
void gui_heartbeat_start(const std::string& version);
// Ends the sampler, then the writer, and waits for both.
void gui_heartbeat_stop();

// How often the GUI thread ticks. Ages count from when the next tick was due, so a wait of
// the GUI thread never reads longer than it was, whatever the interval: a slower clock only
// wakes the thread less often.
constexpr int kGuiTickIntervalMs = 500;
// GUI thread, on every run of the heartbeat's clock.
void gui_tick();
// Milliseconds the next tick is overdue (the last tick's age less the interval); 0 before the
// first tick, never negative.
int32_t gui_age_ms();
// The next tick is more than a second overdue, or a stall ended less than its own length
// plus five seconds ago.
bool gui_stalled_recently();
// What the heartbeat file holds.
std::string heartbeat_line();

uint32_t gui_tick_count();
// Milliseconds left of the grace period that follows a stall; 0 when none runs.
int64_t gui_stall_grace_left_ms();
bool stall_sampler_running();
// How long the sampler sleeps after seeing this GUI age: until the age could pass the
// stall threshold while the GUI is healthy (at most 800 ms), every 40 ms during a stall.
int32_t stall_sampler_wait_ms(int32_t gui_age);

// The clock behind ages and grace periods, in milliseconds; a steady clock unless a test
// replaces it. Wall-clock jumps must not look like stalls.
std::function<int64_t()>& heartbeat_clock_hook();
// Forgets ticks and grace (tests; the threads must be stopped).
void gui_heartbeat_reset();

// "2024-03-05 14:07:09.042" of a day-based date-time.
std::string heartbeat_time_text(double days);
// Upper-case hexadecimal, zero-padded to at least 12 digits.
std::string heartbeat_address_text(uint64_t address);

}  // namespace vz
