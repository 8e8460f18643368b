// Ctrl + Time sync in the parameter panel: the operator is asked first; a yes sends the
// PC time (whole Unix seconds) to the device as the confirmed time command, a no sends
// nothing; the Ctrl button is let go either way.
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "app/panel/parameter_panel.h"
#include "devices/blocks/network_gates.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "journeys/journey.h"
#include "journeys/panel_edit.h"

namespace {

// The confirmed time commands devsim kept for the address: register B007 with the code 05
// and its complement after the 4-byte guard; each entry is the Unix seconds it carried.
std::vector<int64_t> time_commands(const std::string& writes_line, int address = 3) {
  std::vector<int64_t> seconds;
  std::istringstream in(writes_line);
  std::string word;
  while (in >> word) {
    const size_t reg = word.find(":B007:");
    if (reg == std::string::npos || word.substr(0, reg) != std::to_string(address)) continue;
    const std::string data = word.substr(reg + 6);
    if (data.size() < 20 || data.substr(8, 4) != "05FA") continue;
    int64_t s = 0;
    for (int i = 3; i >= 0; --i) s = s * 256 + std::strtol(data.substr(12 + 2 * i, 2).c_str(), nullptr, 16);
    seconds.push_back(s);
  }
  return seconds;
}

int64_t unix_now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

QToolButton* panel_button(const QString& caption) {
  vz::Tvodudoduz_symb_form* p = journey::parameter_panel();
  if (!p) return nullptr;
  for (QToolButton* b : p->findChildren<QToolButton*>())
    if (b->text() == caption && b->isVisible()) return b;
  return nullptr;
}

// Presses Ctrl (the panel's button) and Time sync; the question that comes up is read and
// answered with the button given. Returns the question's text (empty: none came).
QString ctrl_time_sync(journey::driver& d, QMessageBox::StandardButton answer) {
  vz::Tvodudoduz_symb_form* p = journey::parameter_panel();
  QToolButton* sync = panel_button("Time sync");
  if (!p || !sync) {
    ADD_FAILURE() << "the panel or its Time sync button is not there";
    return {};
  }
  QString asked;
  auto* poll = new QTimer(d.main());
  const int keep = d.dialog_close_ms();
  d.close_dialogs_after(60000);  // the question is the journey's to answer
  QObject::connect(poll, &QTimer::timeout, poll, [&d, poll, answer, &asked] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poll->stop();
    asked = box->text();
    QAbstractButton* b = box->button(answer);
    if (b) d.click(b, b->rect().center());
  });
  poll->start(50);
  // The question is put only while the link can carry the command: a busy machine may still
  // be reading the modem's version when the journey gets here.
  EXPECT_TRUE(d.wait_until([] { return vz::netgate::link_ready(); }, 15000)) << "the link to the modem is not ready";
  if (!p->ctrl_emulate_button()->isChecked()) d.click(p->ctrl_emulate_button(), p->ctrl_emulate_button()->rect().center());
  EXPECT_TRUE(p->ctrl_emulate_button()->isChecked());
  d.click(sync, sync->rect().center());
  d.wait_until([&] { return !asked.isEmpty(); }, 15000);
  poll->stop();
  poll->deleteLater();
  d.close_dialogs_after(keep);
  EXPECT_FALSE(p->ctrl_emulate_button()->isChecked()) << "Time sync lets the Ctrl button go";
  return asked;
}

TEST(journey, ctrl_time_sync_asks_then_sends_the_pc_time_to_the_device) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    ASSERT_TRUE(d.wait_until([&] { return !d.device_button(3).isNull(); }, 30000));
    d.click_device(3);
    ASSERT_TRUE(d.wait_until([&] {
      const auto* s = d.devices().selected_device();
      return s && s->radio_address == 3 && s->init_confirmed() && panel_button("Time sync");
    }, 30000)) << "beacon 3 selected and ready";

    // A no sends nothing.
    ASSERT_TRUE(time_commands(d.devsim_writes(), 0).empty());
    const size_t before = time_commands(d.devsim_writes()).size();
    const QString refused = ctrl_time_sync(d, QMessageBox::No);
    EXPECT_TRUE(refused.startsWith("Set the device clock to the PC time now: ")) << refused.toStdString();
    d.run_for(1500);
    EXPECT_EQ(time_commands(d.devsim_writes()).size(), before) << d.devsim_writes();

    // A yes sends the PC time of the moment.
    const int64_t from = unix_now();
    const QString asked = ctrl_time_sync(d, QMessageBox::Yes);
    EXPECT_EQ(asked, refused);
    std::vector<int64_t> sent;
    EXPECT_TRUE(d.wait_until([&] {
      sent = time_commands(d.devsim_writes());
      return sent.size() > before;
    }, 10000)) << "devsim: " << d.devsim_writes();
    if (sent.size() > before) {
      EXPECT_EQ(sent.size(), before + 1) << d.devsim_writes();
      EXPECT_GE(sent.back(), from);
      EXPECT_LE(sent.back(), unix_now());
    }
    EXPECT_TRUE(time_commands(d.devsim_writes(), 0).empty()) << "not to every device: " << d.devsim_writes();
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
