// A module for the preview view fetched over libcurl, whole, off the GUI thread.
#pragma once

#include <atomic>
#include <string>

#include "preview_scheme.h"

namespace qz {

// Fetches `address` (http or https, as escaped_address gives it) with the
// headers every module request sends: the whole body, up to kLargestModule
// bytes (a larger answer is refused as soon as its length or its bytes say
// so). Blocks until done; ends early, as cancelled, once `cancelled` is set.
FetchOutcome fetch_for_preview(const std::string& address, const std::atomic<bool>& cancelled);

}  // namespace qz
