// The preview view as the program makes it, against the stand-in: what it
// shows for each kind of module (snapshots), the line it says when it cannot
// play, the movie's own loads going through the program, and a page that
// stays inside itself. Runs in tools/sandbox/run --linux.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "preview_plan.h"
#include "preview_scheme_gtk.h"
#include "preview_stage.h"
#include "standin_log.h"

namespace qz::test {
namespace {

using Kind = PageReport::Kind;

const Rgb kWhite{255, 255, 255};

// The view is 620 x 293; a 550 x 400 movie fits it at 403 x 293, centred, and
// its shape takes the top-left quarter of that.
constexpr int kViewWidth = 620, kViewHeight = 293, kMovieWidth = 403;
constexpr long kShapePixels = 201L * 146;
constexpr long kBackgroundPixels = 403L * 293 - kShapePixels;

std::string module_path(const std::string& row) { return row.substr(std::string("http://qzflash.example").size()); }

std::vector<std::string> request_lines_since(std::size_t offset)
{
    std::vector<std::string> lines;
    for (const std::string& request : requests_since(offset))
        lines.push_back(request.substr(0, request.find("\r\n")));
    return lines;
}

// The parent of a process, from /proc; 0 when it is gone.
pid_t parent_of(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    return fields >> state >> parent ? parent : 0;
}

// Kills this process's web processes (under bubblewrap's or not); how many.
int kill_web_processes()
{
    int killed = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command.rfind("WebKitWebProc", 0) != 0)
            continue;
        pid_t pid = std::stoi(name);
        for (pid_t up = parent_of(pid); up > 1; up = parent_of(up))
            if (up == getpid()) {
                killed += kill(pid, SIGKILL) == 0;
                break;
            }
    }
    return killed;
}

class PreviewView : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stage.open()); }

    // Previews `row` and waits for what the page says of it.
    PageReport preview(const std::string& row)
    {
        stage.preview().set_address(row.c_str());
        EXPECT_TRUE(stage.until({Kind::playing, Kind::message, Kind::blank})) << row;
        PageReport report = stage.reports().empty() ? PageReport{} : stage.last();
        if (report.kind == Kind::message)
            std::printf("the view says: %s\n", report.text.c_str());
        return report;
    }

    std::string page_text() { return stage.run_in_page("return document.getElementById('message').textContent;"); }
    std::string players() { return stage.run_in_page("return document.querySelectorAll('ruffle-player').length;"); }

    PreviewStage stage;
};

struct MovieCase {
    const char* name;
    std::string row;
    Rgb background, shape;
};

TEST_F(PreviewView, PlaysEachKindOfMovieCentredAndScaledToFit)
{
    const MovieCase cases[] = {
        {"FWS", "http://qzflash.example/movies/fws-2040c0-cc0000.swf", {0x20, 0x40, 0xc0}, {0xcc, 0, 0}},
        {"CWS under a GBK folder",
         "http://qzflash.example/movies/\xc4\xa3\xbf\xe9/cws-20a040-f0d000.swf",
         {0x20, 0xa0, 0x40},
         {0xf0, 0xd0, 0}},
        {"ZWS", "http://qzflash.example/movies/zws-a02060-00c0c0.swf", {0xa0, 0x20, 0x60}, {0, 0xc0, 0xc0}},
    };
    for (const MovieCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t before = standin_log_size();
        EXPECT_EQ(preview(c.row).kind, Kind::playing);
        ASSERT_TRUE(stage.until_shown(c.shape, kShapePixels * 9 / 10));
        Snapshot shot = stage.snapshot();
        // The movie's colours fill its box, within a few rows of scaling.
        EXPECT_NEAR(shot.count(c.shape), kShapePixels, kShapePixels / 20.0);
        EXPECT_NEAR(shot.count(c.background), kBackgroundPixels, kBackgroundPixels / 20.0);
        EXPECT_NEAR(shot.count(kWhite, 8), long(kViewWidth - kMovieWidth) * kViewHeight, 2000);
        int box[4];
        shot.drawn_box(box);
        EXPECT_NEAR(box[2] - box[0], kMovieWidth, 2);
        EXPECT_NEAR(box[0], kViewWidth - box[2], 2) << "centred";
        EXPECT_EQ(box[1], 0);
        EXPECT_EQ(box[3], kViewHeight);
        // One request per preview, its GBK bytes as %XX.
        EXPECT_EQ(request_lines_since(before),
                  std::vector<std::string>{"GET " + module_path(plan_preview(c.row).address) + " HTTP/1.1"});
        EXPECT_EQ(players(), "1");
    }
}

