/*
 * Both overloads share one construction path: the caption overload first makes the button without
 * text, then leaves its text to bind_caption.
 */
#include "app/widgets/form_button.h"

#include <QPushButton>

#include "app/widgets/caption_updater.h"

namespace vz {

QPushButton* form_button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QPushButton* form_button(QWidget* parent, const char* name, tmystrings_index caption) {
  QPushButton* b = form_button(parent, name);
  bind_caption(b, caption);
  return b;
}

}  // namespace vz
