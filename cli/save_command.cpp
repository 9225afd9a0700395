// save: every module of the pages, downloaded into the output folder, with
// the manifest beside them.
#include <csignal>
#include <ctime>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archived_module.h"
#include "commands.h"
#include "extract.h"
#include "fetch.h"
#include "file_io.h"
#include "gbk_text.h"
#include "json_out.h"
#include "json_print.h"
#include "output_folder.h"
#include "page_source.h"
#include "query.h"
#include "save_options.h"
#include "save_progress.h"
#include "save_run.h"
#include "text.h"
#include "warc_file.h"
#ifndef _WIN32
#include "warc_wire_curl.h"
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qz::cli {
using namespace save;
namespace {

StopToken g_stop{false};

extern "C" void on_stop_signal(int) { g_stop = true; }

// Captures come as many at once as --jobs allows only when no pace holds
// the archive back; the Windows client keeps to one at a time.
int archive_concurrency([[maybe_unused]] const SaveOptions& options)
{
#ifdef _WIN32
    return 1;
#else
    return options.archive.rate == 0 ? options.jobs : 1;
#endif
}

class AddressList final : public ResultRows {
public:
    std::vector<std::string> addresses;
    int row_count() override { return static_cast<int>(addresses.size()); }
    int insert_row(int index, const char*) override
    {
        if (index != row_count())
            return -1;
        addresses.emplace_back();
        return index;
    }
    void set_cell(int row, int column, const char* text) override
    {
        if (column == 1 && row >= 0 && row < row_count())
            addresses[static_cast<std::size_t>(row)] = text;
    }
};

std::vector<std::string> addresses_of(ByteSet body)
{
    Text page = text_of(std::move(body));
    AddressList list;
    extract_modules(page.view(), list);
    return list.addresses;
}

bool read_page_file(const std::string& path, ByteSet& body)
{
    std::FILE* in = open_for_reading(path);
    if (!in)
        return false;
    static char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) != 0)
        body.append(chunk, got);
    bool ok = std::ferror(in) == 0;
    std::fclose(in);
    return ok;
}

}  // namespace

