// preview_bench_gtk: from a preview's start to its movie's first frame on the
// screen, for a 10 KB and a 5 MB module served by the stand-in; prints figures
// beside their goals, asserts nothing.
//   tools/sandbox/run --linux dbus-run-session -- build/linux/preview_bench_gtk [rounds]
//
// first preview  a new view whose page is not loaded yet: the page, Ruffle's
//                WebAssembly and the module, as a preview made at once after
//                the program starts
// after warm-up  a new view whose page has loaded Ruffle (what the program does
//                while the window is up), then its first preview
// kept loaded    the same view again and again, Ruffle loaded
// Each round ends when a snapshot of the view shows the movie's shape.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "preview_view_gtk.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kKeptGoalSeconds = 1.0;
constexpr double kFirstGoalSeconds = 2.0;
constexpr double kGiveUpSeconds = 60;
// The movies' shape, #cc0000, on a background of #2040c0.
constexpr unsigned char kShape[3] = {0xcc, 0x00, 0x00};
// The shape is the top-left quarter of the stage: some 29,000 pixels in the
// view; fewer than this is not the frame yet.
constexpr long kShapePixels = 20000;

struct Module {
    const char* name;
    const char* address;
};
constexpr Module kModules[] = {
    {"10 KB", "http://qzflash.example/movies/sized/10240/cws-2040c0-cc0000.swf"},
    {"5 MB", "http://qzflash.example/movies/sized/5242880/cws-2040c0-cc0000.swf"},
};

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One window with a preview view of the program's size.
struct Stage {
    GtkWidget* window = nullptr;
    qz::WebPreview preview;
    qz::PageReport last;
    bool reported = false;

    bool open()
    {
        if (!preview.create())
            return false;
        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 620, 293);
        gtk_window_set_child(GTK_WINDOW(window), preview.widget());
        preview.on_report([this](const qz::PageReport& report) {
            last = report;
            reported = true;
        });
        gtk_window_present(GTK_WINDOW(window));
        return true;
    }
    ~Stage()
    {
        if (window)
            gtk_window_destroy(GTK_WINDOW(window));
    }
    Stage() = default;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Runs the main loop until the page reports `kind` (or a message).
    bool until(qz::PageReport::Kind kind)
    {
        auto start = Clock::now();
        while (seconds_since(start) < kGiveUpSeconds) {
            reported = false;
            g_main_context_iteration(nullptr, TRUE);
            if (reported && (last.kind == kind || last.kind == qz::PageReport::Kind::message))
                return last.kind == kind;
        }
        return false;
    }

    // Seconds from setting the address to a snapshot that shows the movie's
    // shape; negative on failure. Snapshots are taken once the page reports
    // the first frame drawn, which it does within a few hundredths of that.
    double preview_once(const char* address)
    {
        auto start = Clock::now();
        preview.set_address(address);
        if (!until(qz::PageReport::Kind::playing))
            return -1;
        while (shape_pixels() < kShapePixels) {
            if (seconds_since(start) > kGiveUpSeconds)
                return -1;
            g_main_context_iteration(nullptr, FALSE);
        }
        return seconds_since(start);
    }

    // Pixels of the movie's shape colour in a snapshot of the view.
    long shape_pixels()
    {
        struct Shot {
            GdkTexture* texture = nullptr;
            bool done = false;
        } shot;
        webkit_web_view_get_snapshot(
            reinterpret_cast<WebKitWebView*>(preview.widget()), WEBKIT_SNAPSHOT_REGION_VISIBLE,
            WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                auto& s = *static_cast<Shot*>(data);
                s.texture =
                    webkit_web_view_get_snapshot_finish(reinterpret_cast<WebKitWebView*>(view), result, nullptr);
                s.done = true;
            },
            &shot);
        while (!shot.done)
            g_main_context_iteration(nullptr, TRUE);
        if (!shot.texture)
            return -1;
        int width = gdk_texture_get_width(shot.texture), height = gdk_texture_get_height(shot.texture);
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
        gdk_texture_download(shot.texture, pixels.data(), static_cast<std::size_t>(width) * 4);
        g_object_unref(shot.texture);
        long count = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)  // B, G, R, A
            if (std::abs(pixels[i + 2] - kShape[0]) < 24 && std::abs(pixels[i + 1] - kShape[1]) < 24 &&
                std::abs(pixels[i] - kShape[2]) < 24)
                ++count;
        return count;
    }
};

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Figures {
    std::vector<double> seconds;
    int failed = 0;
};

void print(const char* module, const char* how, const Figures& f, double goal)
{
    std::printf("%-6s %-14s median %6.3f s  best %6.3f s  worst %6.3f s  (%zu rounds, %d failed)", module, how,
                median(f.seconds), f.seconds.empty() ? -1 : *std::min_element(f.seconds.begin(), f.seconds.end()),
                f.seconds.empty() ? -1 : *std::max_element(f.seconds.begin(), f.seconds.end()), f.seconds.size(),
                f.failed);
    if (goal > 0)
        std::printf("   goal < %.1f s", goal);
    std::printf("\n");
}

void note(Figures& f, double seconds)
{
    if (seconds < 0)
        ++f.failed;
    else
        f.seconds.push_back(seconds);
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (rounds < 1 || rounds > 100) {
        std::fprintf(stderr, "usage: preview_bench_gtk [rounds, 1 to 100]\n");
        return 2;
    }
    if (!gtk_init_check()) {
        std::fprintf(stderr, "preview_bench_gtk: cannot open the display\n");
        return 1;
    }
    std::printf("preview, from setting the address to the movie's first frame drawn (%d rounds each)\n", rounds);
    for (const Module& module : kModules) {
        Figures first, warmed, kept;
        for (int i = 0; i < rounds; ++i) {
            Stage stage;
            if (!stage.open())
                return 1;
            note(first, stage.preview_once(module.address));
        }
        for (int i = 0; i < rounds; ++i) {
            Stage stage;
            if (!stage.open())
                return 1;
            stage.preview.warm_up();
            if (!stage.until(qz::PageReport::Kind::ready)) {
                ++warmed.failed;
                continue;
            }
            note(warmed, stage.preview_once(module.address));
        }
        Stage stage;
        if (!stage.open())
            return 1;
        stage.preview_once(module.address);
        for (int i = 0; i < rounds; ++i)
            note(kept, stage.preview_once(module.address));
        print(module.name, "first preview", first, kFirstGoalSeconds);
        print(module.name, "after warm-up", warmed, kFirstGoalSeconds);
        print(module.name, "kept loaded", kept, kKeptGoalSeconds);
        double cold = median(first.seconds), hot = median(kept.seconds);
        if (cold > 0 && hot > 0)
            std::printf("%-6s loading the page and Ruffle: %.3f s of the first preview's %.3f s (%.0f%%)\n",
                        module.name, cold - hot, cold, 100 * (cold - hot) / cold);
    }
    return 0;
}
