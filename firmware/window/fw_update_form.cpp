/*
 * Runs the firmware update window as three stages: choosing a file, writing it and showing the
 * verdict. fw_update_enter_stage switches between them, driven by the buttons, by fw_update_done
 * and by the timers. A picked or offered file goes through fw_select_file, which loads it and
 * checks it against the target before Next is enabled. The window keeps its own run state in
 * state_, but shares the start record, the two-stage record, the write progress and the flash
 * indicator with the code that writes. The one-second timer does the waiting work, and a second
 * timer holds a successful write back before its closing steps.
 */
#include "firmware/window/fw_update_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "app/panel/parameter_panel.h"
#include "app/shell/port_connection.h"
#include "app/shell/window_registry.h"
#include "app/widgets/file_dialogs.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "base/util/mono_clock.h"
#include "base/util/program_folder.h"
#include "devices/params/text_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "firmware/firmware_verification.h"
#include "firmware/fw_file_checks.h"
#include "firmware/fw_file_offer.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_name_match.h"
#include "firmware/fw_post_update_defaults.h"
#include "firmware/fw_start.h"
#include "firmware/fw_two_stage.h"
#include "firmware/fw_write_progress.h"
#include "firmware/window/fw_wizard_links.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr int kDesignWidth = 1057;
constexpr int kDesignHeight = 469;
// Page width used while the window is hidden or still at its design width, and whenever the
// measured width comes out under 200.
constexpr int kFallbackWidth = 843;
// How far fw_layout moves the progress controls down to clear the message panel: the first strip,
// created at 24, ends up at 90.
constexpr int kPanelShift = 66;
constexpr int kUpdateGroupHeight = 394;
constexpr double kShortErrorSeconds = 10;
constexpr double kStage2WaitSeconds = 120;
constexpr int kOkDelayMs = 8000;
// Bit of the target's hardware code that stage2_wait requires before it loads the full image.
constexpr uint16_t kBackForStage2Bit = 0x400;
// One top for each round. If kFwRounds grows without a new entry here, the missing one is zero and
// its strip lands at the top of the page.
constexpr int kStripTops[kFwRounds] = {24, 53, 81, 109, 138, 166, 194, 222};

const char* const kStructureNote =
    "Structure is all the Vodudoduz can check: the .hex carries no identity record, and the only device type "
    "available here is the one the target reports about itself.";

// The window in use. The language updater and the connection listener live in lists outside the
// window, so both test this pointer before they touch a form.
Tfw_update_form* the_form = nullptr;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Takes red from the low byte: 0x4080FF gives red 0xFF, green 0x80 and blue 0x40, an orange.
QColor bgr(uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

void set_colours(QWidget* w, uint32_t background, uint32_t text) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, bgr(background));
  p.setColor(QPalette::WindowText, bgr(text));
  w->setPalette(p);
  // Without this a plain child widget does not paint its Window colour and the parent shows
  // through.
  w->setAutoFillBackground(true);
}

void set_font(QWidget* w, int pixels, bool bold) {
  QFont f = w->font();
  f.setPixelSize(pixels);
  f.setBold(bold);
  w->setFont(f);
}

void set_text_colour(QWidget* w, uint32_t colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, bgr(colour));
  w->setPalette(p);
}

// A bold label of the update page, hidden until a verdict or a warning shows it.
QLabel* verdict_label(const QString& text, QWidget* parent, int pixels, uint32_t colour, const QRect& at) {
  auto* l = new QLabel(text, parent);
  set_font(l, pixels, true);
  set_text_colour(l, colour);
  l->setGeometry(at);
  l->hide();
  return l;
}

// Gives an empty string when there is no device or it has no CPU id row, so callers need no test
// of their own.
std::string short_cpu_text(const trobot_vodudoduz_parameters* d) {
  return d && d->rows.cpu_id ? d->rows.cpu_id->cpu_id_text() : std::string();
}

// The casts to uint8_t matter: std::tolower is undefined for negative values other than EOF, which
// a signed char above 0x7F would give.
bool same_text_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

// Null gives false, because dynamic_cast of a null pointer is null; callers that need a device
// test for one separately.
bool is_robot(const trobot_vodudoduz_parameters* d) {
  return dynamic_cast<const trobot_vodudoduz_parameters_robot*>(d) != nullptr;
}

trobot_vodudoduz_parameters* selected_device() {
  trobots_list* list = robots_list();
  return list ? list->selected_device() : nullptr;
}

// The write mode a hubrex or tarnex package takes from its extension; every other target
// takes Intel HEX.
bool has_extension(const std::string& path) {
  // Only the name is searched, so a dot in a folder does not count: "v1.2/image" has no extension,
  // and fw_select_file would append one.
  const std::string name = fw_file_name_without_folder(path);
  return name.find('.') != std::string::npos;
}

// Keeps the closing separator, so "fw/a.hex" gives "fw/". A bare name gives an empty string, for
// which the file button's handler puts in the folder the dialog was opened with.
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A HEX load from the window: its caption tells how far the file has been read, and the
// window's events run every hundred lines. Meanwhile the controls that could start a second
// load or a write (the image is still being filled) are off; the caption and their states
// come back as they were when the load ends.
class window_load final : public fw_load_progress {
 public:
  // The initialisers save the caption, the buttons and the timers before the body changes them.
  // The timers have to stop because lines_read runs the event loop: a tick of timer_1s could
  // otherwise enter stage2_wait or next_device_chain while the image is half filled, or put the
  // device's caption over the percentage.
  explicit window_load(Tfw_update_form& form)
      : form_(form),
        caption_(form.windowTitle()),
        next_enabled_(form.next_button->isEnabled()),
        select_enabled_(form.fw_update_file_select_button->isEnabled()),
        ok_delay_active_(form.ok_delay_timer->isActive()),
        timer_1s_active_(form.timer_1s->isActive()) {
    form.next_button->setEnabled(false);
    form.fw_update_file_select_button->setEnabled(false);
    form.ok_delay_timer->stop();
    form.timer_1s->stop();
  }
  // Runs on each way out of the scope, an exception from the loader included. A restarted QTimer
  // begins a full interval, so an interrupted success delay counts its eight seconds from the
  // start again.
  ~window_load() {
    form_.setWindowTitle(caption_);
    form_.next_button->setEnabled(next_enabled_);
    form_.fw_update_file_select_button->setEnabled(select_enabled_);
    if (ok_delay_active_) form_.ok_delay_timer->start();
    if (timer_1s_active_) form_.timer_1s->start();
  }
  window_load(const window_load&) = delete;
  window_load& operator=(const window_load&) = delete;

  void lines_read(int32_t, int32_t percent) override {
    form_.setWindowTitle(QStringLiteral("File processing: %1 %").arg(percent));
    QCoreApplication::processEvents();
  }
  // A warning the load went on after ("Too short file: size= 5") is shown as the box it is.
  void tell(const fw_load_result& loaded) {
    if (!loaded.warning.empty()) message_dlg_over(static_cast<QWidget*>(&form_), loaded.warning, dlg_error, btn_ok);
  }

 private:
  Tfw_update_form& form_;
  const QString caption_;
  const bool next_enabled_, select_enabled_, ok_delay_active_, timer_1s_active_;
};

class form_language : public tlang_updator {
 public:
  explicit form_language(Tfw_update_form& form) : form_(form) {}
  // The list outlives a window made and dropped by a test.
  void update() override {
    if (the_form == &form_) form_.apply_captions();
  }

 private:
  Tfw_update_form& form_;
};

}  // namespace

// ---- The block strip panel ----

bool fw_strip_panel::recompute() {
  // Takes the strip's columns afresh from the shared write progress for the present width. The
  // answer of fw_strip_columns is passed on: on false paintEvent draws nothing, and
  // fw_paint_block_strip asks for no repaint.
  const fw_write_progress_record& p = fw_write_progress();
  current = fw_strip_is_current(p, strip);
  group_run = p.group_run;
  return fw_strip_columns(p, strip, width(), columns);
}

