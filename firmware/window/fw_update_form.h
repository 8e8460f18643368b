// The firmware update wizard: one target device at a time, in three stages (choose the
// file, write it, the verdict). It takes or offers a file for the target and refuses one
// that is not the target's, starts the write, shows its progress per block and its
// verdict, and afterwards can chain the next unit of the same kind plugged into USB or the
// second stage of a two-stage update. The write job reaches it through fw_window_link.
// Everything here runs on the GUI thread.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/fw_block_strip.h"
#include "firmware/fw_links.h"
#include "firmware/fw_image.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vz {

class trobot_vodudoduz_parameters;

// What the wizard keeps beside its window (the rest of a run's state is the write start's
// record and the two-stage record).
struct fw_wizard_state {
  fw_update_stage stage = fw_stage_file_select;
  trobot_vodudoduz_parameters* target = nullptr;
  bool abort = false;          // the only signal from the window to a running job
  bool reconnected = false;    // the port came back while the success delay ran
  std::string error_text;      // replaces the generic failure text once
  double stage2_deadline = 0;  // mono seconds
  std::string last_file;       // accepted by the last selection
  int32_t last_kind = fw_mode_hex;
  std::string last_folder;
  bool offered = false;        // the file in the box came from the offer or the dialog
  bool auto_advance = false;   // the next-device chain is entering UPDATE
  bool command_chain = false;  // a command-file run: no next-device chain afterwards
  bool default_armed = false;  // this write's Default after the update was asked for
  // The last write was cut off by the link; told once more when the port is back.
  bool cut = false;
  bool cut_back_told = false;
  // What the wizard itself tells in its last stage, kept over the flash indicator's text.
  std::string own_label;
};

// One block strip (1..8): works out its columns from the write's progress whenever it is
// painted, so an exposed strip shows the write as it stands.
class fw_strip_panel : public QWidget {
 public:
  fw_strip_panel(QWidget* parent, int32_t number) : QWidget(parent), strip(number) {}
  // False while the strip's status array is not full yet; the columns are then empty.
  bool recompute();
  const int32_t strip;
  std::vector<fw_strip_column> columns;
  bool current = false;
  bool group_run = false;

 protected:
  void paintEvent(class QPaintEvent*) override;
};

class Tfw_update_form : public QWidget, public fw_window_link {
 public:
  explicit Tfw_update_form(QWidget* owner = nullptr);
  ~Tfw_update_form() override;

  // ---- the wizard ----
  void fw_open_for_device(trobot_vodudoduz_parameters* device);
  bool fw_update_enter_stage(fw_update_stage stage);
  bool fw_update_stage_is_update() const { return state_.stage == fw_stage_update; }
  void fw_update_done(bool ok);
  fw_wizard_state& wizard() { return state_; }

  // ---- the file page ----
  void fw_select_file(const std::string& path, int32_t kind, bool interactive);
  std::string fw_get_file() const { return selected_file_; }
  void fw_set_file(const std::string& path);
  void fw_set_refusal(const std::string& text);
  void fw_clear_refusal() { fw_set_refusal({}); }
  void fw_set_substitution_note(const std::string& text);
  void fw_refresh_file_notice();
  void fw_update_next_enabled();
  void fw_show_short_error(const std::string& text);
  const std::string& refusal_text() const { return refusal_; }
  const std::string& substitution_note() const { return note_; }
  // The file button; with from_operator off the offer is taken without the dialog.
  void fw_update_file_select_buttonClick(bool from_operator);
  void fw_auto_offer(bool interactive);

  // ---- the progress display ----
  void fw_paint_block_strip(int32_t strip, bool draw);
  // A write in rounds shows its first `used` strips in place of the one bar.
  void fw_show_strips(int32_t used);
  void fw_refresh_msg_panel(bool force);
  // The Default after the update, for the target's CPU id.
  void arm_default_for_target();
  void fw_layout(bool opening);

  // ---- handlers ----
  void next_buttonClick();
  void cancel_buttonClick();
  void ok_delay_timerTimer();
  void timer_1sTimer();
  void apply_default_after_update_checkChange(bool checked);
  // The port went through a connection change (the shell's connection-status listener).
  void fw_link_changed_probe() { state_.reconnected = true; }
  // The captions of the string table, in the current language.
  void apply_captions();

