// A locale whose decimal mark is a comma, as a desktop session may hand the program:
// an installed one, or one built into a temporary folder (reached through LOCPATH).
#pragma once

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace testsupport {

struct comma_locale {
  std::string name;
  std::string locpath;  // empty for an installed locale
};

inline std::optional<comma_locale> find_comma_locale(const temp_folder& dir) {
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* l : {"de_DE.UTF-8", "de_DE.utf8", "ru_RU.UTF-8", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, l)) {
      std::setlocale(LC_NUMERIC, old.c_str());
      return comma_locale{l, ""};
    }
  }
  const std::string cmd = "localedef -i de_DE -f UTF-8 " + dir.path() + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  setenv("LOCPATH", dir.path().c_str(), 1);
  const bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  std::setlocale(LC_NUMERIC, old.c_str());
  unsetenv("LOCPATH");
  if (!ok) return std::nullopt;
  return comma_locale{"de_DE.UTF-8", dir.path()};
}

// Switches LC_NUMERIC of this process to the locale.
inline bool use_numeric_locale(const comma_locale& l) {
  if (!l.locpath.empty()) setenv("LOCPATH", l.locpath.c_str(), 1);
  const bool ok = std::setlocale(LC_NUMERIC, l.name.c_str()) != nullptr;
  if (!l.locpath.empty()) unsetenv("LOCPATH");
  return ok;
}

}  // namespace testsupport