// The text's own colour in the movie's box, above the line the test reads:
// the first line of the field holds Chinese words only.
long text_pixels(const Snapshot& shot, Rgb colour, int top, int bottom)
{
    long count = 0;
    for (int y = top; y < bottom && y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = &shot.pixels[(static_cast<std::size_t>(y) * shot.width + x) * 4];
            if (std::abs(p[2] - colour.r) <= 48 && std::abs(p[1] - colour.g) <= 48 && std::abs(p[0] - colour.b) <= 48)
                ++count;
        }
    return count;
}

std::string percent_encoded(std::string_view text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '_' || c == '-' || c == '.') {
            out += c;
        } else {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        }
    }
    return out;
}

std::string artifact(const std::string& name)
{
    const char* folder = std::getenv("QZ_ARTIFACTS");
    return folder ? std::string(folder) + "/" + name : std::string();
}

// Device text: the fonts the modules of those years named, Flash's own
// default faces among them, each drawn with a face the system has. The
// first line of the field holds Chinese words only, the second Latin ones.
TEST_F(PreviewView, DrawsChineseDeviceTextInEveryFamilyTheModulesNamed)
{
    struct FontCase {
        const char* font;
        // The stand-in's: bold, the text as HTML with <font face>, or set by the
        // movie's script at run time, through a TextFormat or HTML.
        const char* flags;
    } cases[] = {
        {"宋体", ""},
        {"新宋体", ""},
        {"SimSun", ""},
        {"NSimSun", ""},
        {"黑体", ""},
        {"SimHei", ""},
        {"微软雅黑", ""},
        {"Microsoft YaHei", ""},
        {"楷体", ""},
        {"仿宋", ""},
        {"幼圆", ""},
        {"Arial", ""},
        {"Times New Roman", ""},
        {"Verdana", ""},
        {"Tahoma", ""},
        {"_sans", ""},
        {"_serif", ""},
        {"_typewriter", ""},
        {"_sans", "/html"},
        {"No Such Face", ""},
        {"宋体", "/bold"},
        {"黑体", "/html"},
        {"_sans", "/script"},
        {"_serif", "/script"},
        {"_typewriter", "/script"},
        {"宋体", "/script"},
        {"_sans", "/html/script"},
    };
    const Rgb text{0xff, 0xff, 0x00};
    std::map<std::string, long> latin;  // the second line's pixels, by font
    for (const FontCase& c : cases) {
        SCOPED_TRACE(std::string(c.font) + c.flags);
        const std::string row =
            "http://qzflash.example/movies/text/" + percent_encoded(c.font) + c.flags + "/fws-2040c0-ffff00.swf";
        EXPECT_EQ(preview(row).kind, Kind::playing);
        stage.until_shown(text, 400, 10);
        Snapshot shot = stage.snapshot();
        const long first_line = text_pixels(shot, text, 0, 36);
        const long second_line = text_pixels(shot, text, 36, shot.height);
        std::printf("%s%s: %ld pixels of the text's colour on the Chinese line, %ld on the Latin one\n", c.font,
                    c.flags, first_line, second_line);
        std::string png = artifact(std::string("preview_text_") + percent_encoded(c.font) + (*c.flags ? "_" : "") +
                                   (*c.flags ? c.flags + 1 : "") + ".png");
        if (!png.empty())
            shot.save_png(png);
        EXPECT_GT(first_line, 300) << "the Chinese words are missing";
        EXPECT_GT(second_line, 150) << "the Latin words are missing";
        latin[std::string(c.font) + c.flags] = second_line;
    }
    // Each family has a face of its own kind: a serif or a fixed-width face
    // draws the same Latin words with other pixels than a sans-serif one.
    EXPECT_NE(latin["Arial"], latin["Times New Roman"]);
    for (const char* how : {"", "/script"}) {
        SCOPED_TRACE(how);
        EXPECT_NE(latin[std::string("_sans") + how], latin[std::string("_serif") + how]);
        EXPECT_NE(latin[std::string("_sans") + how], latin[std::string("_typewriter") + how]);
    }
}

