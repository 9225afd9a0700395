// A module's capture nearest its page's date.
#include "archived_module.h"

#include <optional>

namespace qz::archive {

namespace {
// A second capture is tried when the best one fails (a bad digest, an error
// page): each try costs a request.
constexpr std::size_t kMostModuleTries = 2;
}  // namespace

save::ArchivedBytes ArchivedModules::fetch(const save::Module& module)
{
    save::ArchivedBytes out;
    const CaptureList& list = client_.captures(module.address, false);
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
