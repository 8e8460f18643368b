// The list box a messages list renders into: one coloured line per rendered line.
#pragma once

#include <QListWidget>

#include "base/messages/messages_list.h"

namespace vz {

class messages_panel : public QListWidget, public message_list_box {
  Q_OBJECT
 public:
  explicit messages_panel(QWidget* parent = nullptr);

  int client_width() const override;
  int text_width(const QString& text) const override;
  QString selected_line() const override;
  void clear_lines() override;
  void add_line(const QString& text, tcolor colour) override;
  int line_count() const override;
  QString line(int index) const override;
  void select_line(int index) override;
};

// 0x00BBGGRR as a Qt colour.
QColor to_qcolor(tcolor c);

}  // namespace vz