// A recording of the session's null sink, by parec, as 16-bit mono samples.
class SinkRecording {
public:
    static constexpr int kRate = 44100;

    explicit SinkRecording(const char* monitor) : path_(std::filesystem::temp_directory_path() / "qz-sink.raw")
    {
        const std::string command = std::string("exec parec --device=") + monitor +
                                    " --format=s16le --rate=44100 --channels=1 --latency-msec=20 --raw > '" +
                                    path_.string() + "'";
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &pid_,
                      nullptr);
    }
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;
    ~SinkRecording()
    {
        if (pid_ > 0)
            kill(pid_, SIGTERM);
        std::filesystem::remove(path_);
    }

    // Samples recorded so far; a place in the recording.
    std::size_t now() const
    {
        std::error_code error;
        auto size = std::filesystem::file_size(path_, error);
        return error ? 0 : static_cast<std::size_t>(size / 2);
    }

    std::vector<double> samples(std::size_t from, std::size_t to) const
    {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from * 2));
        std::vector<double> out;
        for (std::size_t i = from; i < to; ++i) {
            unsigned char two[2];
            if (!in.read(reinterpret_cast<char*>(two), 2))
                break;
            out.push_back(static_cast<std::int16_t>(two[0] | two[1] << 8));
        }
        return out;
    }

private:
    std::filesystem::path path_;
    GPid pid_ = 0;
};

double rms(const std::vector<double>& x)
{
    double sum = 0;
    for (double v : x)
        sum += v * v;
    return x.empty() ? 0 : std::sqrt(sum / x.size());
}

// The amplitude of the `hz` component (Goertzel), on the scale of the samples.
double amplitude_at(const std::vector<double>& x, double hz)
{
    const double w = 2 * M_PI * hz / SinkRecording::kRate;
    double s1 = 0, s2 = 0;
    for (double v : x) {
        const double s0 = v + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return x.empty() ? 0 : 2 * std::sqrt(std::max(power, 0.0)) / x.size();
}

// The strongest frequency from 100 to 2000 Hz, to the nearest 5 Hz.
int loudest_frequency(const std::vector<double>& x)
{
    int best = 0;
    double loudest = 0;
    for (int hz = 100; hz <= 2000; hz += 5)
        if (double a = amplitude_at(x, hz); a > loudest) {
            loudest = a;
            best = hz;
        }
    return best;
}

// Sound: an event sound and a streamed one reach the session's sound server
// at their frequencies (WebKit's web process sandbox on, as ever), and
// nothing plays on after a new preview, a preview that fails, or the window
// closing.
TEST_F(PreviewView, PlaysEventAndStreamedSoundAndStopsThem)
{
    const char* monitor = std::getenv("QZ_SOUND_MONITOR");
    ASSERT_NE(monitor, nullptr) << "the session has no sound server (tests/linux/in_session.sh)";
    SinkRecording recording(monitor);
    for (int i = 0; i < 100 && recording.now() == 0; ++i)
        stage.spin(0.1);
    ASSERT_GT(recording.now(), 0u) << "parec records nothing";
    // The last `seconds` of what the sink played, after waiting that long.
    auto listen = [&](double seconds) {
        stage.spin(seconds);
        std::size_t end = recording.now();
        std::size_t length = static_cast<std::size_t>(seconds * SinkRecording::kRate * 3 / 4);
        return recording.samples(end > length ? end - length : 0, end);
    };
    struct Tone {
        const char* name;
        std::string row;
        int hz;
    } tones[] = {
        {"event sound", "http://qzflash.example/movies/sound/event-441.swf", 441},
        {"streamed sound", "http://qzflash.example/movies/sound/stream-660.swf", 660},
    };
    for (const Tone& t : tones) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(preview(t.row).kind, Kind::playing);
        std::vector<double> heard = listen(2);
        const int found = loudest_frequency(heard);
        std::printf("%s: the sink played %d Hz loudest (amplitude %.0f of %.0f rms)\n", t.name, found,
                    amplitude_at(heard, t.hz), rms(heard));
        EXPECT_NEAR(found, t.hz, 5);
        EXPECT_GT(amplitude_at(heard, t.hz), 2000) << "too quiet to be the tone";
    }

    // A tone first, then what must end it.
    struct Ending {
        const char* name;
        std::function<void()> act;
    } endings[] = {
        {"a new preview",
         [&] { EXPECT_EQ(preview("http://qzflash.example/movies/fws-2040c0-cc0000.swf").kind, Kind::playing); }},
        {"a preview that fails",
         [&] { EXPECT_EQ(preview("http://qzflash.example/movies/404.swf").kind, Kind::message); }},
        {"the window closing", [&] { stage.close(); }},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(preview("http://qzflash.example/movies/sound/stream-660.swf").kind, Kind::playing);
        EXPECT_GT(amplitude_at(listen(1), 660), 2000) << "the tone never started";
        e.act();
        std::vector<double> after = listen(1.5);
        std::printf("after %s: %.0f rms\n", e.name, rms(after));
        EXPECT_LT(rms(after), 50) << "sound plays on";
    }
}