void fw_strip_panel::paintEvent(QPaintEvent*) {
  if (!recompute()) return;
  QPainter p(this);
  const int h = height();
  // Each column is one pixel wide, so the loop also stops at the widget's right edge.
  for (size_t c = 0; c < columns.size() && int(c) < width(); ++c) {
    const fw_strip_column& col = columns[c];
    p.setPen(bgr(fw_strip_column_colour(col, current, group_run)));
    p.drawLine(int(c), 1, int(c), h - 1);
    // A column that is behind gets a second, shorter line over the first, so its status colour
    // fills the middle and the first colour remains as a rim. At a height of 24 the outer line
    // runs from 1 to 23 and the inner one from 4 to 18.
    if (col.state == fw_strip_behind) {
      p.setPen(bgr(fw_strip_status_colour(col.status)));
      p.drawLine(int(c), 4, int(c), h - 6);
    }
  }
}

// ---- Creation ----

Tfw_update_form* fw_update_form() { return the_form; }

// create_controls has to come first, since the captions, the layout and the stage switch all use
// the widgets it makes. The layout call with opening set also clears the note and the refusal
// before the file page is entered.
Tfw_update_form::Tfw_update_form(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("Tfw_update_form");
  create_controls();
  apply_captions();
  language_updaters().add(std::make_unique<form_language>(*this));
  state_.last_folder = exe_folder();
  the_form = this;
  // Captures nothing and goes through the_form, so a status change after the window is gone does
  // nothing.
  add_connection_status_listener([] {
    if (the_form) the_form->fw_link_changed_probe();
  });
  resize(kDesignWidth, kDesignHeight);
  fw_layout(true);
  fw_update_enter_stage(fw_stage_file_select);
}

// Clears the pointer only if it still names this window, so a window made later stays registered.
Tfw_update_form::~Tfw_update_form() {
  if (the_form == this) the_form = nullptr;
}

// Builds the widget tree once: the file page and the update page share the left panel, two memos
// stand to the right and the buttons run along the bottom. Qt's parents own the widgets and timers
// made here. Positions given inside the pages are starting values, many of which fw_layout
// replaces.
void Tfw_update_form::create_controls() {
  setWindowTitle(q(ml_string(s_fwuf_caption)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* panel_main = new QWidget(this);
  auto* main_row = new QHBoxLayout(panel_main);
  main_row->setContentsMargins(0, 0, 0, 0);
  main_row->setSpacing(0);
  outer->addWidget(panel_main, 1);

  panel_ltop_ = new QWidget(panel_main);
  auto* ltop = new QVBoxLayout(panel_ltop_);
  ltop->setContentsMargins(4, 2, 4, 2);
  ltop->setSpacing(2);
  main_row->addWidget(panel_ltop_, 1);

  panel_top1_ = new QWidget(panel_ltop_);
  panel_top1_->setFixedHeight(24);
  ltop->addWidget(panel_top1_);
  update_all_checkbox = new QCheckBox("Update all similar beacons", panel_top1_);
  update_all_checkbox->setGeometry(8, 0, 316, 22);
  fw_err_msg_label = new QLabel("Firmware file  name does not correspond to device", panel_top1_);
  set_colours(fw_err_msg_label, 0x0000FF, 0xFFFFFF);
  set_font(fw_err_msg_label, 12, true);
  fw_err_msg_label->setGeometry(328, 0, 500, 22);
  fw_err_msg_label->hide();
  apply_default_after_update_check = new QCheckBox("Apply default settings after update", panel_top1_);
  // Stands on the same spot as fw_err_msg_label. fw_show_short_error hides the box while the error
  // is up, and timer_1sTimer or a new opening brings it back.
  apply_default_after_update_check->setGeometry(328, 0, 300, 22);
  // Set before the signal is connected, so showing the stored setting does not save it again.
  apply_default_after_update_check->setChecked(gparams().apply_default_after_update);
  connect(apply_default_after_update_check, &QCheckBox::toggled, this,
          [this](bool on) { apply_default_after_update_checkChange(on); });

  // The file page.
  stage_filesel_group = new QGroupBox(panel_ltop_);
  ltop->addWidget(stage_filesel_group, 1);
  auto* file_client = new QWidget(stage_filesel_group);
  auto* file_box = new QVBoxLayout(stage_filesel_group);
  file_box->setContentsMargins(2, 16, 2, 2);
  file_box->addWidget(file_client);
  fw_update_file_label = new QLabel(file_client);
  fw_update_file_edit = new QLineEdit(file_client);
  // Read-only, so the shown path changes only through fw_set_file, together with selected_file_.
  fw_update_file_edit->setReadOnly(true);
  {
    QPalette p = fw_update_file_edit->palette();
    p.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    fw_update_file_edit->setPalette(p);
  }
  fw_update_file_select_button = new QPushButton(file_client);
  connect(fw_update_file_select_button, &QPushButton::clicked, this,
          [this] { fw_update_file_select_buttonClick(true); });
  sel_refusal_label = new QLabel(file_client);
  sel_refusal_label->setWordWrap(true);
  sel_refusal_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  set_colours(sel_refusal_label, 0x0000FF, 0xFFFFFF);
  set_font(sel_refusal_label, 12, true);
  sel_refusal_label->hide();
  // The name rule stands in the window: "*.hex" in the dialog alone does not say which
  // names this device takes.
  fw_name_rule_label = new QLabel(file_client);
  fw_name_rule_label->setObjectName("fw_name_rule_label");
  fw_name_rule_label->setWordWrap(true);
  fw_name_rule_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  fw_name_rule_label->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // The update and verdict page.
  stage_fw_update_group = new QGroupBox(panel_ltop_);
  stage_fw_update_group->setFixedHeight(kUpdateGroupHeight);
  ltop->addWidget(stage_fw_update_group);
  ltop->addStretch(0);
  auto* update_client = new QWidget(stage_fw_update_group);
  auto* update_box = new QVBoxLayout(stage_fw_update_group);
  update_box->setContentsMargins(2, 16, 2, 2);
  update_box->addWidget(update_client);
  fw_update_label = new QLabel(update_client);
  fw_update_label->setGeometry(14, 10, 785, 14);
  fw_update_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  fw_update_progress = new QProgressBar(update_client);
  fw_update_progress->setGeometry(14, 25, 785, 16);
  fw_update_progress->setRange(0, 100);
  fw_update_progress->setTextVisible(false);
  fw_update_progress->hide();
  not_disconnect_label = verdict_label("Don't unplug device from USB !!!", update_client, 13, 0x4080FF,
                                       QRect(240, 7, 400, 18));
  for (int i = 0; i < kFwRounds; ++i) {
    // Strip numbers passed to the panel count from one, while the object names run one further:
    // the strip of round 1 is named fw_update_progress2.
    strips[size_t(i)] = new fw_strip_panel(update_client, i + 1);
    strips[size_t(i)]->setObjectName(q("fw_update_progress" + std::to_string(i + 2)));
    strips[size_t(i)]->setGeometry(14, kStripTops[i], 785, 24);
    strips[size_t(i)]->hide();
  }
  fw_update_progress_res = new QFrame(update_client);
  fw_update_progress_res->setGeometry(14, 256, 785, 24);
  set_colours(fw_update_progress_res, 0x008000, 0);
  fw_update_progress_res->hide();
  label_success = verdict_label("Firmware update successfully completed", update_client, 16, 0x008000,
                                QRect(14, 282, 785, 22));
  label_fail = verdict_label(q(ml_string(s_fwuf_fw_update_failed)), update_client, 16, 0x0000FF, QRect(14, 304, 785, 22));
  // The progress controls move below the message panel; the label and the USB warning are
  // placed by the layout itself.
  for (QWidget* w : std::initializer_list<QWidget*>{fw_update_progress, fw_update_progress_res, label_success, label_fail})
    remembered_.push_back({w, w->y()});
  // The tops are taken here, before fw_layout has moved anything. It shifts from these values and
  // not from the current position, so repeated resizes do not add the shift up.
  for (fw_strip_panel* s : strips) remembered_.push_back({s, s->y()});
  fw_msg_panel = new QFrame(update_client);
  fw_msg_panel->setAutoFillBackground(true);
  fw_msg_panel->hide();
  fw_msg_label = new QLabel(fw_msg_panel);
  fw_msg_label->setWordWrap(false);
  set_font(fw_msg_label, 21, true);

  auto side_panel = [&](const char* caption, QPlainTextEdit*& memo) {
    auto* panel = new QWidget(panel_main);
    panel->setFixedWidth(104);
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(2, 2, 2, 2);
    box->addWidget(new QLabel(caption, panel));
    memo = new QPlainTextEdit(panel);
    memo->setReadOnly(true);
    box->addWidget(memo, 1);
    main_row->addWidget(panel);
  };
  side_panel("Errors in packets", err_memo);
  side_panel("Devices list", devices_list_memo);

  auto* panel_bottom = new QWidget(this);
  panel_bottom->setFixedHeight(40);
  outer->addWidget(panel_bottom);
  cancel_button = new QPushButton(panel_bottom);
  cancel_button->setGeometry(16, 8, 113, 25);
  connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_buttonClick(); });
  next_device_label = new QLabel("Insert next device of the same type for update", panel_bottom);
  set_colours(next_device_label, 0x00FF00, 0);
  next_device_label->setGeometry(136, 13, 370, 16);
  next_device_label->hide();
  next_button = new QPushButton(panel_bottom);
  next_button->setGeometry(519, 8, 129, 25);
  connect(next_button, &QPushButton::clicked, this, [this] { next_buttonClick(); });
  cancel_button->setText(q(ml_string(s_gen_cancel_h)));
  next_button->setText(q(ml_string(s_gen_next_ptr)));

  // Started by the done stage after a successful write. A QTimer repeats by default, so
  // ok_delay_timerTimer has to stop it.
  ok_delay_timer = new QTimer(this);
  ok_delay_timer->setInterval(kOkDelayMs);
  connect(ok_delay_timer, &QTimer::timeout, this, [this] { ok_delay_timerTimer(); });
  // Created stopped. fw_open_for_device starts it, closeEvent stops it, and the end of a first
  // stage starts it again for the wait.
  timer_1s = new QTimer(this);
  timer_1s->setInterval(1000);
  connect(timer_1s, &QTimer::timeout, this, [this] { timer_1sTimer(); });
}

