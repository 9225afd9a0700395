// A window holding the program's WebPreview, for its tests and benchmark.
#include "preview_stage.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace qz::test {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Blocks in each iteration until an event arrives, so `done` must be made true by something the
// loop dispatches, such as an async callback; there is no time limit.
template <typename Done>
void iterate_until(Done done)
{
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
}

// Runs the main loop as the program does, blocking between events, until
// `done` holds or `seconds` pass; whether `done` held. (Polling with pauses
// would slow what WebKit streams through the loop, the page's files among it.)
template <typename Done>
bool iterate_for(double seconds, Done done)
{
    bool expired = false;
    // The limit is in whole milliseconds, truncated: 0.02 s gives a 20 ms timer.
    guint timer = g_timeout_add(
        static_cast<guint>(seconds * 1000),
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            // Firing once drops the source, which is why it is removed below only when it has not
            // fired; removing it again would name a source that no longer exists.
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!done() && !expired)
        g_main_context_iteration(nullptr, TRUE);
    // The timer holds a pointer to `expired` on this frame, so it must not outlive the call.
    if (!expired)
        g_source_remove(timer);
    // Asks `done` once more, so a condition met by the iteration that also fired the timer still
    // counts.
    return done();
}

}  // namespace

long Snapshot::count(Rgb c, int tolerance) const
{
    long n = 0;
    // Steps one B, G, R, A pixel at a time, so R is at i + 2 and B at i; a trailing partial pixel
    // is skipped.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (std::abs(pixels[i + 2] - c.r) <= tolerance && std::abs(pixels[i + 1] - c.g) <= tolerance &&
            std::abs(pixels[i] - c.b) <= tolerance)
            ++n;
    return n;
}

void Snapshot::drawn_box(int box[4]) const
{
    int left = width, top = height, right = 0, bottom = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Any colour channel under 240 makes a pixel drawn; alpha is ignored, so (245, 245,
            // 239) counts.
            if (p[0] < 240 || p[1] < 240 || p[2] < 240) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
    // With nothing drawn, left and top would still be width and height, so they are zeroed.
    if (right == 0)
        left = top = 0;
    box[0] = left, box[1] = top, box[2] = right, box[3] = bottom;
}

PreviewStage::~PreviewStage() { close(); }

void PreviewStage::close()
{
    // Safe to call twice, as the destructor does after a test's own close: the window pointer is
    // cleared and an empty preview stays empty.
    if (window_)
        gtk_window_destroy(GTK_WINDOW(window_));
    window_ = nullptr;
    preview_.reset();
}

bool PreviewStage::open()
{
    // The view is made before the window, so a failure leaves no window behind.
    if (!preview_->create())
        return false;
    window_ = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), 620, 293);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_child(GTK_WINDOW(window_), preview_->widget());
    preview_->on_report([this](const PageReport& report) { reports_.push_back(report); });
    gtk_window_present(GTK_WINDOW(window_));
    return true;
}

bool PreviewStage::until(std::initializer_list<PageReport::Kind> kinds, double seconds)
{
    // Only reports arriving after this call are scanned, and each pass starts where the last one
    // stopped.
    std::size_t seen = reports_.size();
    return iterate_for(seconds, [&] {
        for (std::size_t i = seen; i < reports_.size(); ++i)
            if (std::find(kinds.begin(), kinds.end(), reports_[i].kind) != kinds.end()) {
                // With reports at 5 (loading), 6 (playing) and 7 (message) and `kinds` {playing},
                // the vector is cut to 7 entries, so last() is the playing report and the message
                // is dropped.
                reports_.resize(i + 1);  // later reports are not this call's
                return true;
            }
        seen = reports_.size();
        return false;
    });
}

bool Snapshot::save_png(const std::string& path) const
{
    if (pixels.empty())
        return false;
    GBytes* bytes = g_bytes_new(pixels.data(), pixels.size());
    GdkTexture* texture =
        gdk_memory_texture_new(width, height, GDK_MEMORY_DEFAULT, bytes, static_cast<gsize>(width) * 4);
    g_bytes_unref(bytes);
    bool saved = gdk_texture_save_to_png(texture, path.c_str()) != FALSE;
    g_object_unref(texture);
    return saved;
}

Snapshot PreviewStage::snapshot()
{
    struct Shot {
        GdkTexture* texture = nullptr;
        bool done = false;
    } shot;
    webkit_web_view_get_snapshot(
        view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto& s = *static_cast<Shot*>(data);
            // A failed snapshot gives null here and its error is discarded; the caller then
            // returns an empty 0 x 0 Snapshot, whose count() is 0 and save_png() false.
            s.texture = webkit_web_view_get_snapshot_finish(reinterpret_cast<WebKitWebView*>(source), result, nullptr);
            s.done = true;
        },
        &shot);
    iterate_until([&] { return shot.done; });
    Snapshot out;
    if (!shot.texture)
        return out;
    out.width = gdk_texture_get_width(shot.texture);
    out.height = gdk_texture_get_height(shot.texture);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    gdk_texture_download(shot.texture, out.pixels.data(), static_cast<std::size_t>(out.width) * 4);
    g_object_unref(shot.texture);
    return out;
}

bool PreviewStage::until_shown(Rgb colour, long pixels, double seconds)
{
    auto start = Clock::now();
    // Each try takes a full snapshot and then runs the loop for 20 ms, using count()'s default
    // tolerance of 24.
    while (seconds_since(start) < seconds) {
        if (snapshot().count(colour) >= pixels)
            return true;
        spin(0.02);
    }
    return false;
}

void PreviewStage::spin(double seconds)  // NOLINT(readability-convert-member-functions-to-static): the stage's loop
{
    // The condition never holds, so the loop always runs until the timer fires.
    iterate_for(seconds, [] { return false; });
}

std::string PreviewStage::run_in_page(const char* body)
{
    struct Call {
        std::string result;
        bool done = false;
    } call;
    webkit_web_view_call_async_javascript_function(
        view(), body, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto& c = *static_cast<Call*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                reinterpret_cast<WebKitWebView*>(source), result, &error);
            if (value) {
                char* text = jsc_value_to_string(value);
                // Every result becomes text, so a returned number such as a length of 1 reads "1".
                c.result = text ? text : "";
                g_free(text);
                g_object_unref(value);
            } else {
                c.result = std::string("error: ") + (error ? error->message : "?");
                g_clear_error(&error);
            }
            c.done = true;
        },
        &call);
    iterate_until([&] { return call.done; });
    return call.result;
}

}  // namespace qz::test