struct MessageCase {
    const char* name;
    std::string row;
    Kind kind;
    std::string text;
};

TEST_F(PreviewView, SaysWhyItCannotPlayAndThenPlaysAgain)
{
    const MessageCase cases[] = {
        {"404", "http://qzflash.example/movies/404.swf", Kind::message,
         "无法取得模块：服务器回答 HTTP 404 Not Found；网页存档也没有：网页存档没有它的副本"},
        {"a text file named .swf", "http://qzflash.example/movies/text.swf", Kind::message,
         "这不是 Flash 动画：文件不以 FWS、CWS 或 ZWS 开头"},
        {"no bytes", "http://qzflash.example/movies/empty.swf", Kind::message, "这不是 Flash 动画：文件是空的"},
        {"over 256 MiB", "http://qzflash.example/movies/huge.swf", Kind::message,
         "无法预览：模块大于 256 MiB，没有载入"},
        {"nobody listening", "http://127.0.0.1:9/a.swf", Kind::message,
         "无法取得模块：连不上服务器 127.0.0.1；网页存档也没有：网页存档没有它的副本"},
        {"a movie the player gives up on", "http://qzflash.example/movies/broken.swf", Kind::message,
         "Flash 播放器无法播放这个模块"},
        {"the hint row",
         "\xd4\xda\xb4\xcb\xb5\xe3\xbb\xf7\xca\xf3\xb1\xea\xd3\xd2\xbc\xfc\xb8\xb4\xd6\xc6\xb5\xd8\xd6\xb7",
         Kind::message, kNotWebAddress},
        {"the empty address", "", Kind::blank, ""},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preview("http://qzflash.example/movies/fws-2040c0-cc0000.swf").kind, Kind::playing);
        PageReport report = preview(c.row);
        EXPECT_EQ(report.kind, c.kind);
        EXPECT_EQ(report.text, c.text);
        EXPECT_EQ(page_text(), c.text);
        // The movie before is gone: no player, nothing of its colours.
        EXPECT_EQ(players(), "0");
        stage.spin(0.2);
        Snapshot shot = stage.snapshot();
        EXPECT_EQ(shot.count({0xcc, 0, 0}), 0);
        EXPECT_EQ(shot.count({0x20, 0x40, 0xc0}), 0);
    }
    EXPECT_EQ(preview("http://qzflash.example/movies/zws-a02060-00c0c0.swf").kind, Kind::playing);
    EXPECT_TRUE(stage.until_shown({0, 0xc0, 0xc0}, kShapePixels * 9 / 10));
}

struct ArchivedCase {
    const char* name;
    std::string page_date;  // the archived page's, or empty after a live search
    std::string row;
    Kind kind;
    std::string text;  // the line beside the movie, or the view's line
};

