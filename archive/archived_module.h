// The save engine's modules from the archive: each from its capture nearest
// the page's own date.
#pragma once

#include "archive_client.h"
#include "save_run.h"

namespace qz::archive {

class ArchivedModules final : public save::ModuleArchive {
public:
    explicit ArchivedModules(ArchiveClient& client) : client_(client) {}
    // The module's captures, then its best one (and the next, should that fail).
    save::ArchivedBytes fetch(const save::Module& module) override;

private:
    ArchiveClient& client_;  // not owned
};

}  // namespace qz::archive