// Runs at creation and again when the language changes. It leaves the window caption and the texts
// of Next and Cancel alone, because those depend on the target and the stage.
void Tfw_update_form::apply_captions() {
  fw_update_file_label->setText(q(ml_string(s_fwuf_file_of_firmware)));
  fw_update_file_select_button->setText(q(ml_string(s_fwuf_openfile_button)));
  stage_filesel_group->setTitle(q(ml_string(s_fwuf_select_file_with_firmware)));
}

// ---- Opening ----

std::string Tfw_update_form::target_name() const {
  return state_.target ? device_display_name(state_.target) : std::string();
}

// Keeps the earlier caption until the target is awake and its identification is complete;
// timer_1sTimer calls it again each second, so a late identification is picked up. Characters
// below 32 become spaces, which keeps a name with a line break or a tab on one line.
void Tfw_update_form::refresh_caption() {
  trobot_vodudoduz_parameters* t = state_.target;
  if (!t || !t->is_awake() || t->identification_incomplete()) return;
  std::string name = device_display_name(t);
  for (char& c : name)
    if (uint8_t(c) < 32) c = ' ';
  setWindowTitle(q(ml_string(s_fwuf_caption_for) + name));
}

// Opens the window for one device: clears what the last run left, enters the file page, shows the
// window and has a file offered. If the window is already open, a running write or the same device
// only brings it to the front. For another device the whole reset runs, or an old error, refusal
// or second-stage wait would carry over to the new target.
void Tfw_update_form::fw_open_for_device(trobot_vodudoduz_parameters* device) {
  if (!device) return;
  if (isVisible()) {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    // An update in progress is never disturbed by a second open.
    if (state_.stage == fw_stage_update || device == state_.target) return;
  }
  fw_wizard_links()->cancel_post_update_defaults();
  // A window opened by hand is not a command file's run, so the offer of a next device is allowed
  // again after the write.
  state_.command_chain = false;
  next_device_label->hide();
  timer_1s->start();
  cancel_button->setText(q(ml_string(s_gen_cancel_h)));
  state_.target = device;
  fw_start_state().target_cpu_id = short_cpu_text(device);
  fw_start_state().write_ok = false;
  fw_two_stage().state = fw_two_stage_none;
  state_.error_text.clear();
  refresh_caption();
  fw_layout(true);
  fw_set_file({});
  state_.abort = false;
  cancel_button->show();
  next_button->setText(q(ml_string(s_gen_next_ptr)));
  group_update_availability();
  if (!fw_update_enter_stage(fw_stage_file_select)) return;
  show();
  // Offered after show(), because moving the focus to the file box or to Next depends on their
  // being visible.
  fw_update_file_select_buttonClick(false);
  // Tries the last accepted file again when the opening brought no offer, and forgets it if it
  // does not fit this device. It is loaded and checked afresh. An offered file that was refused
  // does not lead here, since refuse() has emptied last_file by then.
  const bool kept = !selected_file_.empty() && refusal_.empty();
  if (!kept && !state_.last_file.empty()) {
    if (fw_file_fits_device(state_.last_file, state_.target))
      fw_select_file(state_.last_file, state_.last_kind, false);
    else
      state_.last_file.clear();
  }
}

void Tfw_update_form::group_update_availability() {
  if (!state_.target) return;
  const fw_group_answer a = fw_wizard_links()->group_availability(state_.target);
  update_all_checkbox->setEnabled(a.offered);
  // The tick goes too, not just the enabling: ok_delay_timerTimer reads isChecked alone when it
  // decides whether to offer a next device.
  if (!a.offered) update_all_checkbox->setChecked(false);
  update_all_checkbox->setText(q(a.caption + (a.reason.empty() ? "" : " - n/a here")));
  const std::string hint =
      a.caption + (a.reason.empty() ? " - flashes every device of the same kind, one after another, with this same file."
                                    : " - " + a.reason);
  update_all_checkbox->setToolTip(q(hint));
  panel_top1_->setToolTip(q(hint));
  apply_default_after_update_check->setToolTip(
      "After a successful update, write this device's DEFAULT settings back into it.");
}

// A tick on a disabled box does not count; set_update_all_enabled can disable the box and leave
// the tick standing.
bool Tfw_update_form::update_all_checked() {
  return update_all_checkbox->isEnabled() && update_all_checkbox->isChecked();
}

// ---- Stages ----

void Tfw_update_form::restore_update_page() {
  stage_fw_update_group->show();
  stage_fw_update_group->raise();
  next_device_label->hide();
}

