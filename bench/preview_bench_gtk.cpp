// preview_bench_gtk: from a preview's start to its movie's first frame on the
// screen, for a 10 KB and a 5 MB module served by the stand-in; prints figures
// beside their goals, asserts nothing.
//   tools/sandbox/run --linux tests/linux/in_session.sh build/linux/preview_bench_gtk [rounds]
//
// first preview  a new view whose page is not loaded yet: the page, Ruffle's
//                WebAssembly and the module, as a preview made the moment the
//                program starts
// after warm-up  a new view whose page has loaded Ruffle (as the program does
//                while its window is up), then its first preview
// kept loaded    the same view again and again, with where its time went:
//                the answer through the program's scheme, its bytes in the
//                page, the page's faces, the player made, the movie parsed,
//                its first frame drawn (the page's own clock)
// Each round ends when a snapshot of the view shows the movie's shape.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "preview_stage.h"

namespace {

using Clock = std::chrono::steady_clock;
using qz::PageReport;
using qz::test::PreviewStage;

// Goals, and the figures they were set against.
constexpr double kFirstGoalSeconds = 2.0;
constexpr double kWarmedGoalSeconds = 0.6;  // the 10 KB movie, with the page's faces in place
constexpr double kKeptGoalSeconds = 0.5;    // the 5 MB movie; it took about 1.3 s
constexpr double kKeptAnchorSeconds = 1.3;
// The movies' shape, #cc0000, takes the top-left quarter of the stage: some
// 29,000 pixels of the view; fewer is not the frame yet.
constexpr qz::test::Rgb kShape{0xcc, 0x00, 0x00};
constexpr long kShapePixels = 20000;

struct Module {
    const char* name;
    const char* address;
};
constexpr Module kModules[] = {
    {"10 KB", "http://qzflash.example/movies/sized/10240/cws-2040c0-cc0000.swf"},
    {"5 MB", "http://qzflash.example/movies/sized/5242880/cws-2040c0-cc0000.swf"},
};

// Seconds from setting the address to a snapshot that shows the shape;
// negative on failure. Snapshots begin once the page reports the first frame
// drawn, which it does a few hundredths of a second early at most.
double preview_once(PreviewStage& stage, const char* address)
{
    auto start = Clock::now();
    stage.preview().set_address(address);
    if (!stage.until({PageReport::Kind::playing, PageReport::Kind::message})) {
        std::fprintf(stderr, "a round failed: the page said nothing of the movie\n");
        return -1;
    }
    if (stage.last().kind != PageReport::Kind::playing) {
        std::fprintf(stderr, "a round failed: the view says \"%s\"\n", stage.last().text.c_str());
        return -1;
    }
    if (!stage.until_shown(kShape, kShapePixels)) {
        std::fprintf(stderr, "a round failed: the movie's shape never showed\n");
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
    std::vector<double> seconds;
    int failed = 0;

    void note(double s)
    {
        if (s < 0)
            ++failed;
        else
            seconds.push_back(s);
    }
    double median() const
    {
        if (seconds.empty())
            return -1;
        std::vector<double> v = seconds;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    void print(const char* module, const char* how, double goal, double anchor = 0) const
    {
        auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
        std::printf("%-6s %-14s median %6.3f s  best %6.3f s  worst %6.3f s  (%zu rounds, %d failed)   goal < %.1f s",
                    module, how, median(), seconds.empty() ? -1 : *low, seconds.empty() ? -1 : *high, seconds.size(),
                    failed, goal);
        if (anchor > 0)
            std::printf(", from about %.1f s", anchor);
        std::printf("\n");
    }
};

// The page's steps of one preview ({"answer":12,...}, milliseconds from its
// start), added to `into` by name.
void add_steps(const std::string& json, std::map<std::string, std::vector<double>>& into)
{
    std::size_t at = 0;
    while ((at = json.find('"', at)) != std::string::npos) {
        const std::size_t end = json.find('"', at + 1);
        if (end == std::string::npos || end + 2 > json.size() || json[end + 1] != ':')
            break;
        into[json.substr(at + 1, end - at - 1)].push_back(std::strtod(json.c_str() + end + 2, nullptr));
        at = end + 1;
    }
}

double median_of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    long rounds = 10;
    if (argc > 1) {
        char* end = nullptr;
        rounds = std::strtol(argv[1], &end, 10);
        if (*end != '\0' || rounds < 1 || rounds > 100) {
            std::fprintf(stderr, "usage: preview_bench_gtk [rounds, 1 to 100]\n");
            return 2;
        }
    }
    if (!gtk_init_check()) {
        std::fprintf(stderr, "preview_bench_gtk: cannot open the display\n");
        return 1;
    }
    std::printf("preview, from setting the address to the movie's first frame on the screen (%d rounds each)\n",
                static_cast<int>(rounds));
    for (const Module& module : kModules) {
        Figures first, warmed, kept;
        for (int i = 0; i < rounds; ++i) {
            PreviewStage stage;
            if (!stage.open())
                return 1;
            first.note(preview_once(stage, module.address));
        }
        for (int i = 0; i < rounds; ++i) {
            PreviewStage stage;
            if (!stage.open())
                return 1;
            stage.preview().warm_up();
            warmed.note(stage.until({PageReport::Kind::ready}) ? preview_once(stage, module.address) : -1);
        }
        PreviewStage stage;
        if (!stage.open())
            return 1;
        preview_once(stage, module.address);
        std::map<std::string, std::vector<double>> steps;
        for (int i = 0; i < rounds; ++i) {
            kept.note(preview_once(stage, module.address));
            add_steps(stage.run_in_page("return qzflash.steps();"), steps);
        }
        const bool small = &module == &kModules[0];
        first.print(module.name, "first preview", kFirstGoalSeconds);
        warmed.print(module.name, "after warm-up", small ? kWarmedGoalSeconds : kFirstGoalSeconds);
        kept.print(module.name, "kept loaded", small ? 1.0 : kKeptGoalSeconds, small ? 0 : kKeptAnchorSeconds);
        std::printf("%-6s kept loaded, its steps (median ms from the start):", module.name);
        for (const char* name : {"answer", "bytes", "faces", "player", "parsed", "drawn"})
            std::printf(" %s %.0f", name, median_of(steps[name]));
        std::printf("\n");
        double cold = first.median(), hot = kept.median();
        if (cold > 0 && hot > 0)
            std::printf("%-6s loading the page and Ruffle: %.3f s of the first preview's %.3f s (%.0f%%)\n",
                        module.name, cold - hot, cold, 100 * (cold - hot) / cold);
    }
    return 0;
}
