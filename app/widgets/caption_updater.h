// A language updater for one captioned control: a window's title, a label, a group box, a
// button of any kind or a tab page follows the string id; other controls are left alone
// (windows that need more register updaters of their own).
#pragma once

#include <QPointer>
#include <QWidget>

#include "base/strings/string_table.h"

namespace vz {

class tcaption_updator : public tlang_updator {
 public:
  tcaption_updator(QWidget* control, tmystrings_index string_id)
      : control_(control), string_id_(string_id) {}
  void update() override;

 private:
  QPointer<QWidget> control_;  // not owned
  tmystrings_index string_id_;
};

// Captions the control from the string id now and after every language switch.
void bind_caption(QWidget* control, tmystrings_index string_id);

}  // namespace vz
