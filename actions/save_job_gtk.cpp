// A save run on a thread of its own, reporting to the GUI thread through GLib.
#include "save_job_gtk.h"

#include <utility>

namespace qz {

bool SaveJob::start(Work work, Update update)
{
    if (running())
        return false;
    stop_ = false;
    update_ = std::move(update);
    link_ = std::make_shared<Link>();
    link_->job = this;
    thread_ = std::thread([work = std::move(work), link = link_] {
        work();
        link->finished = true;
        post(link);
    });
    return true;
}

void SaveJob::shut()
{
    if (!running())
        return;
    stop_ = true;
    thread_.join();
    link_->job = nullptr;
    link_.reset();
    update_ = nullptr;
}

void SaveJob::report()
{
    if (!link_->pending.exchange(true))
        post(link_);
}

void SaveJob::post(const std::shared_ptr<Link>& link)
{
    // An idle source, never g_main_context_invoke: that would run the update
    // on this thread whenever the GUI thread does not hold the context.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, deliver, new std::shared_ptr<Link>(link),
                    [](gpointer p) { delete static_cast<std::shared_ptr<Link>*>(p); });
}

gboolean SaveJob::deliver(gpointer data)
{
    const std::shared_ptr<Link> link = *static_cast<std::shared_ptr<Link>*>(data);
    link->pending = false;
    SaveJob* job = link->job;
    if (!job)
        return G_SOURCE_REMOVE;
    if (!link->finished) {
        job->update_(false);
        return G_SOURCE_REMOVE;
    }
    // The work has returned: its thread ends at once.
    job->thread_.join();
    link->job = nullptr;
    job->link_.reset();
    Update update = std::move(job->update_);
    // Last: the update may start the next run.
    update(true);
    return G_SOURCE_REMOVE;
}

}  // namespace qz
