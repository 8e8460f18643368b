#include "app/shell/close_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

namespace vz {

namespace {

int g_signal_pipe[2] = {-1, -1};

// Async-signal-safe: one write, errno kept for the interrupted code. A full pipe already
// holds a close request, so a lost byte loses nothing.
void on_close_signal(int signal_number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

bool close_on_signals(QObject* owner, std::function<void()> close) {
  if (g_signal_pipe[0] < 0 && ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_signal_pipe[0] = g_signal_pipe[1] = -1;
    return false;
  }
  auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [close = std::move(close)] {
    unsigned char bytes[64];
    bool any = false;
    while (::read(g_signal_pipe[0], bytes, sizeof bytes) > 0) any = true;
    if (any) close();
  });
  struct sigaction sa {};
  sa.sa_handler = &on_close_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &sa, nullptr);
  return true;
}

}  // namespace vz
