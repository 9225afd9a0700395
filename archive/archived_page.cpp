// The account's page from its captures, best first.
#include "archived_page.h"

#include <algorithm>
#include <set>

#include "extract.h"
#include "query.h"

namespace qz::archive {
namespace {

class RowCount final : public ResultRows {
public:
    int rows = 0;
    int row_count() override { return rows; }
    int insert_row(int index, const char*) override { return index == rows ? rows++ : -1; }
    void set_cell(int, int, const char*) override {}
};

}  // namespace

bool page_lists_modules(std::string_view page)
{
    page = page.substr(0, page.find('\0'));
    RowCount count;
    extract_modules(page, count);
    return count.rows != 0;
}

std::string page_service_address() { return std::string(kAddressPrefix.substr(0, kAddressPrefix.find('?'))); }

const CaptureList& account_page_captures(ArchiveClient& client, const std::string& account)
{
    return client.captures(page_service_address(), true, parameter_filter("uin", account));
}

ArchivedPage archived_page(ArchiveClient& client, const std::string& account, const std::optional<std::string>& at,
                           const std::function<bool(std::string_view body)>& lists_modules)
{
    ArchivedPage page;
    const CaptureList& list = account_page_captures(client, account);
    if (!list.failure.empty()) {
        page.failure = list.failure;
        return page;
    }
    std::vector<Capture> mine = captures_of_account(list.captures, account);
    std::vector<std::size_t> order = preferred_order(mine, at);
    if (order.empty()) {
        page.failure = "the archive holds no capture of the account's page";
        return page;
    }
    std::string last_failure;
    int tried = 0;
    // Captures of the same digest hold the same page: one read without
    // modules says it for all of them.
    std::set<std::string> read_without_modules;
    for (std::size_t index : order) {
        const Capture& capture = mine[index];
        const bool digest = !capture.digest.empty() && capture.digest != "-";
        if (digest && read_without_modules.count(capture.digest))
            continue;
        if (tried == kMostPageTries)
            break;
        ++tried;
        CaptureBytes bytes = client.fetch(capture.timestamp, capture.original);
        if (!bytes.failure.empty()) {
            last_failure = bytes.failure;
            continue;
        }
        if (lists_modules(bytes.body)) {
            page.body = std::move(bytes.body);
            page.timestamp = bytes.timestamp;
            page.original = bytes.original;
            return page;
        }
        if (digest && bytes.digest_checked)
            read_without_modules.insert(capture.digest);
        last_failure = "no capture tried lists any module";
    }
    page.failure =
        std::to_string(tried) + " of " + std::to_string(order.size()) + " captures of the page tried: " + last_failure;
    return page;
}

}  // namespace qz::archive
