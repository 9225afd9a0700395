// The archive client's and the save engine's one-line failures, in the
// window's Chinese.
#pragma once

#include <string>

namespace qz::archive {

// `failure` as the client or the save engine words it, in Chinese; the
// names, numbers and addresses in it kept as they are, and the system's own
// words (libcurl's, the C library's) left in their language. A line of no
// known form comes back unchanged.
std::string chinese_failure(const std::string& failure);

// A wait the archive client tells of, as the window shows it while it
// lasts: "网页存档回答 429，60 秒后再问…"; empty for the end of one.
std::string chinese_wait(const std::string& line);

}  // namespace qz::archive
