/*
 * Builds the program panel's widgets and passes the operator's actions to the area logic, while
 * the area reads and writes the editors back through the view methods. Clicks, choices and spin
 * box steps travel as Qt signals, and keys and mouse moves in the editors come through an event
 * filter. The setting_text_ flag separates text the program writes into the waypoint editor from
 * text the operator types, so that only the latter is reported as a change. The widgets must exist
 * before the area is made, and the area before the signals are connected. The dialogs at the end
 * turn the area's questions into Qt windows.
 */
#include "robots/program/window/robot_program_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

#include "app/widgets/file_dialogs.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "robots/language/korlang_program.h"

namespace vz {

namespace {

// Width of an indent step in the script editor, in spaces.
constexpr int kScriptIndent = 2;

QString q(const std::string& s) { return QString::fromStdString(s); }

std::vector<std::string> lines_of(const QPlainTextEdit* memo) {
  return split_text_lines(memo->toPlainText().toStdString());
}

// Joins with line breaks between the lines and none after the last, so that setting the text adds
// no empty line at the end.
QString text_of(const std::vector<std::string>& lines) {
  QStringList l;
  for (const std::string& s : lines) l << q(s);
  return l.join('\n');
}

// Qt separates filters by two semicolons: a waypoint path gives the caption with (*.mpr) first,
// then a second filter showing every file.
QString filter_of(program_file_kind kind) {
  const QString ext = kind == program_file_kind::waypoint_path ? ".mpr" : ".m";
  return q(ml_string(s_mpf_moveprog)) + " (*" + ext + ");;*.* (*)";
}

}  // namespace

robot_program_panel::robot_program_panel(robot_window_frame& frame, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  program_memo = new QPlainTextEdit(this);
  program_memo->setObjectName("program_memo");
  program_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  program_memo_adv = new QPlainTextEdit(this);
  program_memo_adv->setObjectName("program_memo_adv");
  program_memo_adv->setLineWrapMode(QPlainTextEdit::NoWrap);
  program_memo_adv->setTabChangesFocus(false);
  program_memo_adv->hide();
  layout->addWidget(program_memo, 1);
  layout->addWidget(program_memo_adv, 1);

  load_script_combo = new QComboBox(this);
  load_script_combo->addItems({" Load script from file", " #01 Example 1", " #02 Example 2", " #03 Example 3"});
  load_script_combo->hide();
  layout->addWidget(load_script_combo);

  panel_robot_buttons_path = new QWidget(this);
  panel_robot_buttons_path->setObjectName("panel_robot_buttons_path");
  auto* buttons = new QVBoxLayout(panel_robot_buttons_path);
  buttons->setContentsMargins(0, 0, 0, 0);
  const auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, panel_robot_buttons_path);
    b->setObjectName(name);
    buttons->addWidget(b);
    return b;
  };
  lang_select_button = button("lang_select_button", "Waypoints language");
  lang_select_button->setCheckable(true);
  upload_button = button("upload_button", "Write path to robot");
  download_button = button("download_button", "Read path from robot");
  save_button1 = button("save_button1", "Save path to file");
  load_button = button("load_button", "Load path from file");
  point_at_robot_button = button("point_at_robot_button", "Set point at robot");
  clear_move_points_button = button("clear_move_points_button", "Clear all path");
  auto* row = new QHBoxLayout;
  reverse_path_button = new QPushButton("Reverse path", panel_robot_buttons_path);
  reverse_path_button->setObjectName("reverse_path_button");
  start_point_change = new QSpinBox(panel_robot_buttons_path);
  start_point_change->setObjectName("start_point_change");
  // The value itself means nothing to the area, which hears just the direction of a change; the
  // wide range leaves 100 steps either way from 0.
  start_point_change->setRange(-100, 100);
  start_point_change->setValue(0);
  row->addWidget(reverse_path_button);
  row->addWidget(start_point_change);
  buttons->addLayout(row);
  path_index_edit = new QSpinBox(panel_robot_buttons_path);
  path_index_edit->setObjectName("path_index_edit");
  path_index_edit->setRange(1, 10);
  path_index_edit->setValue(1);
  path_index_edit->hide();
  layout->addWidget(panel_robot_buttons_path);

  // The area receives this panel as its view and may call it, so the widgets above come first. The
  // handlers below keep a reference into the area, so the object must not be replaced while the
  // panel lives.
  area_ = std::make_unique<robot_program_area>(frame, *this);
  robot_program_area& p = *area_;

  program_memo->installEventFilter(this);
  program_memo_adv->installEventFilter(this);
  // Text set by the program raises this signal too; without the flag the area would take its own
  // writing for the operator's edit.
  connect(program_memo, &QPlainTextEdit::textChanged, this, [this] {
    if (!setting_text_) area_->waypoint_text_changed();
  });
  connect(lang_select_button, &QPushButton::toggled, this, [&p](bool on) { p.set_advanced_language(on); });
  // activated comes from the operator's choice alone, so refilling the list in set_script_list
  // does not run a script choice.
  connect(load_script_combo, qOverload<int>(&QComboBox::activated), this, [&p](int index) { p.choose_script(index); });
  // The check box is read through the links at the moment of the click, so a window plugged in
  // after the panel was built is the one asked.
  connect(upload_button, &QPushButton::clicked, this,
          [&p] { p.upload_program(program_links().window->run_after_upload_checked()); });
  connect(download_button, &QPushButton::clicked, this, [&p] { p.download_program(); });
  connect(save_button1, &QPushButton::clicked, this, [&p] { p.save_program(); });
  connect(load_button, &QPushButton::clicked, this, [&p] { p.load_program(); });
  connect(point_at_robot_button, &QPushButton::clicked, this, [&p] { p.set_point_at_robot(); });
  connect(clear_move_points_button, &QPushButton::clicked, this, [&p] { p.clear_path(); });
  connect(reverse_path_button, &QPushButton::clicked, this, [&p] { p.reverse_path(); });
  // Reduces a new value to one step up or down against the last one: going from 0 to 3 is a single
  // step up, then 3 to 2 a single step down.
  connect(start_point_change, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
    const bool up = v > start_point_position_;
    start_point_position_ = v;
    area_->start_point_step(up);
  });
  connect(path_index_edit, qOverload<int>(&QSpinBox::valueChanged), this, [&p](int) { p.path_number_changed(); });
}

