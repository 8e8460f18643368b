// The HTTP and MQTT outputs never hold up the GUI thread, whatever their receiver does: a
// receiver that accepts connections and then never says a word keeps every POST and every
// broker handshake waiting, while the GUI thread makes items, runs the windows' watchdog
// ticks (which restart the stalled outputs again and again) and answers a probe posted from
// another thread every 10 ms.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/settings/global_params.h"
#include "live/outputs/http_output.h"
#include "live/outputs/json_items.h"
#include "live/outputs/mqtt_output.h"
#include "live/outputs/output_hub.h"
#include "live/outputs/udp_stream_output.h"
#include "support/gui_probe.h"
#include "support/qt_core_app.h"

namespace {

using namespace vz;
using namespace std::chrono_literals;

// Accepts every connection on loopback and keeps it open without reading or answering.
class silent_receiver {
 public:
  silent_receiver() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 64);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) held_.push_back(c);
      }
    });
  }
  ~silent_receiver() {
    stop_ = true;
    thread_.join();
    for (int c : held_) ::close(c);
    ::close(fd_);
  }
  uint16_t port() const { return port_; }
  size_t connections() const { return held_.size(); }  // after the destructor's join only

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<int> held_;
  std::thread thread_;
};

TEST(OutputResponsiveness, GuiThreadAnswersWhileReceiversAcceptAndNeverAnswer) {
  testsupport::qt_core_app();
  silent_receiver receiver;
  global_params settings;
  settings.rest_enabled = true;
  settings.rest_data_mask = int32_t(kMaskQuality);
  settings.rest_server = "http://127.0.0.1:" + std::to_string(receiver.port()) + "/data";
  settings.mqtt_enabled = true;
  settings.mqtt_broker = "127.0.0.1";
  settings.mqtt_port = receiver.port();
  settings.mqtt_topic_folder = "korvane/test";
  settings.mqtt_data_mask = int32_t(kMaskQuality);
  udp_stream_output udp;
  rest_output rest{settings};
  mqtt_output mqtt{settings};
  output_hub hub{settings, udp, rest, mqtt};
  rest.rest_output_restart();
  mqtt.mqtt_output_restart();

  QEventLoop loop;
  // Items as a live stream makes them, and the windows' ticks many times faster than their
  // own timers, so the watchdogs restart the stalled outputs several times in the run.
  int items = 0;
  QTimer item_timer, tick_timer;
  QObject::connect(&item_timer, &QTimer::timeout, [&] { hub.output_quality(0, quality_word(uint8_t(++items), 1)); });
  QObject::connect(&tick_timer, &QTimer::timeout, [&] {
    rest.watchdog_tick();
    mqtt.timer_tick();
  });
  item_timer.start(5);
  tick_timer.start(20);
  testsupport::gui_probe probe(10ms);
  QTimer::singleShot(3000, &loop, &QEventLoop::quit);
  loop.exec();
  item_timer.stop();
  tick_timer.stop();
  probe.stop();
  const auto longest = probe.longest();

  EXPECT_GE(rest.sender_generation(), 3u) << "the HTTP watchdog restarted the stalled output";
  EXPECT_GE(mqtt.sender_generation(), 3u) << "the MQTT watchdog restarted the stalled output";
  EXPECT_TRUE(rest.rest_post_failed() || rest.backlog_batches() > 0) << "nothing was taken by the receiver";
  // A generous bound for a loaded machine: a held-up GUI thread waits out seconds.
  EXPECT_LT(longest.count(), 250) << "the GUI thread waited on a receiver";
  rest.shutdown();
  mqtt.shutdown();
}

}  // namespace
