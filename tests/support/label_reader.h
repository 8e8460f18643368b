// Reads printed labels back with tools of their own, so that a label counts as readable
// only when an independent decoder reads it: the QR codes of a picture (zbarimg), the page
// count of a PDF (pdfinfo) and a page of it rendered to PNG (pdftoppm).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// The standard output of a command; empty when it could not run.
inline std::string command_output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// The texts of the QR codes zbarimg finds in a picture file, one per code.
inline std::vector<std::string> decode_qr_codes(const std::string& picture) {
  const std::string out = command_output("zbarimg --quiet --raw -Sdisable -Sqrcode.enable '" + picture + "' 2>/dev/null");
  std::vector<std::string> codes;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    if (end > start) codes.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return codes;
}

// The page count pdfinfo reads; -1 when it cannot read the file.
inline int pdf_page_count(const std::string& pdf) {
  const std::string out = command_output("pdfinfo '" + pdf + "' 2>/dev/null");
  const size_t at = out.find("Pages:");
  if (at == std::string::npos) return -1;
  return std::atoi(out.c_str() + at + 6);
}

// Renders one page (from 1) of a PDF at the given resolution to "<prefix>.png"; the
// picture's path.
inline std::string render_pdf_page(const std::string& pdf, int page, int dpi, const std::string& prefix) {
  command_output("pdftoppm -png -singlefile -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                 std::to_string(page) + " '" + pdf + "' '" + prefix + "' 2>/dev/null");
  return prefix + ".png";
}

}  // namespace testsupport
