// A module for the preview view fetched over libcurl, whole, off the GUI thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "preview_scheme.h"

namespace qz {

// Fetches `address` (http or https, as escaped_address gives it) with the
// headers every module request sends: the whole body, up to kLargestModule
// bytes (a larger answer is refused as soon as its length or its bytes say
// so). Blocks until done; ends early, as cancelled, once `cancelled` is set.
FetchOutcome fetch_for_preview(const std::string& address, const std::atomic<bool>& cancelled);

// A module's bytes from the web archive.
struct ArchivedPreview {
    std::string failure;  // one line; empty when the bytes came
    std::string body;
    std::string timestamp;  // of the capture
};

// The module at `address` from its capture in the default archive nearest
// `date` (14 digits; empty: the newest), at the archive's polite pace; ends
// early once `cancelled` is set. `waiting`, where given, is told of each wait
// the archive asks for, as the archive client tells it.
ArchivedPreview fetch_archived_for_preview(const std::string& address, const std::string& date,
                                           const std::atomic<bool>& cancelled,
                                           std::function<void(const std::string&)> waiting = {});

}  // namespace qz
