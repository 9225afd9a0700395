// A save run: the modules kept or fetched, then the manifest.
#include "save_run.h"

#include <nlohmann/json.hpp>

#include "json_out.h"
#include "module_fetch.h"
#include "movie_file.h"

namespace qz::save {

SaveOutcome save_modules(OutputFolder& folder, std::vector<Module>& modules, const FetchSettings& settings,
                         SaveListener& listener, const StopToken& stop)
{
    SaveOutcome outcome;
    std::string error;
    nlohmann::json manifest;
    if (auto text = folder.read_small(kManifestName)) {
        manifest = nlohmann::json::parse(*text, nullptr, false);
        if (manifest.is_discarded()) {
            // Kept aside rather than lost: the new manifest starts afresh.
            outcome.manifest_kept_as = std::string(kManifestName) + ".unreadable";
            folder.write_atomically(outcome.manifest_kept_as, *text, error);
            manifest = nullptr;
        }
    }

    // Modules whose file is there with the bytes the manifest names are
    // not fetched again.
    std::vector<Module*> to_fetch;
    for (auto& m : modules) {
        auto known = known_file(manifest, m.address);
        if (known && folder.holds(known->file, known->length, known->sha256)) {
            m.result.done = m.result.already = true;
            m.result.file = known->file;
            m.result.length = known->length;
            m.result.sha256 = known->sha256;
            m.result.status = manifest["modules"][hex_of(m.address)].value("status", 200L);
            m.result.fetched = manifest["modules"][hex_of(m.address)].value("fetched", "");
            m.result.movie = read_movie_file(folder.path_of(known->file));
            listener.module_done(m);
        } else {
            to_fetch.push_back(&m);
        }
    }

    fetch_modules(to_fetch, settings, folder, listener, stop);

    manifest = merged_manifest(std::move(manifest), modules);
    if (!folder.write_atomically(kManifestName, manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace),
                                 error))
        outcome.manifest_error = error;
    return outcome;
}

}  // namespace qz::save
