// The archive client's one-line failures, in the window's Chinese.
#pragma once

#include <string>

namespace qz::archive {

// `failure` as the client words it, in Chinese; the names, numbers and
// addresses in it kept as they are, and the system's own words (libcurl's)
// left in its language. A line the client never gives comes back unchanged.
std::string chinese_failure(const std::string& failure);

}  // namespace qz::archive
