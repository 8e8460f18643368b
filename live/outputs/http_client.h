// One HTTP POST of a JSON body through libcurl: a fresh connection that is closed after
// the answer, time-outs on connecting and on the whole exchange, and a stop token that
// cancels a transfer in progress. Redirects are followed only to the same scheme, host
// and port, so posted data never goes to a server that the operator did not name.
#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

namespace vz {

// The most of a server's answer that is kept; the rest is read and dropped.
inline constexpr size_t kHttpAnswerKept = 64 * 1024;

struct http_post_result {
  bool ok = false;            // a final answer with a status below 400 arrived
  long status = 0;
  std::string error;          // what failed, without the URL (it may carry credentials)
  std::vector<std::string> lines;  // the answer's body, line by line (cut at kHttpAnswerKept)
};

struct http_post_limits {
  long connect_timeout_ms = 5000;
  long total_timeout_ms = 10000;
  int max_redirects = 5;
};

http_post_result http_post_json(const std::string& url, const std::string& body, std::stop_token stop,
                                const http_post_limits& limits = {});

}  // namespace vz
