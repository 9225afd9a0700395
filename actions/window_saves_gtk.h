// The Linux window's "保存模块…" and "全部保存…": the file chooser, the save
// off the GUI thread with its progress in the window, a box for a failure.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_chooser_gtk.h"
#include "save_job_gtk.h"
#include "save_progress_gtk.h"

namespace qz {

// An archived copy of an account's page, as the window listed its rows.
struct ListedCapture {
    std::string timestamp;  // 14 digits
    std::string original;   // the page's address as captured
    std::string capture;    // its id_ address at the archive
    std::string body;       // the capture's bytes
};

// The rows "全部保存…" saves, and what they came from.
struct ListedModules {
    std::vector<std::string> addresses;    // GBK bytes, as the list holds them
    std::string account;                   // the account searched; empty for none
    std::string page;                      // its query address; empty for none
    std::optional<ListedCapture> capture;  // the rows came from this archived copy of the page
};

// One save at a time, for the window that owns this object.
class WindowSaves {
public:
    WindowSaves() = default;
    WindowSaves(const WindowSaves&) = delete;
    WindowSaves& operator=(const WindowSaves&) = delete;
    ~WindowSaves() { shut(); }

    // Builds the progress view for the window's container, which takes it.
    GtkWidget* build_progress();
    // The window the chooser and the boxes stand over; borrowed until shut().
    void attach(GtkWindow* window) { window_ = window; }
    // A chooser is open or a save runs: no second one starts.
    bool busy() const { return chooser_.open() || job_.running(); }
    // The progress shares its place with the search's note, which `shown`
    // hides whenever the progress shows. The note may show when a finished
    // save's line has given the place up; a save under way keeps it.
    void on_progress_shown(std::function<void()> shown) { progress_.on_shown(std::move(shown)); }
    bool give_way_to_note()
    {
        progress_.give_way();
        return !progress_.running();
    }

    // Asks where to save the module at `address` (GBK bytes, an http or
    // https address), offering its save name, and saves it there whole. A
    // module its host no longer gives comes from the archive's capture
    // nearest `page_date` (14 digits, its page's; empty: now), as the
    // preview plays it.
    void save_module(const std::string& address, const std::string& page_date);
    // Asks for a folder and saves every module of the rows there, with the
    // manifest, as qzflash-cli save --archive does: modules their hosts no
    // longer give come from the archive.
    void save_all(ListedModules rows);

    // Closes a chooser, stops a save under way and waits for it: part files
    // go, the manifest is written. Nothing reaches the window after this.
    void shut();

private:
    struct ModuleRun;
    struct AllRun;
    void start_module(const std::string& address, const std::string& page_date, const std::string& path);
    void start_all(ListedModules rows, const std::string& folder);
    // A box over the window saying why a save did not happen.
    void fail(const std::string& text);
    void remember_folder(const std::string& folder) { last_folder_ = folder; }

    GtkWindow* window_ = nullptr;  // the main window; borrowed
    SaveProgressView progress_;
    FileChooser chooser_;
    std::string last_folder_;  // the chooser starts where the last save went
    bool cancelled_ = false;   // the run under way was cancelled
    // Last: goes first, so the work never outlives what it reports to.
    SaveJob job_;
};

}  // namespace qz