TEST_F(PreviewView, AModuleWhoseHostIsGonePlaysFromTheArchive)
{
    const std::string gone = "http://gone.qzflash.example/";
    const std::string no_host = "无法取得模块：找不到服务器 gone.qzflash.example；网页存档也没有：";
    const ArchivedCase cases[] = {
        {"the newest capture after a live search", "", gone + "modules/archived/one.swf", Kind::playing,
         "原地址已无法取得，播放的是网页存档 2012-01-01 的副本"},
        {"the capture nearest the archived page", "20080301000000", gone + "modules/archived/one.swf", Kind::playing,
         "原地址已无法取得，播放的是网页存档 2008-03-05 的副本"},
        {"a digest that does not match", "", gone + "faults/digest.swf", Kind::message,
         no_host + "副本的内容与其摘要 " + std::string(32, 'A') + " 不符"},
        {"an error page kept as the capture", "", gone + "faults/errorpage.swf", Kind::message,
         no_host + "网页存档这里没有完好的副本（状态 404）"},
        {"a capture that is a redirect", "", gone + "faults/redirect.swf", Kind::message,
         no_host + "副本是一个重定向（状态 301），指向 http://elsewhere.example/x.swf"},
        {"a capture list that is HTML", "", gone + "faults/html.swf", Kind::message,
         no_host + "副本列表是 HTML 网页，不是 JSON"},
    };
    for (const ArchivedCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_preview_archive_date(c.page_date);
        PageReport report = preview(c.row);
        EXPECT_EQ(report.kind, c.kind);
        if (c.kind == Kind::playing) {
            EXPECT_EQ(stage.run_in_page("return document.getElementById('note').textContent;"), c.text);
            EXPECT_EQ(stage.run_in_page("return String(document.getElementById('note').hidden);"), "false");
        } else {
            EXPECT_EQ(report.text, c.text);
        }
    }
    set_preview_archive_date("");
    // A busy archive's wait is told while it lasts (its 429 asks for 1 s),
    // then the movie plays without the line.
    const std::size_t before = stage.reports().size();
    stage.preview().set_address((gone + "faults/busy.swf").c_str());
    ASSERT_TRUE(stage.until({Kind::waiting}));
    EXPECT_EQ(page_text(), "网页存档回答 429，1 秒后再问…");
    if (std::string png = artifact("preview_archive_wait.png"); !png.empty())
        stage.snapshot().save_png(png);
    ASSERT_TRUE(stage.until({Kind::playing, Kind::message}));
    EXPECT_EQ(stage.last().kind, Kind::playing) << stage.last().text;
    std::vector<std::string> waits;
    for (std::size_t i = before; i < stage.reports().size(); ++i)
        if (stage.reports()[i].kind == Kind::waiting)
            waits.push_back(stage.reports()[i].text);
    EXPECT_EQ(waits, (std::vector<std::string>{"网页存档回答 429，1 秒后再问…", ""}));
    EXPECT_EQ(stage.run_in_page("return String(document.getElementById('message').hidden);"), "true");
    // A live movie after an archived one has no line beside it.
    EXPECT_EQ(preview("http://qzflash.example/movies/fws-2040c0-cc0000.swf").kind, Kind::playing);
    EXPECT_EQ(stage.run_in_page("return String(document.getElementById('note').hidden);"), "true");
}

TEST_F(PreviewView, TheSameAddressAgainFetchesAndPlaysAgain)
{
    const std::string row = "http://qzflash.example/movies/fws-2040c0-cc0000.swf";
    std::size_t before = standin_log_size();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(preview(row).kind, Kind::playing);
    EXPECT_EQ(request_lines_since(before), std::vector<std::string>(3, "GET " + module_path(row) + " HTTP/1.1"));
    EXPECT_EQ(players(), "1");
    EXPECT_TRUE(stage.until_shown({0xcc, 0, 0}, kShapePixels * 9 / 10));
}

