// A save run: the modules kept or fetched, then the manifest.
#include "save_run.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#ifndef _WIN32
#include <thread>
#endif

#include "digest.h"
#include "json_out.h"
#include "module_fetch.h"
#include "movie_file.h"
#include "threads.h"

namespace qz::save {
namespace {

// The module's archived bytes, whose SHA-256 is `sha` in hex, into its file,
// through a part file as a live one; a failure keeps the live failure beside
// the archive's.
void store_archived(OutputFolder& folder, Module& m, ArchivedBytes got, const std::string& sha,
                    const FetchSettings& settings, WarcFile* warc)
{
    const std::string live = m.result.failure;
    auto failed = [&](const std::string& why) {
        m.result.done = false;
        m.result.failure = live.empty() ? "archive: " + why : live + "; archive: " + why;
        m.result.fetched = utc_now();
    };
    if (!got.failure.empty())
        return failed(got.failure);
    // Read from the bytes in hand: the file, once written, holds the same.
    MovieReading movie = read_movie_header(std::string_view(got.body).substr(0, kMovieHeaderWindow), got.body.size());
    if (warc)
        warc->add(ArchivedRecord{m.address, got.timestamp, got.archive, got.capture,
                                 movie.header ? "application/x-shockwave-flash" : "application/octet-stream",
                                 got.body});
    if (got.body.size() > settings.max_size)
        return failed("larger than --max-size (" + std::to_string(settings.max_size) + " bytes); not kept");
    std::string error, final_name;
    std::optional<PartFile> part = folder.create_part(m.name, error);
    if (!part)
        return failed(error);
    if (!part->write(got.body.data(), got.body.size()))
        return failed("cannot write the file (is the disk full?)");
    auto commit = folder.commit(std::move(*part), m.name, got.body.size(), sha, final_name, error);
    if (commit == OutputFolder::Commit::failed)
        return failed(error);
    m.result.done = true;
    m.result.already = commit == OutputFolder::Commit::already_there;
    m.result.failure.clear();
    m.result.status = 200;
    m.result.file = final_name;
    m.result.length = got.body.size();
    m.result.sha256 = sha;
    m.result.fetched = utc_now();
    m.result.archived_at = got.timestamp;
    m.result.capture = got.capture;
    m.result.movie = std::move(movie);
}

// Holds back the live fetch's word on modules the archive may still give,
// so that a listener hears of each module once, when it is finished.
class HeldBack final : public SaveListener {
public:
    HeldBack(SaveListener& inner, bool hold_gone) : inner_(inner), hold_gone_(hold_gone) {}
    void bytes(std::uint64_t count) override { inner_.bytes(count); }
    void module_done(const Module& module) override
    {
        if (!(hold_gone_ && !module.result.done && module.result.gone))
            inner_.module_done(module);
    }

private:
    SaveListener& inner_;  // not owned
    bool hold_gone_;
};

// Modules from the archive, as many at once as it allows: the requests run
// side by side, the folder, the WARC and the listener are taken one thread
// at a time.
void save_from_archive(const std::vector<Module*>& modules, OutputFolder& folder, ModuleArchive& archive,
                       const FetchSettings& settings, SaveListener& listener, const StopToken& stop, WarcFile* warc)
{
    archive.expect({modules.begin(), modules.end()});
    Mutex mutex;  // guards next, the folder, the WARC and the listener
    std::size_t next = 0;
    auto work = [&] {
        std::unique_lock<Mutex> lock(mutex);
        while (next < modules.size()) {
            Module& m = *modules[next++];
            if (stop) {
                m.result.failure = "interrupted";
                continue;
            }
            lock.unlock();
            ArchivedBytes got = archive.fetch(m);
            // Hashed by each worker: the lock is for what must go in order.
            const std::string sha = got.failure.empty() ? hex_of(sha256(got.body)) : std::string();
            lock.lock();
            store_archived(folder, m, std::move(got), sha, settings, warc);
            if (m.result.done)
                listener.bytes(m.result.length);
            listener.module_done(m);
        }
    };
#ifndef _WIN32
    const auto workers = static_cast<std::size_t>(std::max(1, archive.concurrency()));
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < std::min(workers, modules.size()); ++i)
        threads.emplace_back(work);
    work();
    for (auto& thread : threads)
        thread.join();
#else
    work();
#endif
}

}  // namespace

SaveOutcome save_modules(OutputFolder& folder, std::vector<Module>& modules, const FetchSettings& settings,
                         SaveListener& listener, const StopToken& stop, ModuleArchive* archive, ArchiveTurn turn,
                         WarcFile* warc)
{
    SaveOutcome outcome;
    if (warc && !kFetchRecordsWarc) {
        outcome.warc_error = "this build cannot record its fetches in a WARC";
        warc = nullptr;
    }
    std::string error;
    nlohmann::json manifest;
    bool write_manifest = true;
    std::string text;
    const OutputFolder::Read read = folder.read_small(kManifestName, text);
    std::optional<nlohmann::json> earlier = read == OutputFolder::Read::whole ? read_manifest(text) : std::nullopt;
    if (earlier) {
        manifest = std::move(*earlier);
    } else if (read != OutputFolder::Read::absent) {
        // Moved aside whole, never over an earlier one, and the new manifest
        // starts afresh. What cannot be moved stays where it is, not written over.
        if (auto kept = folder.keep_aside(kManifestName, error)) {
            outcome.manifest_kept_as = std::move(*kept);
        } else {
            outcome.manifest_error = "the one there cannot be read, nor kept aside (" + error + ")";
            write_manifest = false;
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
            m.result.status = known->status;
            m.result.fetched = known->fetched;
            m.result.movie = read_movie_file(folder.path_of(known->file));
            listener.module_done(m);
        } else {
            to_fetch.push_back(&m);
        }
    }

    if (!archive || turn == ArchiveTurn::gone_only) {
        HeldBack held(listener, archive != nullptr);
        fetch_modules(to_fetch, settings, folder, held, stop, warc);
    }
    if (archive) {
        std::vector<Module*> from_archive;
        for (Module* m : to_fetch)
            if (!m->result.done && (turn == ArchiveTurn::all || m->result.gone))
                from_archive.push_back(m);
        save_from_archive(from_archive, folder, *archive, settings, listener, stop, warc);
    }

    if (warc && outcome.warc_error.empty())
        outcome.warc_error = warc->error();
    manifest = merged_manifest(std::move(manifest), modules);
    if (write_manifest &&
        !folder.write_atomically(kManifestName, manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace),
                                 error))
        outcome.manifest_error = error;
    return outcome;
}

}  // namespace qz::save