  // ---- fw_window_link: what the write asks of the window ----
  bool exists() override { return true; }
  bool visible() override { return isVisible(); }
  fw_update_stage stage() override { return state_.stage; }
  trobot_vodudoduz_parameters* target() override { return state_.target; }
  bool update_all_checked() override;
  bool cancel_requested() override { return state_.abort; }
  std::string file_path() override { return selected_file_; }
  void set_file(const std::string& path) override { fw_set_file(path); }
  bool enter_stage(fw_update_stage stage) override { return fw_update_enter_stage(stage); }
  void back_to_file_select() override;
  void show_short_error(const std::string& text) override { fw_show_short_error(text); }
  void show_refusal_box(const std::string& text) override;
  std::string note_text() override { return note_; }
  void show_note(const std::string& text) override { fw_set_substitution_note(text); }
  void show_error_note(const std::string& text) override { fw_set_refusal(text); }
  void clear_note() override { fw_set_substitution_note({}); }
  void set_stage_caption(const std::string& text) override;
  void set_update_label(const std::string& text) override;
  void prepare_command_run(trobot_vodudoduz_parameters& device, const std::string& path) override;
  void show_plain_progress() override;
  void show_block_progress(const std::string& label, int32_t percent) override;
  void show_devices_list(const std::string& lines) override;
  void update_done(bool ok) override { fw_update_done(ok); }
  void write_cut(const std::string& text) override;
  void show_round_strips(int32_t round) override { fw_show_strips(round + 1); }
  void set_update_all_enabled(bool enabled) override;
  void paint_block_strip(int32_t strip) override { fw_paint_block_strip(strip, true); }
  void show_error_blocks(const std::string& lines) override;
  void repaint_window() override { repaint(); }

  // ---- controls (tests read them) ----
  QCheckBox* update_all_checkbox = nullptr;
  QLabel* fw_err_msg_label = nullptr;
  QCheckBox* apply_default_after_update_check = nullptr;
  QGroupBox* stage_filesel_group = nullptr;
  QLabel* fw_update_file_label = nullptr;
  QLineEdit* fw_update_file_edit = nullptr;
  QPushButton* fw_update_file_select_button = nullptr;
  QLabel* sel_refusal_label = nullptr;
  QLabel* fw_name_rule_label = nullptr;
  QGroupBox* stage_fw_update_group = nullptr;
  QLabel* fw_update_label = nullptr;
  QProgressBar* fw_update_progress = nullptr;
  QLabel* not_disconnect_label = nullptr;
  std::array<fw_strip_panel*, kFwRounds> strips{};  // fw_update_progress2 .. 9
  QFrame* fw_update_progress_res = nullptr;
  QLabel* label_success = nullptr;
  QLabel* label_fail = nullptr;
  QFrame* fw_msg_panel = nullptr;
  QLabel* fw_msg_label = nullptr;
  QPlainTextEdit* err_memo = nullptr;
  QPlainTextEdit* devices_list_memo = nullptr;
  QPushButton* cancel_button = nullptr;
  QLabel* next_device_label = nullptr;
  QPushButton* next_button = nullptr;
  QTimer* ok_delay_timer = nullptr;
  QTimer* timer_1s = nullptr;

 protected:
  // The open dialog; an empty answer is a cancel. Tests answer it themselves.
  virtual std::string run_open_dialog(const std::string& folder, const std::string& name, const std::string& filter);
  void showEvent(class QShowEvent* e) override;
  void resizeEvent(class QResizeEvent* e) override;
  void closeEvent(class QCloseEvent* e) override;

 private:
  void create_controls();
  void refresh_caption();
  void refuse(const std::string& text);
  void group_update_availability();
  std::string target_name() const;
  void restore_update_page();
  void set_label_text(QLabel* label, const std::string& text);
  void next_device_chain();
  void stage2_wait();
  // After a write the link cut off: once the port is back and the target answers, the
  // wizard says so and offers Repeat.
  void cut_write_port_back();

  fw_wizard_state state_;
  std::string selected_file_;
  std::string refusal_;
  std::string note_;
  double error_label_expiry_ = 0;  // mono seconds; 0 not shown
  int32_t dialog_selection_count_ = 0;
  bool refreshing_panel_ = false;
  // Controls of the update page shifted below the message panel, with their design tops.
  std::vector<std::pair<QWidget*, int>> remembered_;
  QWidget* panel_top1_ = nullptr;
  QWidget* panel_ltop_ = nullptr;
};

// The program's one wizard; none before it is created.
Tfw_update_form* fw_update_form();

}  // namespace vz
