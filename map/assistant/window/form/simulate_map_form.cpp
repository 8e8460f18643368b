/*
 * The assistant's dialog: it builds the widgets, hands clicks and timer ticks to the logic and
 * shows what the logic and its solver hold. The state of the recording lives in the logic, and the
 * button is brought into line with it after each click and tick. The first opening starts the fast
 * timer, which keeps the display fresh; the second timer is started at each opening and drives the
 * logic's other tick. Calls posted for the GUI are queued onto the window's own event loop.
 */
#include "map/assistant/window/form/simulate_map_form.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_table.h"

namespace vz {

namespace {

constexpr int kWidth = 374, kHeight = 240;
// Bounds the two deviation read-outs on both sides.
constexpr double kNoValue = 100500;
constexpr const char* kStartCaption = "Start track recording";
constexpr const char* kStopCaption = "Stop track recording";

QString q(const std::string& s) { return QString::fromStdString(s); }

// Read-only, so the user can select and copy a value but not type one; show_readouts fills it. The
// large form is bold and 4 points bigger.
QLineEdit* readout_edit(QWidget* parent, const char* name, bool large) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  if (large) {
    QFont f = e->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    e->setFont(f);
  }
  return e;
}

QLabel* named_label(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

// The call runs later, on the thread that context_ belongs to, and post returns without waiting
// for it. Qt drops calls still queued when the context object is destroyed.
void abm_qt_gui_thread::post(std::function<void()> call) {
  QMetaObject::invokeMethod(context_, std::move(call), Qt::QueuedConnection);
}

// Builds everything but starts nothing: the timers are created idle and first run from
// open_assistant.
Tsimulate_map_form::Tsimulate_map_form(tsimulate_map_logic& logic, QWidget* main_window)
    : QDialog(main_window), logic_(logic), main_window_(main_window) {
  setObjectName("Tsimulate_map_form");
  setWindowTitle("Automatic map build");
  // The flags are listed in full, so the title bar offers minimise and close but no maximise,
  // which suits the fixed size.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kWidth, kHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* panel1 = new QFrame(this);
  panel1->setObjectName("Panel1");
  panel1->setFixedHeight(34);
  layout->addWidget(panel1);

  auto* panel2 = new QFrame(this);
  panel2->setObjectName("Panel2");
  auto* grid = new QVBoxLayout(panel2);
  // Adds one caption and read-out line. It captures locals by reference, so it must not outlive
  // the constructor.
  auto row = [&](const char* label_name, const QString& caption, QLineEdit* edit) {
    auto* h = new QHBoxLayout;
    h->addWidget(named_label(panel2, label_name, caption));
    h->addWidget(edit);
    grid->addLayout(h);
  };
  deviation_coef_edit_ = readout_edit(panel2, "deviation_coef_edit", true);
  deviation_coef_raw_edit_ = readout_edit(panel2, "deviation_coef_raw_edit", false);
  track_nonlinearity_edit_ = readout_edit(panel2, "track_nonlinearity_edit", false);
  row("deviation_label", "Deviation with penalties", deviation_coef_edit_);
  row("Label12", "Deviation without penalties", deviation_coef_raw_edit_);
  row("Label11", "Track non-linearity", track_nonlinearity_edit_);
  auto* labels = new QHBoxLayout;
  label13_ = named_label(panel2, "Label13", {});
  label1_ = named_label(panel2, "Label1", {});
  simulate_time_label_ = named_label(panel2, "simulate_time_label", {});
  // Hidden until a tick finds a recording text to show.
  simulate_time_label_->hide();
  labels->addWidget(label13_);
  labels->addWidget(label1_);
  labels->addWidget(simulate_time_label_);
  grid->addLayout(labels);
  simulate_track_button_ = new QToolButton(panel2);
  simulate_track_button_->setObjectName("simulate_track_button");
  // Qt flips a checkable button by itself on a click, before the handler runs, so its state can
  // differ from the logic's until sync_button is called.
  simulate_track_button_->setCheckable(true);
  simulate_track_button_->setText(kStartCaption);
  QFont bold = simulate_track_button_->font();
  bold.setBold(true);
  simulate_track_button_->setFont(bold);
  grid->addWidget(simulate_track_button_);
  layout->addWidget(panel2, 1);

  auto* buttons = new QFrame(this);
  buttons->setObjectName("panel_buttond");
  buttons->setFixedHeight(38);
  auto* hb = new QHBoxLayout(buttons);
  save_button_ = new QPushButton(q(ml_string(s_gen_save_h)), buttons);
  save_button_->setObjectName("save_button");
  save_and_close_button_ = new QPushButton(q(ml_string(s_gen_save_and_close)), buttons);
  save_and_close_button_->setObjectName("save_and_close_button");
  close_button_ = new QPushButton(q(ml_string(s_gen_close_h)), buttons);
  close_button_->setObjectName("close_button");
  bind_caption(save_button_, s_gen_save_h);
  bind_caption(save_and_close_button_, s_gen_save_and_close);
  bind_caption(close_button_, s_gen_close_h);
  hb->addWidget(save_button_);
  hb->addWidget(save_and_close_button_);
  hb->addWidget(close_button_);
  layout->addWidget(buttons);
  status_bar_ = new QStatusBar(this);
  status_bar_->setObjectName("StatusBar1");
  layout->addWidget(status_bar_);

  // The read-outs show three decimals; only the solver writes them.
  deviation_wrap_ = std::make_unique<tfloatedit_wrap>(deviation_coef_edit_, true, nullptr, s_nil, -kNoValue, kNoValue,
                                                      0, 3);
  raw_deviation_wrap_ = std::make_unique<tfloatedit_wrap>(deviation_coef_raw_edit_, true, nullptr, s_nil, -kNoValue,
                                                          kNoValue, 0, 3);
  // This read-out has its own bounds, 0.05 and 100, instead of the wide ones of the deviations.
  nonlinearity_wrap_ = std::make_unique<tfloatedit_wrap>(track_nonlinearity_edit_, true, nullptr, s_nil, 0.05f, 100,
                                                         0, 3);

  timer1_ = new QTimer(this);
  timer1_->setInterval(kAbmTickMs);
  timer_1s_ = new QTimer(this);
  timer_1s_->setInterval(kAbmCollectMs);
  // Passing this as the context ends the connection with the form, so no handler runs on a
  // destroyed window.
  connect(timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(timer_1s_, &QTimer::timeout, this, [this] { timer_1sTimer(); });
  connect(save_button_, &QPushButton::clicked, this, [this] { save_buttonClick(); });
  connect(save_and_close_button_, &QPushButton::clicked, this, [this] { save_and_close_buttonClick(); });
  connect(close_button_, &QPushButton::clicked, this, [this] { close_buttonClick(); });
  connect(simulate_track_button_, &QToolButton::clicked, this, [this] { simulate_track_buttonClick(); });
}

// The pacing thread posts to this window: it ends first.
Tsimulate_map_form::~Tsimulate_map_form() { logic_.end_thread(); }

// Puts the window near the main window's top right corner on the first opening and again when the
// main window has moved to another screen; otherwise it stays where the user left it.
void Tsimulate_map_form::place() {
  QPoint probe(100, 100);
  QRect main_rect;
  if (main_window_) {
    main_rect = main_window_->frameGeometry();
    // The screen is judged by a point 100 pixels inside the main window's corner, so a window
    // hanging slightly over an edge still counts for the screen it mostly starts on.
    probe = main_rect.topLeft() + QPoint(100, 100);
  }
  QScreen* screen = QGuiApplication::screenAt(probe);
  // A point off every screen gives an empty name, which differs from a named screen and so leads
  // to a new placing.
  const QString name = screen ? screen->name() : QString();
  if (!placed_once_ || name != screen_name_) {
    // For a main window at left 0, top 0 and 1920 wide, this gives x = 1920 - 374 - 20 = 1526 and
    // y = 39.
    if (main_window_) move(main_rect.left() + main_rect.width() - width() - 20, main_rect.top() + 39);
    placed_once_ = true;
  }
  screen_name_ = name;
}

void Tsimulate_map_form::open_assistant() {
  // Read before the logic opens, so that it tells of the state before this call.
  const bool first = !logic_.opened_once();
  // When the logic refuses, the window is neither moved nor shown and no timer starts.
  if (!logic_.open_assistant()) return;
  place();
  // Started at the first opening alone; closing does not stop it, so ticks go on while the window
  // is hidden.
  if (first) timer1_->start();
  timer_1s_->start();
  show();
  raise();
}

// Works once. A call before the program runs leaves the flag clear, so a later one can still open
// the window; after that the flag is set first, and a refusal by the logic is not tried again.
void Tsimulate_map_form::open_assistant_delayed(bool app_running) {
  if (!app_running || opened_delayed_) return;
  opened_delayed_ = true;
  open_assistant();
}

// Goes through close(), and so through closeEvent, where the logic learns of it.
void Tsimulate_map_form::close_buttonClick() {
  if (!isVisible()) show();
  close();
}

void Tsimulate_map_form::save_buttonClick() { logic_.save_to_file({}); }

void Tsimulate_map_form::save_and_close_buttonClick() {
  // Saving comes first, since closing tells the logic that the form is gone.
  save_buttonClick();
  close_buttonClick();
}

void Tsimulate_map_form::simulate_track_buttonClick() {
  // The button has already flipped, so this is the state the user asks for. The logic may decide
  // otherwise, and sync_button then shows its answer.
  const bool down = simulate_track_button_->isChecked();
  logic_.track_button(down, true);
  sync_button();
}

void Tsimulate_map_form::sync_button() {
  const bool down = logic_.button_down();
  // setChecked does not emit clicked, so this cannot lead back into the click handler.
  if (simulate_track_button_->isChecked() != down) simulate_track_button_->setChecked(down);
  simulate_track_button_->setText(down ? kStopCaption : kStartCaption);
  simulate_track_button_->setEnabled(logic_.track_button_enabled);
  // Step 2 blinks the caption green to show where to start.
  simulate_track_button_->setStyleSheet(logic_.track_button_green ? "color: #008000" : QString());
}

// Copies the solver's latest figures into the labels and edits; nothing is computed here.
void Tsimulate_map_form::show_readouts() {
  const abm_solver_readout& r = logic_.assistant.solver.readout;
  label13_->setText(q(r.cluster_text));
  label1_->setText(q(r.step_text));
  deviation_wrap_->set_value(r.deviation);
  raw_deviation_wrap_->set_value(r.raw_deviation);
  nonlinearity_wrap_->set_value(r.track_nonlinearity);
}

void Tsimulate_map_form::Timer1Timer() {
  // The logic gets the current visibility before its tick, as the timer also runs while the window
  // is closed.
  logic_.set_visible(isVisible());
  logic_.tick();
  // A stop the tick made (the modem was lost) releases the button.
  sync_button();
  const std::string text = logic_.recording_text();
  // An empty text means there is no recording time to show, and the label is hidden.
  simulate_time_label_->setVisible(!text.empty());
  simulate_time_label_->setText(q(text));
  show_readouts();
}

void Tsimulate_map_form::timer_1sTimer() { logic_.tick_1s(); }

void Tsimulate_map_form::closeEvent(QCloseEvent* event) {
  // The logic is told before the base class handles the event and hides the dialog.
  logic_.form_closed();
  QDialog::closeEvent(event);
}

}  // namespace vz
