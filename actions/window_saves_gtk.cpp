// The Linux window's two save items, from the chooser to the run's last word.
#include "window_saves_gtk.h"

#include <cstdint>
#include <ctime>
#include <mutex>
#include <utility>

#include "archive_http_curl.h"
#include "archived_module.h"
#include "capture.h"
#include "failure_words.h"
#include "fetch.h"
#include "notices_gtk.h"
#include "output_folder.h"
#include "owned.h"
#include "preview_fetch_curl.h"
#include "preview_plan.h"
#include "transport_curl.h"
#include "warc_file.h"
#include "warc_wire_curl.h"
#include "window_save.h"

namespace qz {
namespace {

constexpr char kSaveModuleCaption[] = "保存模块";
constexpr char kSaveAllCaption[] = "全部保存";
constexpr char kFailedCaption[] = "保存失败";
constexpr char kNotLocal[] = "所选的位置不在这台计算机上，无法写入";

std::string leaf_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the chooser starts: where the last save went, else the user's
// downloads, else home; never the folder the program happened to start in.
std::string start_folder(const std::string& last)
{
    if (!last.empty())
        return last;
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR))
        return downloads;
    return g_get_home_dir();
}

}  // namespace

// What one "保存模块…" run learns on the job's thread; read once it has ended.
struct WindowSaves::ModuleRun {
    std::string address;
    std::string page_date;  // 14 digits, or empty for now
    std::string path;
    bool saved = false;
    std::string problem;  // why nothing was written

    std::mutex lock;
    std::string waiting;  // the archive's wait under way, as its client tells it; under the lock
};

// What one "全部保存…" run shares between the job's thread and the window.
struct WindowSaves::AllRun : save::SaveListener {
    ListedModules rows;
    std::string folder;
    bool opened = false;     // the folder could be opened; read once the run has ended
    std::string problem;     // read once the run has ended
    SaveJob* job = nullptr;  // not owned

    std::mutex lock;
    SaveTally tally;  // under the lock

    SaveTally read()
    {
        std::lock_guard held(lock);
        return tally;
    }
    void bytes(std::uint64_t count) override
    {
        {
            std::lock_guard held(lock);
            tally.bytes += count;
        }
        job->report();
    }
    void module_done(const save::Module& module) override
    {
        {
            std::lock_guard held(lock);
            count_module(tally, module);
        }
        job->report();
    }
    void waiting(const std::string& line)
    {
        {
            std::lock_guard held(lock);
            tally.waiting = line;
        }
        job->report();
    }
};

GtkWidget* WindowSaves::build_progress()
{
    return progress_.build([this] {
        cancelled_ = true;
        job_.stop();
    });
}

void WindowSaves::fail(const std::string& text)
{
    show_message_dialog(window_, GTK_MESSAGE_WARNING, kFailedCaption, text.c_str());
}

void WindowSaves::save_module(const std::string& address, const std::string& page_date)
{
    if (busy() || !web_address(address))
        return;
    chooser_.save_file(window_, kSaveModuleCaption, start_folder(last_folder_), suggested_file_name(address),
                       [this, address, page_date](const std::string& path) {
                           if (path.empty())
                               return fail(kNotLocal);
                           remember_folder(folder_of(path));
                           start_module(address, page_date, path);
                       });
}

void WindowSaves::start_module(const std::string& address, const std::string& page_date, const std::string& path)
{
    auto run = std::make_shared<ModuleRun>();
    run->address = address;
    run->page_date = page_date;
    run->path = path;
    const std::string name = leaf_of(path);
    cancelled_ = false;
    auto work = [run, stop = &job_.stop_token(), job = &job_] {
        // The module whole, then the file at once: the chooser has asked
        // before replacing, and a reader never sees half of it.
        const std::string escaped = escaped_address(run->address);
        FetchOutcome outcome = fetch_for_preview(escaped, *stop);
        if (outcome.failure == FetchOutcome::Failure::cancelled)
            return;
        run->problem = fetch_problem(outcome);
        // What the preview plays of a module whose host is gone is saved too.
        if (!run->problem.empty() && left_to_archive(outcome)) {
            ArchivedPreview archived =
                fetch_archived_for_preview(escaped, run->page_date, *stop, [&run, job](const std::string& line) {
                    {
                        std::lock_guard held(run->lock);
                        run->waiting = line;
                    }
                    job->report();
                });
            if (*stop) {
                run->problem.clear();  // cancelled
                return;
            }
            if (!archived.failure.empty()) {
                run->problem = archive_failed_line(run->problem, archived.failure);
                return;
            }
            outcome.body = std::move(archived.body);
            run->problem.clear();
        }
        if (!run->problem.empty())
            return;
        GError* error = nullptr;
        if (!g_file_set_contents_full(
                run->path.c_str(), outcome.body.data(), static_cast<gssize>(outcome.body.size()),
                static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE), 0666,
                &error)) {
            Owned<GError*, g_error_free> held(error);
            run->problem = error->message;
            return;
        }
        run->saved = true;
    };
    auto update = [this, run, name](bool finished) {
        if (!finished) {
            std::lock_guard held(run->lock);
            return progress_.running(module_progress_text(name, run->waiting), -1);
        }
        if (run->saved) {
            progress_.finished("已保存 " + name);
        } else if (cancelled_ || run->problem.empty()) {
            progress_.finished("已取消保存 " + name);
        } else {
            progress_.finished("没有保存 " + name);
            fail("无法保存 " + name + "：\n" + run->problem);
        }
    };
    if (job_.start(work, update))
        progress_.running("正在保存 " + name, -1);
}