// Switches the page and starts the stage's work. Both pages are hidden and Next is disabled first,
// so each case turns on just what it needs. The update case starts the write, and fw_update_done
// later enters the done case. A value that is none of the three stages gives a message and false,
// on which next_buttonClick closes the window.
bool Tfw_update_form::fw_update_enter_stage(fw_update_stage stage) {
  // Set before the rest, because fw_update_next_enabled and fw_refresh_msg_panel, both called
  // below, test the stage.
  state_.stage = stage;
  stage_filesel_group->hide();
  stage_fw_update_group->hide();
  next_button->setEnabled(false);
  switch (stage) {
    case fw_stage_file_select:
      stage_filesel_group->show();
      stage_filesel_group->raise();
      fw_refresh_file_notice();
      fw_update_next_enabled();
      return true;
    case fw_stage_update: {
      // Skipped for a write that next_device_chain starts, which raises auto_advance for just that
      // call.
      if (!state_.auto_advance) fw_usb_units_at_start();
      state_.default_armed = false;
      state_.cut = false;
      state_.own_label.clear();
      restore_update_page();
      fw_update_progress->setValue(0);
      label_success->hide();
      label_fail->hide();
      fw_update_progress_res->hide();
      not_disconnect_label->hide();
      stage_fw_update_group->setTitle(q(ml_string(s_fwuf_fw_upload) + ": " + fw_file_short_name()));
      stage_fw_update_group->setToolTip(selected_file_.empty() ? QString()
                                                               : q(selected_file_ + "\n" + kStructureNote));
      fw_update_label->setText(q(ml_string(s_fwuf_uploading)));
      next_button->setText(q(ml_string(s_gen_next_repeat)));
      state_.abort = false;
      // The counters are reset before the panel refresh and the event run below, or the strips
      // could paint the previous write's blocks once more.
      fw_write_progress().block_count = 0;
      fw_write_progress().current_block = -1;
      fw_write_progress().target_address = -1;
      fw_refresh_msg_panel(true);
      QCoreApplication::processEvents();
      // The flash time-outs must be in force before the write starts; the done stage puts the
      // standard ones back.
      fw_com_timeouts_flash();
      fw_start_write(false);
      return true;
    }
    case fw_stage_done: {
      restore_update_page();
      fw_com_timeouts_std();
      trobot_vodudoduz_parameters* device = state_.target;
      // Without a target the selected device is read again instead, unless it is a robot.
      if (!device) {
        trobot_vodudoduz_parameters* sel = selected_device();
        if (sel && !is_robot(sel)) device = sel;
      }
      if (device) device->read_all_blocks(true);
      // An aborted run still gets the standard time-outs and the new reading above, but no
      // verdict.
      if (state_.abort) return true;
      if (!fw_start_state().write_ok) {
        std::string text = ml_string(s_fwuf_upload_error);
        // A specific error takes the place of the general text and is used up here, so it cannot
        // turn up again at a later failure.
        if (!state_.error_text.empty()) {
          text = state_.error_text;
          state_.error_text.clear();
        }
        fw_update_label->setText(q(text));
        fw_update_progress_res->hide();
        label_success->hide();
        label_fail->show();
        next_button->setEnabled(true);
        next_button->setText(q(ml_string(s_gen_next_repeat)));
      } else {
        QCoreApplication::processEvents();
        if (device) {
          const bool on_usb = device->is_device0();
          not_disconnect_label->setVisible(on_usb);
          // Cleared now, so that timer_1sTimer cuts the delay short only for a reconnection
          // noticed after this point.
          if (on_usb) state_.reconnected = false;
        }
        // Success is not announced here. The delay ends in ok_delay_timerTimer, and the success
        // label waits for fw_refresh_msg_panel to see the indicator confirmed.
        ok_delay_timer->start();
      }
      fw_refresh_msg_panel(true);
      return true;
    }
  }
  message_dlg("Internal error in \"fw_update_enter_stage\" - unknown stage: " + std::to_string(int(stage)), dlg_error,
              btn_ok);
  return false;
}

void Tfw_update_form::back_to_file_select() { fw_update_enter_stage(fw_stage_file_select); }

// Notes that the write was cut off and prepares the text for it without changing the stage. The
// done stage shows error_text when the run ends as failed, and cut_write_port_back adds its
// message later.
void Tfw_update_form::write_cut(const std::string& text) {
  state_.cut = true;
  state_.cut_back_told = false;
  state_.error_text = text + ". Once the port is back and the device answers, press " + ml_string(s_gen_next_repeat) +
                      " to write the image again from its first block.";
}

// Tells the operator once that the write can be repeated; timer_1sTimer asks each second and
// cut_back_told keeps it to one message. It waits for an open port, an active target and a known
// version from both the target and device0. own_label keeps the text standing, as
// fw_refresh_msg_panel would otherwise replace it with the band's.
void Tfw_update_form::cut_write_port_back() {
  if (!state_.cut || state_.cut_back_told || state_.stage != fw_stage_done) return;
  trobot_vodudoduz_parameters* t = state_.target;
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!robot_port_opened() || !t || !t->active || !t->version_known || !d0 || !d0->version_known) return;
  state_.cut_back_told = true;
  state_.own_label = "The port is back and " + target_name() + " answers again on " +
                     version_text_or_unknown(t->firmware_major, t->firmware_minor, t->firmware_build) +
                     ": nothing of the cut-off write was installed. Press " + ml_string(s_gen_next_repeat) +
                     " to write " + fw_file_short_name() + " again from its first block.";
  set_label_text(fw_update_label, state_.own_label);
  next_button->setEnabled(true);
}

// Ends a write. On failure the two-stage state chooses the error text and then falls back to none;
// on success it is left for ok_delay_timerTimer to advance. The outcome and the error text must be
// stored before the done stage is entered, because that stage reads both.
void Tfw_update_form::fw_update_done(bool ok) {
  fw_two_stage_record& ts = fw_two_stage();
  if (!ok) {
    if (ts.state == fw_two_stage_first)
      state_.error_text = ml_string(s_fwuf_stage1_failed_unchanged);
    else if (ts.state == fw_two_stage_waiting || ts.state == fw_two_stage_second)
      state_.error_text = ml_string(s_fwuf_stage2_failed_intermediate);
    ts.state = fw_two_stage_none;
  }
  // The restart watch must never keep the verdict from being shown.
  try {
    fw_expect_allow_table(fw_file_in_install_tree());
    fw_confirm_arm(state_.target, ok, update_all_checked(), fw_job_file_name(), fw_job_device_name());
  } catch (const std::exception&) {
  }
  fw_start_record& st = fw_start_state();
  // Saved before the flag is cleared. A successful command file run arms the Default already here,
  // without waiting for the success delay.
  const bool command_run = st.cmd_update_pending;
  st.cmd_update_pending = false;
  st.write_ok = ok;
  if (ok && command_run && gparams().apply_default_after_update) arm_default_for_target();
  fw_update_enter_stage(fw_stage_done);
  group_update_availability();
}

// ---- Buttons ----

void Tfw_update_form::next_buttonClick() {
  // Raised on each press and lowered when the update stage is entered. From the done stage a press
  // repeats the write with the same file, after checking its name, device0's answers and the role;
  // from the file page it moves on to the write.
  state_.abort = true;
  trobot_vodudoduz_parameters* t = state_.target;
  const std::string short_name = fw_file_name_without_folder(selected_file_);
  if (state_.stage == fw_stage_done) {
    // The repeat leaves the cut-off write behind: with own_label empty the band's texts may use
    // the label again.
    state_.cut = false;
    state_.own_label.clear();
    std::string reason;
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
    const std::string d0_name = device_display_name(d0);
    if (!fw_file_name_matches_device(selected_file_, t))
      reason = "the image " + short_name + " does not match " + target_name() + " by its file name";
    else if (!d0 || !d0->is_awake())
      reason = d0_name + " is asleep or not answering - nothing can be written to it " +
               "until it is awake. This is not about the file.";
    else if (!d0->version_known)
      reason = d0_name + " has not reported its version yet, so what it is running " +
               "is unknown - the update is not offered until it answers. " + "This is not about the file.";
    if (!reason.empty()) {
      // A refused repeat stays in the done stage. The reason goes out through the flash link, and
      // the refresh below makes the message panel show the indicator's new state.
      fw_links().flash->flash_refused(fw_job_device_name(), reason);
      fw_show_short_error("Firmware REFUSED - see the message above");
      fw_refresh_msg_panel(true);
      return;
    }
    if (fw_role_gate(selected_file_, t, reason)) {
      fw_update_enter_stage(fw_stage_update);
    } else {
      fw_set_refusal(reason);
      fw_show_short_error("Firmware REFUSED - see the file page");
    }
    return;
  }
  // A file accepted as fw_mode_named_file skips the name and role checks here, just as it does in
  // fw_select_file.
  const bool other_file = fw_start_state().write_mode == fw_mode_named_file;
  const bool name_ok = other_file || fw_file_name_matches_device(selected_file_, t);
  std::string reason;
  const bool role_ok = other_file || fw_role_gate(selected_file_, t, reason);
  if (name_ok && role_ok) {
    // Relies on the order of the enum: the value after the file page must be the update stage.
    if (!fw_update_enter_stage(fw_update_stage(int(state_.stage) + 1))) close();
  } else if (!name_ok) {
    fw_set_refusal(ml_string(s_fwuf_name_not_device) + " - " + short_name + " does not match " + target_name() +
                   " by its file name. Choose this device's own image.");
    fw_show_short_error("Firmware REFUSED - see the reason below");
  } else {
    fw_set_refusal(reason);
  }
}

