#include "base/util/open_hook.h"

#include <cctype>

#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"

namespace vz {

open_document_fn& open_document_hook() {
  // Without a desktop (the widgets shell installs one) there is nothing to open with.
  static open_document_fn hook = [](const std::string&) { return false; };
  return hook;
}

bool open_document(const std::string& path) {
  const open_document_fn& hook = open_document_hook();
  if (hook && hook(path)) return true;
  message_dlg(ml_string(s_nothing_opened) + path, dlg_information, btn_ok);
  return false;
}

bool is_web_address(const std::string& text) {
  // A scheme: a letter, then letters, digits, '+', '-' or '.', then ':'. A single letter
  // before the colon is a drive, and a path never starts with a scheme.
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace vz
