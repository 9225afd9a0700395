// The window's save progress: its line, a slim bar and a cancel button, in
// the free place right of the search button.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace qz {

// Where the progress sits in the window's client area: the top row, from
// the search button's right to the list's right edge.
inline constexpr int kSaveProgressLeft = 308, kSaveProgressTop = 8;
inline constexpr int kSaveProgressWidth = 328, kSaveProgressHeight = 23;

// The bar's name for readers; its description is the line shown.
inline constexpr char kSaveProgressName[] = "保存进度";
inline constexpr char kCancelSaveText[] = "取消";

class SaveProgressView {
public:
    SaveProgressView() = default;
    SaveProgressView(const SaveProgressView&) = delete;
    SaveProgressView& operator=(const SaveProgressView&) = delete;
    ~SaveProgressView() { stop_pulse(); }

    // Builds the view, hidden; the window's container takes it. `cancel`
    // runs when the cancel button is pressed.
    GtkWidget* build(std::function<void()> cancel);
    // A run under way: its line, and the share done (below 0: unknown, the
    // bar pulses). The cancel button shows.
    void running(const std::string& line, double fraction);
    // The run's end: its line stays, the bar full, the cancel button gone.
    void finished(const std::string& line);
    // The place is shared with the search's note: `shown` runs whenever
    // the view shows, and a finished run's line gives the place up when
    // asked; a run under way keeps it.
    void on_shown(std::function<void()> shown) { on_shown_ = std::move(shown); }
    void give_way();
    bool running() const { return running_; }

private:
    void say(const std::string& line);
    void stop_pulse();
    static void on_cancel(GtkButton*, gpointer self);

    // Children of the window once placed; borrowed.
    GtkWidget* box_ = nullptr;
    GtkWidget* line_ = nullptr;
    GtkWidget* bar_ = nullptr;
    GtkWidget* cancel_ = nullptr;
    guint pulse_ = 0;  // the pulse's timeout source, 0 for none
    bool running_ = false;
    std::function<void()> on_cancel_;
    std::function<void()> on_shown_;
};

}  // namespace qz
