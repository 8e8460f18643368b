// The simulator command as a process of its own, so that a test can take the device away
// and bring it back the way an unplugged modem goes and comes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <map>
#include <string>

namespace testsupport {

class devsim_process {
 public:
  // Starts `devsim <args>` and waits until it has printed where it serves.
  explicit devsim_process(const QStringList& args) {
    want_udp_ = args.contains("--udp");
    proc_.setProgram(VZ_DEVSIM_PATH);
    proc_.setArguments(args);
    proc_.start();
    if (!proc_.waitForStarted(5000)) return;
    QByteArray pending;
    while (!serving() && proc_.waitForReadyRead(5000)) {
      pending += proc_.readAllStandardOutput();
      int end;
      while ((end = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(end).trimmed();
        pending.remove(0, end + 1);
        if (line.startsWith("PTY ")) {
          pty_ = line.mid(4).toStdString();
          hold_ = ::open(pty_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        }
        if (line.startsWith("UDP ")) udp_port_ = uint16_t(line.split(' ').value(2).toUInt());
      }
    }
  }
  ~devsim_process() {
    stop();
    if (hold_ >= 0) ::close(hold_);
  }
  devsim_process(const devsim_process&) = delete;
  devsim_process& operator=(const devsim_process&) = delete;

  bool serving() const { return !pty_.empty() && (!want_udp_ || udp_port_ != 0); }
  const std::string& pty() const { return pty_; }
  qint64 pid() const { return proc_.processId(); }
  uint16_t udp_port() const { return udp_port_; }

  // Ends it at once (SIGKILL), as a device pulled out mid-sentence: its pseudo-terminal
  // goes with it, its link stays behind (pointing at a name that stays taken: see hold_).
  void kill() {
    if (proc_.state() == QProcess::NotRunning) return;
    proc_.kill();
    proc_.waitForFinished(5000);
  }

  // Stops it where it stands and lets it go on (SIGSTOP, SIGCONT), as a modem that hangs and
  // comes to: its pseudo-terminal and its UDP socket stay, nothing is read or answered
  // meanwhile, and what came in is answered late once it goes on.
  void pause() {
    if (proc_.state() != QProcess::NotRunning) ::kill(pid_t(proc_.processId()), SIGSTOP);
  }
  void resume() {
    if (proc_.state() != QProcess::NotRunning) ::kill(pid_t(proc_.processId()), SIGCONT);
  }

  // Sends a control line that answers nothing (a fault switched on), without waiting.
  void send(const std::string& line) {
    proc_.write((line + "\n").c_str());
    proc_.waitForBytesWritten(1000);
  }

  // Sends a control line and answers the first line of its output that starts with
  // prefix (empty when none came within 5 s).
  std::string ask(const std::string& line, const std::string& prefix) {
    proc_.write((line + "\n").c_str());
    QElapsedTimer waited;
    waited.start();
    while (true) {
      // What the event loop read in already is taken first: waiting would wait for more.
      pending_ += proc_.readAllStandardOutput();
      int end;
      while ((end = pending_.indexOf('\n')) >= 0) {
        const std::string got = pending_.left(end).toStdString();
        pending_.remove(0, end + 1);
        // The answer to an earlier question that was given up on comes first: it is
        // dropped, never taken for this one's (a stale write log would hide new writes).
        bool stale = false;
        for (auto& [owed_prefix, count] : owed_)
          if (count > 0 && got.rfind(owed_prefix, 0) == 0) {
            --count;
            stale = true;
            break;
          }
        if (!stale && got.rfind(prefix, 0) == 0) return got;
      }
      // Waited for in short slices with the caller's events let through: a journey asks
      // from the program's GUI thread, whose watchdog must not take a slow simulator for a
      // stalled program.
      if (waited.hasExpired(5000)) break;
      if (!proc_.waitForReadyRead(50) && QCoreApplication::instance()) QCoreApplication::processEvents();
    }
    ++owed_[prefix];
    return {};
  }

  // Sends a control line that answers nothing (a fault, say).
  void say(const std::string& line) {
    proc_.write((line + "\n").c_str());
    proc_.waitForBytesWritten(5000);
  }

  // End of its input stops it: it closes its pseudo-terminal and removes its link.
  void stop() {
    if (proc_.state() == QProcess::NotRunning) return;
    resume();
    proc_.closeWriteChannel();
    if (!proc_.waitForFinished(5000)) {
      proc_.kill();
      proc_.waitForFinished(5000);
    }
  }

 private:
  QProcess proc_;
  QByteArray pending_;                 // what it printed past the last answer taken
  std::map<std::string, int> owed_;    // answers given up on, by prefix, still to come
  bool want_udp_ = false;
  std::string pty_;
  // The terminal's name stays taken while this object lives, also after the simulator
  // was killed or stopped: the kernel gives a freed pseudo-terminal's name to the next
  // one opened, and a program still looking for its lost modem under that name would
  // open another test's simulator and take its answers. Held, the name is gone from
  // /dev/pts and cannot be handed out.
  int hold_ = -1;
  uint16_t udp_port_ = 0;
};

}  // namespace testsupport