void WindowSaves::save_all(ListedModules rows)
{
    if (busy())
        return;
    auto held = std::make_shared<ListedModules>(std::move(rows));
    chooser_.select_folder(window_, kSaveAllCaption, start_folder(last_folder_), [this, held](const std::string& path) {
        if (path.empty())
            return fail(kNotLocal);
        remember_folder(path);
        start_all(std::move(*held), path);
    });
}

void WindowSaves::start_all(ListedModules rows, const std::string& folder)
{
    auto run = std::make_shared<AllRun>();
    run->rows = std::move(rows);
    run->folder = folder;
    run->job = &job_;
    cancelled_ = false;
    auto work = [run, stop = &job_.stop_token()] {
        std::string error;
        std::unique_ptr<save::OutputFolder> out = save::OutputFolder::open(run->folder, error);
        if (!out) {
            run->problem = "无法保存到 " + run->folder + "：\n" + error;
            return;
        }
        run->opened = true;
        // Built here, not on the GUI thread: a list of 100,000 rows takes a while.
        const std::optional<ListedCapture>& capture = run->rows.capture;
        const std::string& page = capture ? capture->capture : run->rows.page;
        std::vector<save::Module> modules;
        save::add_page_modules(modules, run->rows.addresses, run->rows.account, page);
        // A module its host no longer gives comes from its capture nearest
        // its page's date: the capture's own, or now for the live page.
        const std::string page_date =
            capture ? capture->timestamp : archive::timestamp_at(static_cast<std::int64_t>(std::time(nullptr)));
        for (save::Module& m : modules)
            m.page_date = page_date;
        {
            std::lock_guard held(run->lock);
            run->tally.total = modules.size();
        }
        run->job->report();
        archive::ArchiveSettings settings;
        settings.waiting = [&run](const std::string& line) { run->waiting(line); };
        archive::SharedPaceArchive archive(*stop, std::move(settings));
        archive::ArchivedModules from_archive(archive.client());
        // The run as a web archive beside the manifest: the account's page,
        // fetched again for its bytes as they come over the wire, or the
        // archived copy the rows came from, then each module fetched. A run
        // that fetches no module adds nothing to it.
        std::string warc_error;
        std::unique_ptr<save::WarcFile> warc =
            save::WarcFile::open(run->folder + "/" + save::kWarcName, "qzflash/" QZ_VERSION,
                                 "qzflash 全部保存 " + (page.empty() ? run->folder : page), warc_error);
        if (warc && capture) {
            warc->add(save::ArchivedRecord{capture->original, capture->timestamp, archive.client().settings().archive,
                                           capture->capture, "text/html", capture->body},
                      true);
        } else if (warc && !run->rows.page.empty()) {
            save::WarcWire wire;
            CurlTransport transport;
            transport.keep_wire(&wire);
            fetch_page(run->rows.page, transport);
            warc->add(wire.take(), true);
        }
        const save::SaveOutcome outcome = save::save_modules(*out, modules, save::FetchSettings{}, *run, *stop,
                                                             &from_archive, save::ArchiveTurn::gone_only, warc.get());
        run->problem = save_all_problems(modules, outcome);
        const std::string& warc_problem = warc ? outcome.warc_error : warc_error;
        if (!warc_problem.empty())
            run->problem += (run->problem.empty() ? "" : "\n") + std::string(save::kWarcName) + "：" +
                            archive::chinese_failure(warc_problem);
    };
    auto update = [this, run](bool finished) {
        const SaveTally tally = run->read();
        if (!finished) {
            const double share = tally.total ? static_cast<double>(tally.finished()) / tally.total : 0;
            return progress_.running(progress_text(tally), share);
        }
        progress_.finished(run->opened ? finished_text(tally, cancelled_) : "没有保存：无法打开所选的文件夹");
        // A cancelled run says nothing more: the user asked for it.
        if (!run->problem.empty() && !cancelled_)
            fail(run->problem);
    };
    if (job_.start(work, update))
        progress_.running(progress_text({}), 0);
}

void WindowSaves::shut()
{
    chooser_.close();
    job_.shut();
    window_ = nullptr;
}

}  // namespace qz
