// A save run: modules fetched into an output folder beside the manifest,
// driven alike by the command line and by a window. It prints nothing: it
// reports through a listener and stops on a token another thread may set.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "output_folder.h"
#include "save_plan.h"
#include "warc_file.h"

namespace qz::save {

// What a run reports as it goes, on the thread that runs it.
class SaveListener {
public:
    virtual ~SaveListener() = default;
    // `count` more bytes of some module have arrived.
    virtual void bytes(std::uint64_t count) = 0;
    // A module is finished, saved, kept or failed, as its result says.
    virtual void module_done(const Module& module) = 0;
};

// Set from another thread, or from a signal handler, to end a run early:
// transfers under way end and leave no part file behind.
using StopToken = std::atomic<bool>;
static_assert(StopToken::is_always_lock_free, "a signal handler sets it");

// One module's bytes from a web archive.
struct ArchivedBytes {
    std::string failure;  // one line; empty when the bytes came
    std::string body;
    std::string timestamp;  // of the capture, 14 digits
    std::string capture;    // its id_ address
    std::string archive;    // the archive's address
};

// Where modules come from when their live host is gone.
class ModuleArchive {
public:
    virtual ~ModuleArchive() = default;
    // The bytes of the module's capture nearest `module.page_date`.
    virtual ArchivedBytes fetch(const Module& module) = 0;
    // How many fetch() calls may run at once, each on a thread of its own.
    virtual int concurrency() const { return 1; }
    // The modules about to be fetched, told once before the first fetch().
    virtual void expect(const std::vector<const Module*>& /*modules*/) {}
};

// Which modules the archive gives.
enum class ArchiveTurn {
    gone_only,  // those whose live host is gone for them
    all,        // every one, none asked of its live host
};

// How a run ended, beyond each module's own result.
struct SaveOutcome {
    std::string manifest_kept_as;  // an unreadable manifest, kept aside under this name; empty when none
    std::string manifest_error;    // why the manifest could not be written; empty when it was
    std::string warc_error;        // why the WARC took no more records; empty when it took all
};

// Saves `modules` into `folder`, filling in each one's result. A module whose
// file the manifest there names with the same length and digest is kept as
// it is; the others are fetched, from `archive` too when given, as `turn`
// says. Then the manifest, merged with the one there, is written through a
// part file. With `warc`, every fetch of a module goes into it as well (a
// module from the archive as its capture), after any records held there (its
// page's): a run that fetches no module adds nothing.
SaveOutcome save_modules(OutputFolder& folder, std::vector<Module>& modules, const FetchSettings& settings,
                         SaveListener& listener, const StopToken& stop, ModuleArchive* archive = nullptr,
                         ArchiveTurn turn = ArchiveTurn::gone_only, WarcFile* warc = nullptr);

}  // namespace qz::save