robot_program_panel::~robot_program_panel() = default;

// Sees events before the editors do. Returning true keeps a key from the script editor because it
// was handled here; waypoint events are merely reported and then go on to the editor.
bool robot_program_panel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == program_memo_adv && event->type() == QEvent::KeyPress) {
    // The script editor writes spaces for a tab and starts a new line at the indent of
    // the line it leaves.
    const auto* key = static_cast<QKeyEvent*>(event);
    QTextCursor c = program_memo_adv->textCursor();
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
      // Fills up to the next multiple of the indent: at column 3 it inserts 2 - 1 = 1 space, at
      // column 4 it inserts 2.
      c.insertText(QString(kScriptIndent - c.positionInBlock() % kScriptIndent, ' '));
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
      const QString line = c.block().text();
      qsizetype indent = 0;
      while (indent < line.size() && line[indent] == ' ') ++indent;
      // The caret's column limits the new indent, so a break inside the leading blanks doesn't add
      // more than stood before it: in a line indented by 4, a caret at column 1 gives 1 space, a
      // caret behind the text gives 4.
      c.insertText("\n" + QString(std::min<qsizetype>(indent, c.positionInBlock()), ' '));
      return true;
    }
  }
  if (watched == program_memo) {
    switch (event->type()) {
      case QEvent::KeyPress:
        // The area is told before the editor has taken the key, so the text it can read here is
        // still the old one.
        area_->waypoint_key_typed();
        break;
      case QEvent::Leave:
        area_->mouse_left_waypoint_editor();
        break;
      case QEvent::MouseButtonRelease:
        area_->track_caret();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

std::vector<std::string> robot_program_panel::waypoint_lines() { return lines_of(program_memo); }

void robot_program_panel::set_waypoint_lines(const std::vector<std::string>& lines) {
  // The operator may be typing: the caret stays where it was.
  const int position = program_memo->textCursor().selectionStart();
  // setPlainText emits textChanged before it returns, so the flag has to stand around exactly this
  // call.
  setting_text_ = true;
  program_memo->setPlainText(text_of(lines));
  setting_text_ = false;
  QTextCursor c = program_memo->textCursor();
  // The character count includes the closing paragraph mark, hence the minus one: for the text
  // "ab" it is 3 and the last caret position is 2. A caret beyond a shorter new text lands at its
  // end.
  c.setPosition(std::min(position, program_memo->document()->characterCount() - 1));
  program_memo->setTextCursor(c);
}

// Rewrites one line, counted from 0, and leaves the others untouched; an index past the end is
// ignored.
void robot_program_panel::replace_waypoint_line(int index, const std::string& text) {
  const QTextBlock block = program_memo->document()->findBlockByNumber(index);
  if (!block.isValid()) return;
  setting_text_ = true;
  QTextCursor c(block);
  // The selection stops before the line break, so the insertion replaces the text and keeps the
  // line count.
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  c.insertText(q(text));
  setting_text_ = false;
}

// For a line of blanks alone the search returns npos, which plus one wraps to 0, so the line
// becomes empty but still counts as a line.
std::vector<std::string> robot_program_panel::script_lines() {
  std::vector<std::string> lines = lines_of(program_memo_adv);
  // Trailing blanks are nothing to the compiler and would only differ between copies.
  for (std::string& l : lines) l.erase(l.find_last_not_of(" \t") + 1);
  return lines;
}

// Needs no setting_text_ guard, as the panel connects no change handler to the script editor.
void robot_program_panel::set_script_lines(const std::vector<std::string>& lines) {
  program_memo_adv->setPlainText(text_of(lines));
}

// Lines count from 0 and a missing one is ignored. Focus is taken just while the waypoint editor
// is showing, not when the script editor has replaced it.
void robot_program_panel::put_caret_on_line(int line, bool select) {
  const QTextBlock block = program_memo->document()->findBlockByNumber(line);
  if (!block.isValid()) return;
  QTextCursor c(block);
  if (select) c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  program_memo->setTextCursor(c);
  if (program_memo->isVisible()) program_memo->setFocus();
}

// The text cursor keeps its place after focus has gone, so without the focus test an old line
// would be reported as current.
int robot_program_panel::caret_line() {
  return program_memo->hasFocus() ? program_memo->textCursor().blockNumber() : -1;
}

// Changes the look alone: it neither moves the switch button nor informs the area. In the advanced
// language the script list stands in for the load button.
void robot_program_panel::show_language(bool advanced) {
  lang_select_button->setText(advanced ? "Advanced language" : "Waypoints language");
  upload_button->setText(advanced ? "Write script to robot" : "Write path to robot");
  download_button->setText(advanced ? "Read script from robot" : "Read path from robot");
  save_button1->setText(advanced ? "Save script to file" : "Save path to file");
  load_button->setVisible(!advanced);
  program_memo->setVisible(!advanced);
  program_memo_adv->setVisible(advanced);
  load_script_combo->setVisible(advanced);
  for (QWidget* w : std::initializer_list<QWidget*>{point_at_robot_button, clear_move_points_button,
                                                    reverse_path_button, start_point_change})
    w->setVisible(!advanced);
}

void robot_program_panel::set_script_list(const std::vector<std::string>& captions) {
  load_script_combo->clear();
  for (const std::string& c : captions) load_script_combo->addItem(q(c));
  load_script_combo->setCurrentIndex(0);
}

// Read-only stops typing, while set_waypoint_lines still works. Both colours come from the
// application's palette, so thawing restores the normal background without remembering it.
void robot_program_panel::set_frozen_look(bool frozen) {
  program_memo->setReadOnly(frozen);
  QPalette p = program_memo->palette();
  p.setColor(QPalette::Base, frozen ? QApplication::palette().color(QPalette::Button)
                                    : QApplication::palette().color(QPalette::Base));
  program_memo->setPalette(p);
}

int robot_program_panel::path_number() { return path_index_edit->value(); }

// ---- dialogs ----

std::string qt_program_dialogs::ask_save_file(program_file_kind kind, const std::string& folder,
                                              const std::string& proposed) {
  // The overwrite question is the program's own, after the extension was added.
  return save_file_name(QApplication::activeWindow(), q(ml_string(s_mpf_saveprog)), q(folder + proposed),
                        filter_of(kind), nullptr, QFileDialog::DontConfirmOverwrite)
      .toStdString();
}

std::string qt_program_dialogs::ask_open_file(program_file_kind kind, const std::string& folder) {
  return open_file_name(QApplication::activeWindow(), q(ml_string(s_mpf_loadprog)), q(folder),
                        filter_of(kind))
      .toStdString();
}

// Any answer but yes, such as closing the box, counts as a refusal.
bool qt_program_dialogs::confirm(const std::string& text) {
  return message_dlg(text, dlg_confirmation, btn_yes | btn_no) == res_yes;
}

void qt_program_dialogs::error(const std::string& text) { message_dlg(text, dlg_error, btn_ok); }

}  // namespace vz
