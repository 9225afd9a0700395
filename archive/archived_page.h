// An account's page from the archive: the newest capture that lists modules,
// or the one nearest a given time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "archive_client.h"

namespace qz::archive {

// Captures fetched at most before the search gives up: each costs a
// request, a second apart by default.
inline constexpr int kMostPageTries = 5;

// Whether a page lists any module, read as the window reads it: up to its
// first zero byte.
bool page_lists_modules(std::string_view page);

struct ArchivedPage {
    std::string failure;  // one line; empty when a page came
    std::string body;
    std::string timestamp;  // of the capture
    std::string original;   // the page's address as captured
};

// The service's address without its query (the account's page was
// captured under it with many queries).
std::string page_service_address();

// The captures of the account's page: every capture of the service's
// address whose `uin` is the account, asked with a filter. The account
// cannot be asked by prefix: the archive's index orders the query's
// parameters by name, and `uin` comes after `t`, `type` and the others.
const CaptureList& account_page_captures(ArchiveClient& client, const std::string& account);

// The account's captures (account_page_captures, those of `account` alone),
// tried in preferred_order until one whose body `lists_modules`; a capture
// of the digest of one read without modules is passed over, uncounted.
ArchivedPage archived_page(ArchiveClient& client, const std::string& account, const std::optional<std::string>& at,
                           const std::function<bool(std::string_view body)>& lists_modules);

}  // namespace qz::archive
