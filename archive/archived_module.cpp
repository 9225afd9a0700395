// A module's capture nearest its page's date.
#include "archived_module.h"

#include <optional>

namespace qz::archive {

namespace {
// A second capture is tried when the best one fails (a bad digest, an error
// page): each try costs a request.
constexpr std::size_t kMostModuleTries = 2;
// A folder's list is asked for when it saves requests: three modules or more.
constexpr std::size_t kShareAList = 3;
}  // namespace

std::string folder_of(const std::string& address)
{
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos)
        return {};
    const std::size_t path = address.find('/', scheme + 3);
    const std::size_t end = address.find_first_of("?#", scheme + 3);
    if (path == std::string::npos || path > end)
        return {};
    // A host's whole list is too long to be worth asking.
    const std::size_t last = address.rfind('/', end == std::string::npos ? std::string::npos : end - 1);
    return last == path ? std::string() : address.substr(0, last + 1);
}

void ArchivedModules::expect(const std::vector<const save::Module*>& modules)
{
    folders_.clear();
    for (const save::Module* module : modules) {
        std::string folder = folder_of(module->address);
        if (!folder.empty())
            ++folders_[folder];
    }
}

CaptureList ArchivedModules::captures_of(const std::string& address)
{
    const std::string folder = folder_of(address);
    auto expected = folders_.find(folder);
    if (expected != folders_.end() && expected->second >= kShareAList) {
        const CaptureList& listed = client_.captures(folder, true);
        // A list at its row limit may lack the module's captures; and the
        // module's own list may find good ones written another way
        // (https, a port) where these are all errors.
        if (listed.failure.empty() && listed.captures.size() < kMostCaptures) {
            CaptureList mine;
            for (const Capture& capture : listed.captures)
                if (capture.original == address)
                    mine.captures.push_back(capture);
            if (!preferred_order(mine.captures, std::nullopt).empty())
                return mine;
        }
    }
    return client_.captures(address, false);
}

save::ArchivedBytes ArchivedModules::fetch(const save::Module& module)
{
    save::ArchivedBytes out;
    const CaptureList list = captures_of(module.address);
    if (!list.failure.empty()) {
        out.failure = list.failure;
        return out;
    }
    std::optional<std::string> date;
    if (!module.page_date.empty())
        date = module.page_date;
    std::vector<std::size_t> order = preferred_order(list.captures, date);
    if (order.empty()) {
        out.failure = "the archive holds no capture of it";
        return out;
    }
    for (std::size_t i = 0; i < order.size() && i < kMostModuleTries; ++i) {
        const Capture& capture = list.captures[order[i]];
        CaptureBytes got = client_.fetch(capture.timestamp, capture.original);
        if (!got.failure.empty()) {
            out.failure = got.failure;
            continue;
        }
        out.failure.clear();
        out.body = std::move(got.body);
        out.timestamp = got.timestamp;
        out.archive = client_.settings().archive;
        out.capture = capture_address(client_.settings().archive, got.timestamp, got.original);
        break;
    }
    return out;
}

}  // namespace qz::archive
