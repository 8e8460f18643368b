// The connection manager's two action-timer subscribers. Apart from the manager itself,
// whose settings header has a timer count of its own.
#include "base/timers/action_timers.h"
#include "app/shell/port_connection.h"

namespace vz {

namespace {
constexpr int32_t kCheckSubscriber = 11;     // "USB connection check"
constexpr int32_t kRefreshSubscriber = 5;    // "USB refresh (low rate)"
constexpr int32_t kCheckDefaultTimer = 2;    // 100 ms
constexpr int32_t kRefreshDefaultTimer = 1;  // 1000 ms
}  // namespace

void port_connection_subscribe_timers() {
  action_timers().subscribe(kCheckDefaultTimer, &usb_connection_check, kCheckSubscriber,
                            timer_subscriber_name(kCheckSubscriber));
  action_timers().subscribe(kRefreshDefaultTimer, &usb_refresh_low_rate, kRefreshSubscriber,
                            timer_subscriber_name(kRefreshSubscriber));
}

}  // namespace vz
