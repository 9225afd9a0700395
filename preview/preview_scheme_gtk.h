// The program's own URI scheme in WebKitGTK: the preview page's files, and
// the modules fetched over libcurl off the GUI thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "webkit_api_gtk.h"

namespace qz {

// Where the page's files are: "preview" beside the program (the build tree),
// else "../share/qzflash/preview" from it (an installed program); empty when
// neither holds the page.
std::string preview_folder();

// Registers the scheme on WebKit's default context, once per process, as
// secure and CORS-enabled so that the page can fetch from it and compile
// Ruffle's WebAssembly. Must come before the first view loads anything.
void register_preview_scheme(const WebKitApi& api, const std::string& folder);

// The date a module that is gone comes nearest in the web archive: the
// archived page's capture its row came from (14 digits), or empty for the
// newest capture. Any thread may set it.
void set_preview_archive_date(const std::string& timestamp);

// Set once the fetches a view started are of no more use.
using FetchToken = std::shared_ptr<std::atomic<bool>>;

// Ends the view's fetches under way (their requests fail as cancelled) and
// gives it a fresh token for those to come.
void cancel_view_fetches(WebKitWebView* view);

}  // namespace qz
