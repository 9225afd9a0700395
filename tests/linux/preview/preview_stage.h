// A window of the preview view's size holding the program's WebPreview, for
// the view's tests and its benchmark: what the page reports, snapshots of what
// it shows, and scripts run inside the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "preview_view_gtk.h"

namespace qz::test {

struct Rgb {
    int r, g, b;
};

// What a snapshot shows, counted.
struct Snapshot {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // B, G, R, A per pixel
    // Pixels within `tolerance` of the colour in each channel.
    long count(Rgb colour, int tolerance = 24) const;
    // The box holding every pixel that is not white: left, top, right, bottom
    // (exclusive); all zero when there is none.
    void drawn_box(int box[4]) const;
    // Writes the snapshot as a PNG file, for a person to look at.
    bool save_png(const std::string& path) const;
};

class PreviewStage {
public:
    PreviewStage() = default;
    PreviewStage(const PreviewStage&) = delete;
    PreviewStage& operator=(const PreviewStage&) = delete;
    ~PreviewStage();

    // The window, 620 x 293 like the program's view, shown; false when the
    // view cannot be made.
    bool open();
    WebPreview& preview() { return *preview_; }
    WebKitWebView* view() const { return reinterpret_cast<WebKitWebView*>(preview_->widget()); }
    // Closes the window and then lets go of the view, in the program's order.
    void close();

    // Runs the main loop until the page reports one of `kinds` (reports from
    // before this call do not count); false after `seconds` without.
    bool until(std::initializer_list<PageReport::Kind> kinds, double seconds = 60);
    const PageReport& last() const { return reports_.back(); }
    const std::vector<PageReport>& reports() const { return reports_; }

    Snapshot snapshot();
    // Runs the main loop until a snapshot shows at least `pixels` of `colour`.
    bool until_shown(Rgb colour, long pixels, double seconds = 20);
    // Runs the main loop for about `seconds`.
    void spin(double seconds);

    // Runs `body` as an async function inside the page and gives its result
    // as a string ("error: ..." when it throws).
    std::string run_in_page(const char* body);

private:
    GtkWidget* window_ = nullptr;
    std::optional<WebPreview> preview_{std::in_place};
    std::vector<PageReport> reports_;
};

}  // namespace qz::test
