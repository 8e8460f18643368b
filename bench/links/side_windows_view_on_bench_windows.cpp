/*
 * Gives the main window its periodic checks and visibility questions on the side windows, each
 * forwarded in one call to the request monitor, the window registry or the bench functions.
 */
#include "bench/links/side_windows_view_on_bench_windows.h"

#include "app/shell/window_registry.h"
#include "base/device_helpers/shared_objects.h"
#include "bench/window/benches_for_program.h"

namespace vz {

void side_windows_view_on_bench_windows::request_monitor_check() { request_mon().check_timeout(); }
bool side_windows_view_on_bench_windows::beacon_bench_shown() { return multitest_bench_shown(); }
void side_windows_view_on_bench_windows::beacon_bench_check() { multitest_bench_check(); }
// The vz:: prefix reaches the free function; the bare name would find this method and call itself
// without end.
bool side_windows_view_on_bench_windows::robot_bench_shown() { return vz::robot_bench_shown(); }
void side_windows_view_on_bench_windows::robot_bench_check() { vz::robot_bench_check(); }
void side_windows_view_on_bench_windows::open_test_bench(bool selected_is_robot) {
  multitest_bench_open(selected_is_robot);
}
bool side_windows_view_on_bench_windows::auto_map_build_shown() { return window_shown("Tsimulate_map_form"); }
// The assistant's save at exit takes the name and stores nothing.
void side_windows_view_on_bench_windows::auto_map_build_save_state(const std::string&) {}

}  // namespace vz