TEST_F(PreviewView, ANewAddressEndsTheFetchUnderWay)
{
    // The slow module takes ten seconds; the next address does not wait.
    stage.preview().set_address("http://qzflash.example/movies/slow/fws-c06020-2020a0.swf");
    ASSERT_TRUE(stage.until({Kind::loading}));
    stage.spin(0.3);
    EXPECT_EQ(preview("http://qzflash.example/movies/zws-a02060-00c0c0.swf").kind, Kind::playing);
    stage.spin(6);
    Snapshot shot = stage.snapshot();
    EXPECT_EQ(shot.count({0x20, 0x20, 0xa0}), 0) << "the slow movie never shows";
    EXPECT_NEAR(shot.count({0, 0xc0, 0xc0}), kShapePixels, kShapePixels / 20.0);
}

TEST_F(PreviewView, WhatAMovieLoadsComesThroughTheProgram)
{
    // The loader's background, and over its own shape the shape of the movie
    // it loads into level 1 from "child/...", relative to its own address.
    std::size_t before = standin_log_size();
    EXPECT_EQ(preview("http://qzflash.example/movies/loader-e0e0e0-fws-ff8000-0000ff.swf").kind, Kind::playing);
    EXPECT_TRUE(stage.until_shown({0, 0, 0xff}, kShapePixels * 9 / 10));
    EXPECT_EQ(stage.snapshot().count({0xcc, 0, 0}), 0);
    EXPECT_EQ(request_lines_since(before),
              (std::vector<std::string>{"GET /movies/loader-e0e0e0-fws-ff8000-0000ff.swf HTTP/1.1",
                                        "GET /movies/child/fws-ff8000-0000ff.swf HTTP/1.1"}));
}

TEST_F(PreviewView, AfterItsWebProcessDiesTheViewSaysSoAndPlaysAgain)
{
    EXPECT_EQ(preview("http://qzflash.example/movies/fws-2040c0-cc0000.swf").kind, Kind::playing);
    ASSERT_GE(kill_web_processes(), 1);
    ASSERT_TRUE(stage.until({Kind::message}, 10));
    EXPECT_EQ(stage.last().text, "预览意外中止，下次预览时重新开始");
    EXPECT_EQ(preview("http://qzflash.example/movies/zws-a02060-00c0c0.swf").kind, Kind::playing);
    EXPECT_TRUE(stage.until_shown({0, 0xc0, 0xc0}, kShapePixels * 9 / 10));
}

TEST_F(PreviewView, ThePageStaysInsideItself)
{
    EXPECT_EQ(preview("http://qzflash.example/movies/fws-2040c0-cc0000.swf").kind, Kind::playing);
    std::size_t before = standin_log_size();
    // Whatever runs in the page, a movie's script included, reaches no other
    // scheme, no file of the machine and none of the program's but the page's.
    std::string tried = stage.run_in_page(R"(
        const out = [];
        for (const url of ["http://qzflash.example/movies/text.swf", "https://qzflash.example/",
                           "file:///etc/hostname", "data:text/plain,x", "qzflash://app/etc/hostname",
                           "qzflash://app/module/file/etc/hostname", "qzflash://other/index.html"]) {
            try { await fetch(url); out.push("fetched " + url); } catch (e) { out.push("no"); }
        }
        const image = new Image();
        out.push(await new Promise(done => { image.onload = () => done("image"); image.onerror = () => done("no");
                                             image.src = "http://qzflash.example/movies/text.swf"; }));
        out.push(window.open("http://qzflash.example/window") === null ? "no" : "window");
        return out.join(" ");)");
    EXPECT_EQ(tried, "no no no no no no no no no");
    stage.run_in_page("location.href = 'http://qzflash.example/away'; return 0;");
    stage.spin(1.5);
    EXPECT_EQ(stage.run_in_page("return location.href;"), "qzflash://app/index.html");
    EXPECT_EQ(request_lines_since(before), std::vector<std::string>{});
    // The page's own files and Ruffle's still come.
    EXPECT_EQ(stage.run_in_page("return (await fetch('qzflash://app/ruffle/package.json')).status;"), "200");
}

}  // namespace
}  // namespace qz::test

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check()) {
        std::fprintf(stderr, "preview_view_tests: cannot open the display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