// Drops the run without a verdict: the success flag, the two-stage state and the error text are
// cleared so that none of them reaches the next opening. A selected device that is not a robot
// gets a reread deadline ten seconds ahead.
void Tfw_update_form::cancel_buttonClick() {
  state_.abort = true;
  if (trobot_vodudoduz_parameters* sel = selected_device(); sel && !is_robot(sel))
    sel->reread_deadline = mono_now() + 10;
  fw_start_state().write_ok = false;
  fw_two_stage().state = fw_two_stage_none;
  state_.error_text.clear();
  if (!isVisible()) show();
  close();
}

// Stopping the one-second timer also ends the wait for a second stage and the search for a next
// device. Each close acknowledges the flash indicator, but its verdict is dismissed only when the
// setting asks for it.
void Tfw_update_form::closeEvent(QCloseEvent* e) {
  state_.abort = true;
  timer_1s->stop();
  flash_indicator().acknowledge();
  if (gparams().fw_close_clears_verdict) flash_indicator().dismiss();
  QWidget::closeEvent(e);
}

// This box and the one on the parameter panel mirror one setting. The guard ends the circle if
// passing the change to the panel comes back here, and it keeps timer_1sTimer from adjusting the
// box meanwhile.
void Tfw_update_form::apply_default_after_update_checkChange(bool checked) {
  if (apply_default_sync_guard) return;
  apply_default_sync_guard = true;
  gparams().apply_default_after_update = checked;
  save_global_params();
  if (auto* panel = dynamic_cast<Tvodudoduz_symb_form*>(window_instance("Tvodudoduz_symb_form")))
    panel->set_apply_default_after_update(checked);
  apply_default_sync_guard = false;
}

// ---- Timers ----

void Tfw_update_form::ok_delay_timerTimer() {
  // Closes a successful write, called when the delay runs out or earlier by timer_1sTimer;
  // stopping the timer keeps it to one run. After a first stage it only changes the state to
  // waiting, sets a deadline 120 seconds ahead and returns, so the closing steps and the Default
  // wait for the second stage.
  fw_update_progress->setValue(100);
  not_disconnect_label->hide();
  ok_delay_timer->stop();
  fw_two_stage_record& ts = fw_two_stage();
  if (ts.state == fw_two_stage_first) {
    ts.state = fw_two_stage_waiting;
    state_.stage2_deadline = mono_now() + kStage2WaitSeconds;
    fw_update_label->setText(q(ml_string(s_fwuf_stage1_done_waiting)));
    // stage2_wait is called from this timer alone, so it has to be running for the wait to end.
    timer_1s->start();
    return;
  }
  if (ts.state == fw_two_stage_second) ts.state = fw_two_stage_none;
  cancel_button->setText("OK");
  trobot_vodudoduz_parameters* t = state_.target;
  if (state_.command_chain) {
    // A command file's run offers no next device: with the label hidden and the timer stopped,
    // next_device_chain has nothing to act on.
    next_device_label->hide();
    timer_1s->stop();
  } else {
    const bool on_own_port = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(t) != nullptr;
    // Offered for a target that is device0, or for one on its own USB port when the group update
    // is not ticked. A true result implies that t is not null, which the next line relies on when
    // it calls t.
    const bool offer_next = t && (t->is_device0() || (!update_all_checkbox->isChecked() && on_own_port));
    next_device_label->setVisible(offer_next && !t->has_capability_bit5());
  }
  fw_refresh_msg_panel(true);
  // An idle indicator has no state to take a verdict from, so neither success nor failure is shown
  // and the text claims no more than that the data was sent.
  if (flash_indicator().state() == fw_flash_idle) {
    fw_update_label->setText("Firmware streamed - NOT confirmed: no version has been read back from the device yet");
    label_success->hide();
    label_fail->hide();
    fw_update_progress_res->hide();
  }
  if (gparams().apply_default_after_update) arm_default_for_target();
}

void Tfw_update_form::arm_default_for_target() {
  // The id kept when the window opened may predate the device's identification (the all-zero
  // "000000"), and armed with it the Default would go to any device that shows no id either,
  // the modem among them: the target's own id is taken again now that it has answered.
  std::string& cpu = fw_start_state().target_cpu_id;
  if (!is_cpu_id_text(cpu) && state_.target) cpu = short_cpu_text(state_.target);
  // Lets fw_refresh_msg_panel show a failure of this Default in the done stage; the next write
  // clears it.
  state_.default_armed = true;
  fw_wizard_links()->arm_post_update_defaults(cpu);
}

// The window's work of each second: it ends the success delay early, takes down an expired error,
// follows the setting and the target's name, and then either waits for the second stage or looks
// for a next device. The last two exclude each other, or a newly inserted unit could become the
// target while the first one still needs its full image.
void Tfw_update_form::timer_1sTimer() {
  trobot_vodudoduz_parameters* sel = selected_device();
  // Cuts the delay short once the USB device has been reconnected and the selected device is
  // active. isHidden asks for the label's own state; isVisible would also be false whenever the
  // window itself is not shown.
  if (ok_delay_timer->isActive() && !not_disconnect_label->isHidden() && robot_port_opened() && state_.reconnected &&
      sel && sel->active)
    ok_delay_timerTimer();
  // Zero means that no error is up. The error and the check box share one place, so they change
  // together.
  if (error_label_expiry_ > 0 && mono_now() > error_label_expiry_) {
    error_label_expiry_ = 0;
    fw_err_msg_label->hide();
    apply_default_after_update_check->show();
  }
  if (!apply_default_sync_guard && apply_default_after_update_check->isChecked() != gparams().apply_default_after_update) {
    // The setting can change outside this window. Blocking the signal lets the box follow without
    // saving the setting again.
    const QSignalBlocker quiet(apply_default_after_update_check);
    apply_default_after_update_check->setChecked(gparams().apply_default_after_update);
  }
  refresh_caption();
  cut_write_port_back();
  // During the wait no refresh is made from here, so the waiting text stays in the label.
  const bool waiting_for_stage2 = fw_two_stage().state == fw_two_stage_waiting && state_.stage != fw_stage_update;
  if (!waiting_for_stage2) {
    fw_refresh_msg_panel(false);
    next_device_chain();
  } else {
    stage2_wait();
  }
}

