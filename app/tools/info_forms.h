// Small read-only windows: the text box with OK and Cancel, the About window and the hot
// keys window.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vz {

class Tmemo_info_form : public QDialog {
 public:
  explicit Tmemo_info_form(QWidget* parent = nullptr);

  void clear();
  void add_line(const QString& text);
  // Keeps the box inside the virtual screen (all monitors), 100 pixels from its right and
  // bottom edges, then shows it modally; show_at answers the confirmed flag.
  void place_at(int x, int y);
  bool show_at(int x, int y);

  bool confirmed = false;
  QPlainTextEdit* Memo1;
  QPushButton* ok_button;
  QPushButton* cancel_button;
};

class Tabout_form : public QDialog {
 public:
  explicit Tabout_form(QWidget* parent = nullptr);
  void open_window();

  QLabel* about_ver_label;
  QPlainTextEdit* about_memo;
  QPushButton* ok_button;
  // The program's version text; empty when not installed.
  std::function<std::string()> version_text;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class Thotkeys_form : public QWidget {
 public:
  explicit Thotkeys_form(QWidget* parent = nullptr);
  void open_window();

  QPlainTextEdit* hotkeys_memo;
  QPushButton* close_button;
};

Tmemo_info_form* memo_info_form();
Tabout_form* about_form();
Thotkeys_form* hotkeys_form();
void create_info_forms();
void about_open();
void hotkeys_open();

}  // namespace vz
