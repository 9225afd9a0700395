// The platform's HTTP client beneath the archive client.
#pragma once

#ifdef _WIN32
#include "archive_http_wininet.h"
#else
#include "archive_http_curl.h"
#endif

namespace qz::archive {

#ifdef _WIN32
using PlatformArchiveHttp = WinInetArchiveHttp;
#else
using PlatformArchiveHttp = CurlArchiveHttp;
#endif

}  // namespace qz::archive
