/*
 * Sends a JSON body by POST and follows redirects by hand, so that each new target can be checked
 * first. http_post_json parses the destination into an origin, then loops: set up the curl handle,
 * perform, and either finish or repeat the whole POST at the redirect target. During a transfer
 * curl calls back into collect, which keeps the start of the answer, and progress, which watches
 * the stop token. Failures come back as text in result.error with ok left false.
 */
#include "live/outputs/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "live/outputs/json_items.h"

namespace vz {

namespace {

// libcurl wants its global set-up done before other use; call_once covers first posts started from
// several threads at once.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What a server answers is only shown to the operator: the first kHttpAnswerKept bytes are
// kept and the rest is read and dropped, so a server that answers without end fills no
// memory and the post itself still counts as delivered.
struct kept_answer {
  std::string text;
  bool cut = false;
};

// Returns the full n even when bytes are dropped, since curl takes a smaller count as a write
// error and ends the transfer. With 65000 of 65536 bytes kept, a block of 1000 adds 536, sets cut
// and returns 1000. The text never exceeds the limit, so room cannot wrap below zero.
size_t collect(char* data, size_t size, size_t count, void* user) {
  auto& answer = *static_cast<kept_answer*>(user);
  const size_t n = size * count;
  const size_t room = kHttpAnswerKept - answer.text.size();
  answer.text.append(data, std::min(n, room));
  if (n > room) answer.cut = true;
  return n;
}

// A non-zero return makes curl abort, and curl_easy_perform then reports an error.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

struct url_origin {
  std::string scheme, host, port;
};

// With flags of 0 curl refuses an address that has no scheme. CURLU_DEFAULT_PORT fills in an
// absent port, so https without a port equals https with 443. On false, out may be partly filled.
bool origin_of(const std::string& url, url_origin& out) {
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  auto part = [&](CURLUPart p, std::string& into, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(u, p, &text, flags) != CURLUE_OK) return false;
    into = text;
    curl_free(text);
    return true;
  };
  ok = ok && part(CURLUPART_SCHEME, out.scheme, 0) && part(CURLUPART_HOST, out.host, 0) &&
       part(CURLUPART_PORT, out.port, CURLU_DEFAULT_PORT);
  curl_url_cleanup(u);
  return ok;
}

bool same_origin(const url_origin& a, const url_origin& b) {
  return same_host_name(a.scheme, b.scheme) && same_host_name(a.host, b.host) && a.port == b.port;
}

// Empty lines inside the text are kept, but a final line break adds none: "a\n\nb\n" gives a, an
// empty line and b.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

http_post_result http_post_json(const std::string& url, const std::string& body, std::stop_token stop,
                                const http_post_limits& limits) {
  global_init();
  http_post_result result;
  url_origin origin;
  if (!origin_of(url, origin)) {
    result.error = "bad destination address";
    return result;
  }
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    result.error = "no HTTP client";
    return result;
  }
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: application/json");
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Connection: close");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);

  std::string target = url;
  // The limit counts redirects, not posts: 5 allows six posts. The time-outs apply to each post
  // separately.
  for (int hop = 0; hop <= limits.max_redirects; ++hop) {
    kept_answer answer;
    CURL* c = curl.get();
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, target.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/5.0 (compatible; vodudoduz; libcurl)");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // curl does not copy the body, so it must stay unchanged until perform returns. The explicit
    // size lets it contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // followed below, same origin only
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    // Both time-out options read a long from a variable argument list, so the limits must keep
    // that type.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.total_timeout_ms);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stop);
    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
      result.error = curl_easy_strerror(code);
      return result;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    result.lines = split_lines(answer.text);
    if (answer.cut) result.lines.push_back("(the answer is longer than " + std::to_string(kHttpAnswerKept) + " bytes: the rest is not kept)");
    if (result.status >= 300 && result.status < 400) {
      char* next = nullptr;
      url_origin to;
      // Compared with the first address, not the previous hop. A 3xx answer without a usable
      // target, such as 304, ends here with the same message.
      if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next || !origin_of(next, to) ||
          !same_origin(origin, to)) {
        result.error = "redirect to another server refused";
        return result;
      }
      // Copied because the text belongs to the curl handle, which the next round resets.
      target = next;
      continue;
    }
    result.ok = result.status > 0 && result.status < 400;
    if (!result.ok) result.error = "HTTP status " + std::to_string(result.status);
    return result;
  }
  result.error = "too many redirects";
  return result;
}

}  // namespace vz