// Works only while the label asking for the next device is up. A new unit must be awake and
// identified, and its id may not be empty, "000000", the last target's own or one that
// fw_usb_unit_was_present knows. If the present file suits it by role and name, the write starts
// without a key press; otherwise the file page opens with an image offered for this unit.
void Tfw_update_form::next_device_chain() {
  if (!isVisible() || next_device_label->isHidden()) return;
  trobot_vodudoduz_parameters* sel = selected_device();
  if (!sel || is_robot(sel) || !sel->is_awake() || sel->identification_incomplete()) return;
  const std::string id = short_cpu_text(sel);
  if (id.empty() || id == "000000" || same_text_ignoring_case(id, fw_start_state().target_cpu_id) ||
      fw_usb_unit_was_present(id))
    return;
  // The unit becomes the target at once, so the id comparison above keeps the next tick from
  // picking it again.
  state_.target = sel;
  fw_start_state().target_cpu_id = id;
  refresh_caption();
  std::string reason;
  const bool role_ok = fw_role_gate(selected_file_, sel, reason);
  const std::string press = ". Press " + ml_string(s_gen_next_ptr) + " to flash it.";
  if (role_ok && fw_file_name_matches_device(selected_file_, sel)) {
    cancel_button->setText(q(ml_string(s_gen_cancel_h)));
    state_.auto_advance = true;
    // Lowers auto_advance when the stage call returns or throws. Left raised, it would make the
    // operator's own next start skip fw_usb_units_at_start.
    struct clear_flag {
      bool& flag;
      ~clear_flag() { flag = false; }
    } guard{state_.auto_advance};
    fw_update_enter_stage(fw_stage_update);
    return;
  }
  // Hiding the label ends the chain, so no other unit is taken while the operator decides on the
  // new file.
  next_device_label->hide();
  // Made without interaction, so a note is not cleared by it. If the offered file is refused, the
  // page shows the refusal in place of the note set below.
  fw_auto_offer(false);
  if (role_ok)
    fw_set_substitution_note(ml_string(s_fwuf_name_not_device) + " - this device's own firmware image is now selected" +
                             press);
  else
    fw_set_substitution_note("This unit is a different kind of device - " + reason +
                             ". The previous file was NOT kept; this device's own " + "firmware image is now selected" +
                             press);
  fw_update_enter_stage(fw_stage_file_select);
}

// Asked each second after a first stage. Once the target is awake with a known version and has bit
// 0x400 in its hardware code, the full image is loaded and written. Until then it returns quietly
// as long as the deadline has not passed; a missed deadline or a failed load ends the run as a
// failure.
void Tfw_update_form::stage2_wait() {
  fw_two_stage_record& ts = fw_two_stage();
  trobot_vodudoduz_parameters* t = state_.target;
  if (t && t->is_awake() && t->version_known && (t->hardware_code & kBackForStage2Bit)) {
    ts.state = fw_two_stage_second;
    bool loaded = false;
    {
      // The block ends the load's guard before the stage changes. Its destructor restores the old
      // caption, buttons and timers, which would otherwise undo what the update stage sets.
      window_load progress(*this);
      const fw_load_result result = fw_hex_load(program_fw_image(), ts.full_file_name, &progress);
      progress.tell(result);
      loaded = result.ok;
    }
    if (loaded) {
      fw_set_file(ts.full_file_name);
      state_.offered = true;
      fw_start_state().write_mode = fw_mode_hex;
      fw_update_enter_stage(fw_stage_update);
      // Set after the stage is entered, because entering writes its own label and title.
      fw_update_label->setText(q(ml_string(s_fwuf_stage2_full)));
      stage_fw_update_group->setTitle(q(ml_string(s_fwuf_stage2_full_head) + ": " +
                                        fw_file_name_without_folder(ts.full_file_name)));
      return;
    }
  } else if (mono_now() <= state_.stage2_deadline) {
    return;
  }
  // With the state already at none, fw_update_done keeps the error text given here.
  ts.state = fw_two_stage_none;
  state_.error_text = ml_string(s_fwuf_stage2_failed_intermediate);
  fw_update_done(false);
}

// ---- The file page ----

void Tfw_update_form::refuse(const std::string& text) {
  // Drops the file altogether: the box is emptied and the last file forgotten, so reopening the
  // window cannot bring it back. fw_set_refusal alone leaves the selection in place.
  fw_set_file({});
  state_.last_file.clear();
  fw_set_refusal(text);
  log_event("firmware file refused at selection", text);
}

// Loads a file and takes it through the checks in order: readable, the target's version known, the
// name, the role. The first failure refuses the file, and accepted skips the checks after it. A
// file of kind fw_mode_named_file passes without the name and role checks. The interactive flag
// also clears an old note and allows the box about a device that is not connected.
void Tfw_update_form::fw_select_file(const std::string& path, int32_t kind, bool interactive) {
  // An appended section a HEX file left must not travel with a package loaded next.
  program_fw_image().reset();
  refusal_.clear();
  if (interactive) note_.clear();
  std::string file = path;
  fw_load_result loaded;
  {
    // Confined to this block so that its destructor runs before fw_update_next_enabled below; the
    // other way round, the saved button state would overwrite the new one.
    window_load progress(*this);
    switch (kind) {
      case fw_mode_hex:
        // A name without an extension gets the one of its kind: "image" is loaded as "image.hex",
        // or as "image.gz" in the package case.
        if (!has_extension(file)) file += ".hex";
        loaded = fw_hex_load(program_fw_image(), file, &progress);
        break;
      case fw_mode_gz_package:
        if (!has_extension(file)) file += ".gz";
        loaded = fw_bin_load(program_fw_image(), file);
        break;
      default:
        loaded = fw_named_file_load(program_fw_image(), file);
        break;
    }
    progress.tell(loaded);
  }
  fw_set_file(loaded.ok ? file : std::string());
  if (fw_update_file_edit->isVisible()) fw_update_file_edit->setFocus();
  bool accepted = loaded.ok;
  const std::string short_name = fw_file_name_without_folder(file);
  if (accepted) {
    // Remembered before the remaining checks; if one of them fails, refuse() empties last_file
    // again.
    state_.last_file = file;
    state_.last_kind = kind;
    fw_start_state().write_mode = fw_write_mode(kind);
  } else {
    // The operator needs to know where and why, to tell a damaged copy from a wrong file.
    std::string why = loaded.refusal;
    if (loaded.refused_line > 0) why = "line " + std::to_string(loaded.refused_line) + ": " + why;
    refuse(short_name + " could not be read as a firmware image" + (why.empty() ? "" : " - " + why));
  }
  if (accepted && !get_modem_version_available()) {
    accepted = false;
    refuse("the target has not reported its version yet, so no file can be checked against it - choose the file "
           "again once the device has been read");
    if (interactive) message_dlg_over(static_cast<QWidget*>(this), ml_string(s_fwuf_device_not_connected), dlg_error, btn_ok);
  }
  if (accepted && kind != fw_mode_named_file && !fw_file_name_matches_device(file, state_.target)) {
    accepted = false;
    refuse(ml_string(s_fwuf_name_not_device) + ": " + short_name + "  <->  " + target_name());
  }
  std::string reason;
  if (accepted && kind != fw_mode_named_file && !fw_role_gate(file, state_.target, reason)) {
    accepted = false;
    refuse(reason);
  }
  fw_refresh_file_notice();
  fw_update_next_enabled();
  next_button->setText(q(ml_string(s_gen_next_ptr)));
  if (accepted) fw_two_stage_note();
}

// Changes the selection and its display only. Loading and checking belong to fw_select_file, and
// the caller has to bring Next up to date.
void Tfw_update_form::fw_set_file(const std::string& path) {
  selected_file_ = path;
  fw_update_file_edit->setText(q(path));
  const int text_width = fw_update_file_edit->fontMetrics().horizontalAdvance(q(path));
  // A path wider than the box is aligned right with the cursor at its end, so that the file name
  // shows and not the start of the folder.
  const bool wide = text_width > fw_update_file_edit->contentsRect().width() - 6;
  fw_update_file_edit->setAlignment(wide ? Qt::AlignRight : Qt::AlignLeft);
  fw_update_file_edit->setCursorPosition(int(q(path).size()));
  fw_update_file_edit->setToolTip(q(path));
}

