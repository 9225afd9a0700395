// A save run on a thread of its own, reporting to the GUI thread through
// GLib's main context, so that the window never waits for the network.
#pragma once

#include <glib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "save_run.h"

namespace qz {

// Runs one piece of work at a time off the GUI thread. Owns the thread: it
// is stopped and joined before this object goes.
class SaveJob {
public:
    // Runs on the job's thread; calls report() as it goes and returns when
    // done, or soon after stop_token() is set.
    using Work = std::function<void()>;
    // Runs on the GUI thread: after reports (finished false), then once with
    // finished true when the work has returned and its thread is joined.
    using Update = std::function<void(bool finished)>;

    SaveJob() = default;
    SaveJob(const SaveJob&) = delete;
    SaveJob& operator=(const SaveJob&) = delete;
    ~SaveJob() { shut(); }

    bool running() const { return thread_.joinable(); }
    // Starts `work`; false (and nothing started) while another runs.
    bool start(Work work, Update update);
    // Asks the work to end; its update with finished true still comes.
    void stop() { stop_ = true; }
    // Stops the work and waits for it; no update runs after this.
    void shut();

    // For the work, on the job's thread.
    const save::StopToken& stop_token() const { return stop_; }
    // Asks for one update on the GUI thread; reports faster than the GUI
    // thread takes them become one.
    void report();

private:
    // Shared with the updates waiting in the main context, which find the
    // job through it for as long as it runs.
    struct Link {
        SaveJob* job = nullptr;  // touched on the GUI thread only; null once the run is over
        std::atomic<bool> pending{false};
        std::atomic<bool> finished{false};
    };
    static void post(const std::shared_ptr<Link>& link);
    static gboolean deliver(gpointer link);

    std::thread thread_;
    save::StopToken stop_{false};
    Update update_;
    std::shared_ptr<Link> link_;
};

}  // namespace qz
