// The Linux window's search off the GUI thread: a worker per search, its rows
// delivered to the GUI thread, the note beside the search button saying what
// it does and where the rows come from. A new search, or the window going,
// stops the one before.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "event_sink.h"
#include "main_window_gtk.h"
#include "text.h"
#include "window_search.h"

namespace qz {

class BackgroundSearch final : public EventSink {
public:
    // The search's handlers are its own; every other one goes to `others`.
    // Both borrowed, and the program's one page text too.
    BackgroundSearch(EventSink& others, Text& page_text);
    BackgroundSearch(const BackgroundSearch&) = delete;
    BackgroundSearch& operator=(const BackgroundSearch&) = delete;
    // Stops every search under way and waits for its worker.
    ~BackgroundSearch() override;

    // The window whose box, list and form it uses; set before it is built.
    void attach(MainWindow& window) { window_ = &window; }
    // Puts the note and its spinner into the built window's form.
    void add_note();
    void run(Handler handler, const EventArgs& args) override;

private:
    struct Job;
    struct Delivery;
    void start();
    void stop_all();
    void reap();
    void say(const std::string& note, bool working);
    static gboolean deliver(gpointer data);

    EventSink& others_;
    Text& page_text_;
    MainWindow* window_ = nullptr;  // not owned; null once it is going
    GtkWidget* note_ = nullptr;     // the window's
    GtkWidget* spinner_ = nullptr;  // the window's
    unsigned generation_ = 0;       // of the search whose rows the list waits for
    std::vector<std::unique_ptr<Job>> jobs_;
    // Deliveries queued on the main loop find the search through this; it is
    // emptied when the search goes, before they run.
    std::shared_ptr<BackgroundSearch*> self_ = std::make_shared<BackgroundSearch*>(this);
};

}  // namespace qz