int save_command(int argc, char** argv)
{
#ifdef __GLIBC__
    // A save holds each module whole, up to 16 MiB, while it is checked and
    // written, on several threads at once. Freed bodies stay with malloc for
    // the next ones rather than going back to the system, so that each is
    // not mapped and faulted in afresh: a fifth of the CPU time of a save of
    // 200 modules of 256 KiB.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    std::string problem;
    auto parsed = parse_save_options(argc, argv, problem);
    if (!parsed)
        return usage(problem);
    const SaveOptions& options = *parsed;

    std::string error;
    auto folder = OutputFolder::open(options.out, error);
    if (!folder) {
        std::fprintf(stderr, "qzflash-cli: %s\n", error.c_str());
        return kExitFailed;
    }

    // The WARC is checked before anything is fetched for it.
    std::unique_ptr<WarcFile> warc;
    if (!options.warc.empty()) {
        std::string command = "qzflash-cli save";
        for (int i = 0; i < argc; ++i)
            command += std::string(" ") + argv[i];
        warc = WarcFile::open(options.warc, "qzflash-cli/" QZ_VERSION, command, error);
        if (!warc) {
            std::fprintf(stderr, "qzflash-cli: %s: %s\n", options.warc.c_str(), error.c_str());
            return kExitFailed;
        }
        if (warc->cut_away() != 0)
            std::fprintf(stderr, "qzflash-cli: %s: its torn last record (%llu bytes) cut away\n", options.warc.c_str(),
                         static_cast<unsigned long long>(warc->cut_away()));
    }

    // The pages, each by the search's own road.
    int status = kExitOk;
    std::vector<Module> modules;
    for (const auto& path : options.page_files) {
        ByteSet body;
        if (!read_page_file(path, body))
            return usage("cannot read the page " + path);
        add_page_modules(modules, addresses_of(std::move(body)), "", path);
    }
    // A module's capture is the one nearest its page's date: --at, the
    // capture's own for an archived page, or now for a live one.
    const std::string now = archive::timestamp_at(static_cast<std::int64_t>(std::time(nullptr)));
    auto date_modules = [&](const std::string& date) {
        for (auto& m : modules)
            if (m.page_date.empty())
                m.page_date = options.archive.at.value_or(date);
    };
    date_modules(now);
    PageFinder finder(options.archive, &g_stop);
#ifndef _WIN32
    WarcWire page_wire;
    if (warc)
        finder.keep_wire(&page_wire);
#endif
    nlohmann::json pages = nlohmann::json::array();
    for (const auto& account : options.accounts) {
        FoundPage page = finder.find(account);
#ifndef _WIN32
        // The page waits in the WARC for a module fetched from it.
        if (warc)
            warc->add(page_wire.take(), true);
#endif
        if (warc && page.source.archived)
            warc->add(ArchivedRecord{page.address, page.source.timestamp, finder.client().settings().archive,
                                     page.source.capture, "text/html", page.body.view()},
                      true);
        if (!page.failure.empty()) {
            std::fprintf(stderr, "qzflash-cli: account %s: %s\n", account.c_str(), page.failure.c_str());
            status = kExitFailed;
        } else if (page.body.empty()) {
            std::fprintf(stderr, "qzflash-cli: account %s: the page could not be fetched (or is empty)\n",
                         account.c_str());
            status = kExitFailed;
        } else if (page.source.archived) {
            std::fprintf(stderr, "qzflash-cli: account %s: the modules of the archived page of %s (%s)\n",
                         account.c_str(), archive::iso_of(page.source.timestamp).c_str(), page.source.capture.c_str());
        }
        nlohmann::json where = source_json(page.source);
        where["account"] = account;
        put_address(where, page.address);
        pages.push_back(std::move(where));
        add_page_modules(modules, addresses_of(std::move(page.body)), account,
                         page.source.archived ? page.source.capture : page.address);
        date_modules(page.source.archived ? page.source.timestamp : now);
    }
    std::optional<archive::ArchivedModules> from_archive;
    if (options.archive.use != ArchiveUse::off)
        from_archive.emplace(finder.client(), archive_concurrency(options));

    SaveProgress progress(options.quiet, modules.size());
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    const SaveOutcome outcome =
        save_modules(*folder, modules, options, progress, g_stop, from_archive ? &*from_archive : nullptr,
                     options.archive.use == ArchiveUse::only ? ArchiveTurn::all : ArchiveTurn::gone_only, warc.get());
    progress.finish();
    if (!outcome.manifest_kept_as.empty())
        std::fprintf(stderr, "qzflash-cli: %s could not be read; kept as %s\n", kManifestName,
                     outcome.manifest_kept_as.c_str());
    if (!outcome.warc_error.empty()) {
        std::fprintf(stderr, "qzflash-cli: %s: %s\n", options.warc.c_str(), outcome.warc_error.c_str());
        status = kExitFailed;
    }
    if (!outcome.manifest_error.empty()) {
        std::fprintf(stderr, "qzflash-cli: cannot write %s: %s\n", kManifestName, outcome.manifest_error.c_str());
        status = kExitFailed;
    }

    nlohmann::json run = nlohmann::json::array();
    for (const auto& m : modules) {
        if (!m.result.done) {
            std::fprintf(stderr, "qzflash-cli: %s: %s\n", utf8_from_gbk(m.address).c_str(), m.result.failure.c_str());
            status = kExitFailed;
        }
        if (options.json)
            run.push_back(module_json(m));
    }
    if (options.json)
        print_json({{"pages", std::move(pages)}, {"modules", std::move(run)}});
    if (g_stop)
        return 130;
    return status;
}

}  // namespace qz::cli