// A text blocks Next on the file page; an empty one withdraws the refusal, and Next then depends
// on whether a file is selected.
void Tfw_update_form::fw_set_refusal(const std::string& text) {
  refusal_ = text;
  fw_refresh_file_notice();
  fw_update_next_enabled();
}

// Unlike a refusal, a note leaves Next enabled.
void Tfw_update_form::fw_set_substitution_note(const std::string& text) {
  note_ = text;
  if (!text.empty()) log_event("firmware file substituted for the new target", text);
  fw_refresh_file_notice();
  fw_update_next_enabled();
}

// One label serves three cases: a refusal in white on red comes first, then a note in black on
// pale yellow, and with neither the label is hidden. A note is kept while a refusal covers it.
void Tfw_update_form::fw_refresh_file_notice() {
  fw_name_rule_label->setText(q(fw_file_name_rule(state_.target)));
  QLabel* l = sel_refusal_label;
  if (!refusal_.empty()) {
    set_colours(l, 0x0000FF, 0xFFFFFF);
    l->setText(q(" THIS FILE WAS NOT ACCEPTED - nothing will be written. The update button stays disabled until a "
                 "matching image is chosen.\n " +
                 refusal_));
    l->setToolTip(q(refusal_));
    l->show();
    l->raise();
  } else if (!note_.empty()) {
    set_colours(l, 0xB4ECFF, 0);
    // The header is chosen by comparing the texts, so the two-stage notice has to be stored in
    // note_ word for word to get its own heading.
    const std::string header =
        note_ == ml_string(s_fwuf_bridge_notice)
            ? "TWO-STAGE FIRMWARE UPDATE - the selected image is bigger than the device's current firmware can take."
            : "THE FILE WAS CHANGED FOR YOU - this target is a different device, so its own firmware image is now in "
              "the box.";
    l->setText(q(" " + header + "\n " + note_));
    l->setToolTip(q(note_));
    l->show();
    l->raise();
  } else {
    l->clear();
    l->setToolTip({});
    l->hide();
  }
}

// Acts on the file page only. A repeat refused in the done stage also comes through here, and
// there Next must stay as it is so that the operator can press it again.
void Tfw_update_form::fw_update_next_enabled() {
  if (state_.stage != fw_stage_file_select) return;
  next_button->setEnabled(!selected_file_.empty() && refusal_.empty());
}

void Tfw_update_form::show_refusal_box(const std::string& text) {
  // Over the wizard, which stays on top of every other window and would hide a box of its own.
  message_dlg_over(static_cast<QWidget*>(this), text, dlg_error, btn_ok);
}

// Takes the check box's place for ten seconds, until timer_1sTimer swaps them back. Another error
// within that time starts the ten seconds anew.
void Tfw_update_form::fw_show_short_error(const std::string& text) {
  fw_err_msg_label->setText(q(" " + text + " "));
  fw_err_msg_label->show();
  apply_default_after_update_check->hide();
  error_label_expiry_ = mono_now() + kShortErrorSeconds;
}

std::string Tfw_update_form::run_open_dialog(const std::string& folder, const std::string& name,
                                             const std::string& filter) {
  file_question question;
  question.parent = this;
  question.caption = q(ml_string(s_fwuf_open_file_with_firmware));
  question.start = q(folder);
  question.name = q(name);
  question.filter = q(filter);
  // The hook below looks for QLineEdit children of the dialog, which a native dialog does not
  // have.
  question.options = QFileDialog::DontUseNativeDialog;
  dialog_selection_count_ = 0;
  // The first two selection changes put the name's start in view.
  question.prepare = [this](QFileDialog& dialog, QObject* scope) {
    connect(&dialog, &QFileDialog::currentChanged, scope, [this, &dialog] {
      if (dialog_selection_count_++ >= 2) return;
      for (QLineEdit* e : dialog.findChildren<QLineEdit*>()) e->home(false);
    });
  };
  // A cancelled dialog comes back as an empty string, which the caller takes as no choice.
  const QStringList chosen = ask_files(question);
  return chosen.isEmpty() ? std::string() : chosen.first().toStdString();
}

// Serves the operator's button and the automatic offer at opening. The link proposes a file in
// both cases: the operator sees it as the dialog's starting name, while at opening it is taken as
// it is. Cancelling the dialog leaves the present selection untouched.
void Tfw_update_form::fw_update_file_select_buttonClick(bool from_operator) {
  trobot_vodudoduz_parameters* target = state_.target ? state_.target : selected_device();
  const fw_offer_answer offer = fw_wizard_links()->offer_file(target, state_.last_folder);
  if (offer.cannot) {
    if (!offer.reason.empty()) fw_set_refusal(offer.reason);
    return;
  }
  dialog_selection_count_ = 0;
  // The dialog starts in the folder remembered for this family, failing that in the offer's
  // folder, and last in the one used before. Keeping the memory by family lets different kinds of
  // device have their own folders.
  std::string folder = fw_folder_memo_get(offer.family);
  if (folder.empty()) folder = offer.folder;
  if (folder.empty()) folder = state_.last_folder;
  std::string file;
  if (from_operator) {
    const std::string filter = target && device_type_is_hubrex_or_tarnex(target->type_code)
                                   ? "Hubrex SW (*.hex *.gz);;Any file (*)"
                                   : "Intel Hex (Hex-386) (*.hex);;*.* (*)";
    file = run_open_dialog(folder, fw_file_name_without_folder(offer.file), filter);
    if (file.empty()) return;
    std::string chosen_folder = folder_of(file);
    if (chosen_folder.empty()) chosen_folder = folder;
    fw_folder_memo_put(offer.family, chosen_folder);
    state_.last_folder = chosen_folder;
  } else {
    file = offer.file;
    if (file.empty()) {
      fw_update_file_edit->setToolTip(q(offer.reason));
      fw_set_refusal(offer.reason);
      if (!offer.reason.empty()) fw_show_short_error("No firmware offered - see the reason below");
      return;
    }
  }
  state_.offered = true;
  // Interactive at opening as well, so a target whose version is still unread is reported in a box
  // then too.
  fw_select_file(file, fw_offer_file_kind(target, file), true);
  if (next_button->isVisible() && next_button->isEnabled()) next_button->setFocus();
}

// Replaces the selection with the file offered for the present target. If there is none, the
// selection and the last file are cleared and the reason becomes the refusal, so the former
// target's image cannot stay selected for this one.
void Tfw_update_form::fw_auto_offer(bool interactive) {
  const fw_offer_answer offer = fw_wizard_links()->offer_file(state_.target, state_.last_folder);
  if (!offer.file.empty()) {
    state_.offered = true;
    fw_select_file(offer.file, fw_offer_file_kind(state_.target, offer.file), false);
    return;
  }
  state_.last_file.clear();
  fw_set_file({});
  fw_update_file_edit->setToolTip(q(offer.reason));
  fw_set_refusal(offer.reason);
  if (interactive && !offer.reason.empty()) fw_show_short_error("No firmware offered - see the reason below");
}

// ---- What the write shows ----

void Tfw_update_form::set_stage_caption(const std::string& text) { stage_fw_update_group->setTitle(q(text)); }

void Tfw_update_form::set_update_label(const std::string& text) { fw_update_label->setText(q(text)); }

// Sets the window up for a command file's run on one device. command_chain makes
// ok_delay_timerTimer skip the offer of a next device, and the group tick is removed. The path is
// stored without being loaded or checked here. The device is kept by address, so it must outlive
// its time as the target.
void Tfw_update_form::prepare_command_run(trobot_vodudoduz_parameters& device, const std::string& path) {
  state_.target = &device;
  state_.command_chain = true;
  state_.abort = false;
  state_.error_text.clear();
  fw_two_stage().state = fw_two_stage_none;
  fw_set_file(path);
  update_all_checkbox->setChecked(false);
  group_update_availability();
}

