// The save engine's modules from the archive: each from its capture nearest
// the page's own date.
#pragma once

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

private:
    ArchiveClient& client_;  // not owned
    int concurrency_;
};

}  // namespace qz::archive
