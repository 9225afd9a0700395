// What a save run does, platform-neutral: modules and the manifest.
#include "save_plan.h"

#include <algorithm>
#include <ctime>
#include <unordered_map>

#include "json_out.h"
#include "save_names.h"

namespace qz::save {
namespace {

// A linear search keeps items in first-seen order and drops repeats; it guards only the accounts
// and pages of one module.
void add_unique(std::vector<std::string>& list, const std::string& item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// An empty list gives an empty JSON array, so the key is always present as an array.
nlohmann::json strings(const std::vector<std::string>& list)
{
    nlohmann::json out = nlohmann::json::array();
    for (const auto& s : list)
        out.push_back(s);  // invalid UTF-8 is replaced when the JSON is written
    return out;
}

}  // namespace

void add_page_modules(std::vector<Module>& modules, const std::vector<std::string>& addresses,
                      const std::string& account, const std::string& page)
{
    // An index of the addresses, so that a page of many rows is one pass, not
    // a search of every module per row (40,000 rows took a minute).
    std::unordered_map<std::string, std::size_t> index;
    // The index is rebuilt on every call from the modules already present, so modules added by
    // earlier pages are found too.
    for (std::size_t i = 0; i < modules.size(); ++i)
        index.emplace(modules[i].address, i);
    for (const auto& address : addresses) {
        // For a known address, emplace returns its existing position; otherwise it records
        // modules.size(), the slot the push_back below fills. With two modules, a new address maps
        // to 2 and becomes modules[2].
        auto [at, added] = index.emplace(address, modules.size());
        if (added)
            modules.push_back({address, save_name(address), {}, {}, {}, {}});
        Module& m = modules[at->second];
        // An empty account is not recorded, but the page always is, and only once per module.
        if (!account.empty())
            add_unique(m.accounts, account);
        add_unique(m.pages, page);
    }
}

nlohmann::json module_json(const Module& module)
{
    nlohmann::json entry;
    put_address(entry, module.address);
    entry["accounts"] = strings(module.accounts);
    entry["pages"] = strings(module.pages);
    const ModuleResult& r = module.result;
    // A done entry describes the saved file and where its bytes came from. A failed entry keeps
    // the failure, the time, and the status only when it is nonzero.
    if (r.done) {
        entry["file"] = r.file;
        entry["status"] = r.status;
        entry["length"] = r.length;
        entry["sha256"] = r.sha256;
        entry["fetched"] = r.fetched;
        // An empty archived_at means the live host gave the bytes.
        entry["source"] =
            r.archived_at.empty()
                ? nlohmann::json{{"from", "live"}}
                : nlohmann::json{{"from", "archive"}, {"timestamp", r.archived_at}, {"capture", r.capture}};
        if (r.movie.header)
            entry["header"] = header_json(*r.movie.header);
        else
            entry["header_failure"] = r.movie.failure;
    } else {
        entry["failure"] = r.failure;
        if (r.status)
            entry["status"] = r.status;
        entry["fetched"] = r.fetched;
    }
    return entry;
}

std::optional<nlohmann::json> read_manifest(std::string_view text)
{
    // The manifests this program writes are five levels deep at most; the
    // bound leaves room for what a later version may add.
    constexpr int kDeepest = 64;
    bool too_deep = false;
    // The callback keeps every value by always returning true; it only notes whether any event
    // lies deeper than kDeepest, so depth 65 sets too_deep.
    auto within = [&too_deep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        too_deep = too_deep || depth > kDeepest;
        return true;
    };
    // With exceptions off, text that is not JSON yields a discarded value instead of throwing.
    nlohmann::json manifest = nlohmann::json::parse(text, within, false);
    if (manifest.is_discarded() || too_deep)
        return std::nullopt;
    return manifest;
}

nlohmann::json merged_manifest(nlohmann::json old, const std::vector<Module>& modules)
{
    // A manifest that is not an object with an object under modules is replaced whole, losing its
    // other keys.
    if (!old.is_object() || !old.contains("modules") || !old["modules"].is_object())
        old = {{"modules", nlohmann::json::object()}};
    nlohmann::json& all = old["modules"];
    for (const auto& module : modules) {
        nlohmann::json entry = module_json(module);
        std::string key = entry["address_hex"];
        // Items from this run come first in each list; earlier items follow when not already
        // present.
        if (all.contains(key) && all[key].is_object()) {
            const nlohmann::json& before = all[key];
            // Accounts and pages add up over runs; a failure now does not
            // forget the file an earlier run saved.
            for (const char* list : {"accounts", "pages"})
                if (before.contains(list) && before[list].is_array())
                    for (const auto& item : before[list])
                        if (std::find(entry[list].begin(), entry[list].end(), item) == entry[list].end())
                            entry[list].push_back(item);
            // Only when this run failed over an earlier entry with a file and digest are those
            // fields brought back. Fetched stays this run's time, and last_saved holds the earlier
            // time, or empty text when there was none.
            if (!module.result.done && before.contains("file") && before.contains("sha256")) {
                for (const char* kept : {"file", "length", "sha256", "header", "header_failure"})
                    if (before.contains(kept))
                        entry[kept] = before[kept];
                entry["last_saved"] = before.contains("fetched") ? before["fetched"] : "";
            }
        }
        // Entries of modules not in this run are left as they were.
        all[key] = std::move(entry);
    }
    return old;
}

std::optional<KnownFile> known_file(const nlohmann::json& manifest, const std::string& address)
{
    if (!manifest.is_object() || !manifest.contains("modules") || !manifest["modules"].is_object())
        return std::nullopt;
    const auto& all = manifest["modules"];
    auto it = all.find(hex_of(address));
    if (it == all.end() || !it->is_object())
        return std::nullopt;
    const auto& e = *it;
    // A negative or non-integer length makes the entry unknown, as does a missing or non-string
    // file or digest.
    if (!e.contains("file") || !e["file"].is_string() || !e.contains("length") || !e["length"].is_number_unsigned() ||
        !e.contains("sha256") || !e["sha256"].is_string())
        return std::nullopt;
    KnownFile known;
    known.file = e["file"].get<std::string>();
    known.length = e["length"].get<std::uint64_t>();
    known.sha256 = e["sha256"].get<std::string>();
    // Status keeps its default of 200, and fetched stays empty, when either is absent or of
    // another kind.
    if (const auto status = e.find("status"); status != e.end() && status->is_number_integer())
        known.status = status->get<long>();
    if (const auto fetched = e.find("fetched"); fetched != e.end() && fetched->is_string())
        known.fetched = fetched->get<std::string>();
    return known;
}

std::string utc_now()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    // gmtime_s takes the tm first and the time second, the reverse of gmtime_r.
    gmtime_s(&tm, &now);
#else
    gmtime_r(&now, &tm);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

}  // namespace qz::save