void Tfw_update_form::show_plain_progress() {
  for (fw_strip_panel* s : strips) s->hide();
  fw_update_progress->show();
}

// Shows the first strips, one for each round used, and the plain bar only when there are none: 3
// shows strips 1 to 3 without the bar, 0 shows the bar alone.
void Tfw_update_form::fw_show_strips(int32_t used) {
  for (int32_t i = 0; i < kFwRounds; ++i) strips[size_t(i)]->setVisible(i < used);
  fw_update_progress->setVisible(used <= 0);
}

void Tfw_update_form::show_block_progress(const std::string& label, int32_t percent) {
  fw_update_label->setText(q(label));
  // A negative value changes the label only. Values over 100 are cut, because QProgressBar ignores
  // a value outside its range.
  if (percent >= 0) fw_update_progress->setValue(percent > 100 ? 100 : percent);
}

void Tfw_update_form::show_devices_list(const std::string& lines) { devices_list_memo->setPlainText(q(lines)); }

void Tfw_update_form::show_error_blocks(const std::string& lines) { err_memo->setPlainText(q(lines)); }

void Tfw_update_form::set_update_all_enabled(bool enabled) { update_all_checkbox->setEnabled(enabled); }

// ---- The progress display ----

void Tfw_update_form::fw_paint_block_strip(int32_t strip, bool draw) {
  // Strips count from one; a number outside the range paints nothing but still refreshes the
  // message panel. recompute stands first in the test, so the columns are brought up to date even
  // when drawing is off.
  if (strip >= 1 && strip <= kFwRounds) {
    fw_strip_panel* panel = strips[size_t(strip - 1)];
    if (panel->recompute() && draw) panel->repaint();
  }
  fw_refresh_msg_panel(false);
}

void Tfw_update_form::set_label_text(QLabel* label, const std::string& text) {
  // An unchanged text is left alone, as the panel refresh comes here each second and again with
  // each strip update.
  if (label->text() != q(text)) label->setText(q(text));
}

// Brings the message panel, the update label and the verdict into line with the flash indicator;
// force has the indicator refresh itself first. For the update label a failed Default goes before
// own_label, and own_label before the band's text. Verdict labels follow the indicator in the done
// stage only.
void Tfw_update_form::fw_refresh_msg_panel(bool force) {
  // showEvent and resizeEvent call here as well, so a call that arrives while another is running
  // returns at once. The guard below frees the flag on each way out.
  if (refreshing_panel_) return;
  refreshing_panel_ = true;
  struct release {
    bool& flag;
    ~release() { flag = false; }
  } guard{refreshing_panel_};
  fw_flash_indicator& indicator = flash_indicator();
  if (force) indicator.refresh();
  // A Default after the update that ended without the Default is this run's plain failure,
  // still shown once the indicator's confirmation has gone back to idle.
  const std::string default_failure =
      state_.stage == fw_stage_done && state_.default_armed ? post_update_default_state().failure : std::string();
  if (!default_failure.empty()) {
    set_label_text(fw_update_label, default_failure);
    label_success->hide();
    fw_update_progress_res->hide();
    label_fail->show();
  }
  if (state_.stage == fw_stage_file_select || indicator.state() == fw_flash_idle) {
    fw_msg_panel->hide();
    return;
  }
  const fw_msg_look look = fw_wizard_links()->msg_look(fw_msg_label->font(), fw_msg_label->width() - 4,
                                                        fw_update_label->font(), fw_update_label->width() - 4);
  set_colours(fw_msg_panel, look.background, look.text_colour);
  set_text_colour(fw_msg_label, look.text_colour);
  set_label_text(fw_msg_label, look.banner);
  // Without a form the label keeps what the write last put there.
  const bool own = state_.stage == fw_stage_done && !state_.own_label.empty();
  if (!look.form.empty() && default_failure.empty() && !own) set_label_text(fw_update_label, look.form);
  fw_msg_panel->show();
  fw_msg_panel->raise();
  if (state_.stage == fw_stage_done && default_failure.empty()) {
    // A confirmed first stage is not yet a success: the device then runs the intermediate image
    // and the full one is still to come.
    const bool confirmed = indicator.state() == fw_flash_confirmed && !fw_two_stage_active();
    label_success->setVisible(confirmed);
    fw_update_progress_res->setVisible(confirmed);
    // A write that installed nothing failed, also while the watch still waits to see the
    // device again.
    const bool installed = indicator.run().commit_seen && indicator.run().install_accepted;
    // While the indicator is still confirming an accepted install, neither the success label nor
    // this one is shown.
    label_fail->setVisible(indicator.state() == fw_flash_failed || indicator.state() == fw_flash_not_confirmed ||
                           (indicator.state() == fw_flash_confirming && !installed));
  }
}

// ---- Layout ----

void Tfw_update_form::fw_layout(bool opening) {
  // A hidden page keeps its old width, so both pages take the width of the panel they share.
  auto working_width = [this](QGroupBox*) {
    const QMargins m = panel_ltop_->layout()->contentsMargins();
    // The real width counts only for a visible window that has left its design width. A panel of
    // 900 gives 900 - 4 - 4 - 4 = 888.
    int w = isVisible() && width() != kDesignWidth ? panel_ltop_->width() - m.left() - m.right() - 4 : kFallbackWidth;
    return w < 200 ? kFallbackWidth : w;
  };
  int w = working_width(stage_filesel_group);
  fw_update_file_label->move(6, 2);
  // The box takes what the button leaves, but at least 120. At a page width of 843 it is 687 wide,
  // and the button runs from 706 to 843.
  const int edit_width = w - 156 < 120 ? 120 : w - 156;
  fw_update_file_edit->setGeometry(6, 18, edit_width, 21);
  fw_update_file_select_button->setGeometry(6 + edit_width + 13, 16, 137, 25);
  sel_refusal_label->setGeometry(6, 48, w - 12, 92);
  fw_name_rule_label->setGeometry(6, 146, w - 12, 48);
  w = working_width(stage_fw_update_group);
  for (const auto& [control, top] : remembered_) control->move(control->x(), top + kPanelShift);
  // The panel covers 4 to 44 and the label below it 46 to 85, while the shifted progress controls
  // begin at 90, so none of them overlap.
  fw_msg_panel->setGeometry(6, 4, w - 12, 40);
  fw_msg_label->setGeometry(8, 0, w - 28, 40);
  fw_update_label->setGeometry(14, 46, w - 28, 39);
  not_disconnect_label->move(14, 322);
  stage_fw_update_group->setFixedHeight(kUpdateGroupHeight);
  // The rest belongs to a fresh opening. Reached from a plain show or resize, it would undo the
  // operator's window size and wipe a refusal still in force.
  if (!opening) return;
  // The resize event this causes calls back with opening false, so the reset does not repeat
  // itself.
  resize(kDesignWidth, kDesignHeight);
  error_label_expiry_ = 0;
  fw_err_msg_label->hide();
  apply_default_after_update_check->show();
  note_.clear();
  refusal_.clear();
  fw_refresh_file_notice();
  update_all_checkbox->move(8, 0);
  apply_default_after_update_check->move(328, 0);
}

void Tfw_update_form::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // While hidden the pages were laid out with the fallback width; now that the window is visible
  // its real width can be used.
  fw_layout(false);
  fw_refresh_msg_panel(false);
}

void Tfw_update_form::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The controls inside the pages are placed by coordinates, so Qt's layouts do not move them. The
  // panel refresh then fits the band's text to the new width.
  fw_layout(false);
  fw_refresh_msg_panel(false);
}

}  // namespace vz
