// The save engine's modules from the archive: each from its capture nearest
// the page's own date.
#pragma once

#include <map>
#include <string>

#include "archive_client.h"
#include "save_run.h"

namespace qz::archive {

class ArchivedModules final : public save::ModuleArchive {
public:
    // `concurrency` fetches at once, over a client that serves them all.
    explicit ArchivedModules(ArchiveClient& client, int concurrency = 1) : client_(client), concurrency_(concurrency) {}
    // The module's captures, then its best one (and the next, should that fail).
    save::ArchivedBytes fetch(const save::Module& module) override;
    int concurrency() const override { return concurrency_; }
    // Modules that share a folder with others have their captures listed
    // together, in one list of the folder: fewer requests of the archive,
    // which keeps them to its pace. A module the folder's list lacks, or a
    // list the archive cut short or refused, gets a list of its own.
    void expect(const std::vector<const save::Module*>& modules) override;

private:
    // The captures of `address`, from its folder's list where it has one.
    CaptureList captures_of(const std::string& address);

    ArchiveClient& client_;  // not owned
    int concurrency_;
    std::map<std::string, std::size_t> folders_;  // modules expected in each folder
};

// The folder of a web address, "/" and all: "http://h/a/b.swf?x" gives
// "http://h/a/"; empty for an address at its host's root or of no host.
std::string folder_of(const std::string& address);

}  // namespace qz::archive
