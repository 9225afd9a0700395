// The window's search on a worker thread, its rows on the GUI thread.
#include "search_gtk.h"

#include "archive_http_curl.h"
#include "extract.h"
#include "preview_scheme_gtk.h"
#include "transport_curl.h"

namespace qz {

// A worker and what it shares with the GUI thread.
struct BackgroundSearch::Job {
    archive::ArchiveStop stop{false};
    std::atomic<bool> finished{false};
    std::thread thread;
};

// What a worker hands to the GUI thread: its note, and once it has done, its page.
struct BackgroundSearch::Delivery {
    std::shared_ptr<BackgroundSearch*> search;
    unsigned generation = 0;
    bool done = false;
    std::string note;
    WindowSearch result;
};

BackgroundSearch::BackgroundSearch(EventSink& others, Text& page_text) : others_(others), page_text_(page_text) {}

BackgroundSearch::~BackgroundSearch()
{
    *self_ = nullptr;
    stop_all();
}

void BackgroundSearch::stop_all()
{
    for (auto& job : jobs_)
        job->stop = true;
    for (auto& job : jobs_)
        job->thread.join();
    jobs_.clear();
}

void BackgroundSearch::reap()
{
    std::erase_if(jobs_, [](std::unique_ptr<Job>& job) {
        if (!job->finished)
            return false;
        job->thread.join();
        return true;
    });
}

void BackgroundSearch::add_note()
{
    GtkWidget* fixed = gtk_widget_get_parent(window_->control(Control::search));
    const ControlForm& button = form_of(Control::search);
    const int left = button.left, top = button.top;
    // Right of the search button, in the room the form leaves on its row.
    spinner_ = gtk_spinner_new();
    gtk_widget_set_size_request(spinner_, 16, 16);
    gtk_widget_set_visible(spinner_, FALSE);
    // Whole pixels: centred on the button's row, rounded down.
    const int spinner_top = top + (button.height - 16) / 2;
    gtk_fixed_put(GTK_FIXED(fixed), spinner_, left + button.width + 8, spinner_top);
    note_ = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(note_), 0);
    gtk_label_set_ellipsize(GTK_LABEL(note_), PANGO_ELLIPSIZE_END);
    const int note_left = left + button.width + 28;
    gtk_widget_set_size_request(note_, form_of(Control::results).left + form_of(Control::results).width - note_left,
                                button.height);
    gtk_widget_add_css_class(note_, "qz-search-note");
    gtk_fixed_put(GTK_FIXED(fixed), note_, note_left, top);
    // A save's progress takes the same place: the last to speak has it.
    window_->saves().on_progress_shown([this] {
        if (note_) {
            gtk_widget_set_visible(note_, FALSE);
            gtk_widget_set_visible(spinner_, FALSE);
        }
    });
}

void BackgroundSearch::say(const std::string& note, bool working)
{
    if (!note_)
        return;
    gtk_label_set_text(GTK_LABEL(note_), note.c_str());
    // The whole line for readers and as a tooltip, where the label cuts it.
    gtk_widget_set_tooltip_text(note_, note.empty() ? nullptr : note.c_str());
    // A save under way keeps the place it shares with the note.
    const bool room = !window_ || window_->saves().give_way_to_note();
    gtk_widget_set_visible(note_, room);
    gtk_widget_set_visible(spinner_, working && room);
    gtk_spinner_set_spinning(GTK_SPINNER(spinner_), working);
    // Readers learn that the list's rows are on their way, and when they are in.
    gtk_accessible_update_state(GTK_ACCESSIBLE(window_->results().view()), GTK_ACCESSIBLE_STATE_BUSY, working, -1);
}

void BackgroundSearch::run(Handler handler, const EventArgs& args)
{
    if (handler == Handler::search || (handler == Handler::account_key && args.key_code == 13)) {
        if (window_)
            start();
        return;
    }
    if (handler == Handler::destroying) {
        // Nothing is delivered to a window that is going.
        window_ = nullptr;
        stop_all();
    }
    others_.run(handler, args);
}

void BackgroundSearch::start()
{
    for (auto& job : jobs_)
        job->stop = true;
    reap();
    const unsigned generation = ++generation_;
    window_->results().remove_all();
    say(kSearchingNote, true);

    auto job = std::make_unique<Job>();
    Job* mine = job.get();
    Text account = window_->account().text();
    auto post = [search = self_, generation](std::unique_ptr<Delivery> delivery) {
        delivery->search = search;
        delivery->generation = generation;
        // At the default priority: an idle one waits behind every frame the
        // spinner asks for, and a slow renderer leaves it no turn.
        g_idle_add_full(G_PRIORITY_DEFAULT, deliver, delivery.release(), nullptr);
    };
    job->thread = std::thread([mine, post, account = std::move(account)] {
        CurlTransport transport;
        StoppingTransport live(transport, mine->stop);
        archive::ArchiveSettings settings;
        settings.waiting = [&post](const std::string& line) {
            auto waiting = std::make_unique<Delivery>();
            waiting->note = archive_wait_note(line);
            post(std::move(waiting));
        };
        archive::SharedPaceArchive archive(mine->stop, std::move(settings));
        auto done = std::make_unique<Delivery>();
        done->done = true;
        done->result = search_with_archive(account.view(), live, archive.client(), [&] {
            auto asking = std::make_unique<Delivery>();
            asking->note = kAskingArchiveNote;
            post(std::move(asking));
        });
        if (!mine->stop)
            post(std::move(done));
        mine->finished = true;
    });
    jobs_.push_back(std::move(job));
}

gboolean BackgroundSearch::deliver(gpointer data)
{
    std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
    BackgroundSearch* search = *delivery->search;
    if (!search || !search->window_ || delivery->generation != search->generation_)
        return G_SOURCE_REMOVE;
    if (!delivery->done) {
        search->say(delivery->note, true);
        return G_SOURCE_REMOVE;
    }
    WindowSearch& result = delivery->result;
    // The old page goes only now that the new one exists.
    search->page_text_ = std::move(result.page);
    extract_modules(search->page_text_.view(), search->window_->results());
    if (result.archived)
        search->window_->next_fill_from(ListedCapture{result.timestamp, std::move(result.original),
                                                      std::move(result.capture),
                                                      std::string(search->page_text_.view())});
    search->window_->end_fill();
    // Modules gone from their hosts come from the archive nearest the page's date.
    set_preview_archive_date(result.archived ? result.timestamp : std::string());
    if (result.archived)
        search->say(archived_note(result.timestamp), false);
    else if (!result.archive_failure.empty())
        search->say(archive_failure_note(result.archive_failure), false);
    else
        search->say("", false);
    search->reap();
    return G_SOURCE_REMOVE;
}

}  // namespace qz
