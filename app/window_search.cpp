// The window's search: live first, then the archive.
#include "window_search.h"

#include <algorithm>

#include "archived_page.h"
#include "capture.h"
#include "failure_words.h"
#include "query.h"

namespace qz {

// Empty text and text longer than 15 characters are refused before the digit test: "12345" passes,
// "12a45" fails on its letter, and a sixteen-digit number fails on its length alone.
bool archive_may_hold(std::string_view account)
{
    return !account.empty() && account.size() <= 15 &&
           std::all_of(account.begin(), account.end(), [](char c) { return c >= '0' && c <= '9'; });
}

WindowSearch search_with_archive(std::string_view account, PageTransport& live, archive::ArchiveClient& client,
                                 const std::function<void()>& asking_archive)
{
    WindowSearch out;
    {
        Text address = query_address(account);
        out.page = text_of(fetch_page(address.view(), live));
    }
    // A live page that already lists modules, or an account the archive cannot hold, ends the
    // search here: `archived` stays false and `asking_archive` is never called.
    if (archive::page_lists_modules(out.page.view()) || !archive_may_hold(account))
        return out;
    asking_archive();
    const std::string number(account);
    archive::ArchivedPage page = archive::archived_page(client, number, std::nullopt, archive::page_lists_modules);
    // On a failure `out.page` still holds the live page, so the list still gets its rows and only
    // the note tells of the failure.
    if (!page.failure.empty()) {
        out.archive_failure = page.failure;
        return out;
    }
    out.page = Text(page.body);
    out.archived = true;
    out.timestamp = page.timestamp;
    out.original = page.original;
    out.capture = archive::capture_address(client.settings().archive, page.timestamp, page.original);
    return out;
}

std::string archived_note(const std::string& timestamp)
{
    // "2008-03-01T00:00:00Z": the day is what a reader needs.
    return "以下地址来自网页存档 " + archive::iso_of(timestamp).substr(0, 10) + " 的副本";
}

std::string archive_failure_note(const std::string& failure)
{
    return "网页存档也没有可用的副本：" + archive::chinese_failure(failure);
}

std::string archive_wait_note(const std::string& line)
{
    // paced_get passes an empty line when it asks again after a wait, so the note goes back to the
    // asking text.
    return line.empty() ? kAskingArchiveNote : archive::chinese_wait(line);
}

}  // namespace qz
