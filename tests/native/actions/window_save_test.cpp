// What the Linux window's save items say: the name offered, progress lines, failure boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_save.h"

namespace qz::test {
namespace {

// Each row gives an address and the exact name suggested_file_name must return. The rows show
// which characters come back as a percent sign plus hex digits: ':' becomes %3A, and the leading c
// of con becomes %63. An address with no path gives "%=".
TEST(SuggestedFileName, IsTheLastSegmentOfTheSaveName)
{
    const struct {
        const char* address;
        std::string name;
    } cases[] = {
        {"http://qzflash.example/flash/one.swf", "one.swf"},
        {"https://qzflash.example/a/b/c/two.swf", "two.swf"},
        {"http://qzflash.example/flash/\xc4\xa3\xbf\xe9.swf", "模块.swf"},
        // The query stays in the name, its "?" written as qzflash-cli save writes it.
        {"http://qzflash.example/flash/one.swf?v=1", "one.swf%3Fv=1"},
        {"http://qzflash.example", "%="},
        {"http://qzflash.example/flash/a:b.swf", "a%3Ab.swf"},
        {"http://qzflash.example/flash/con.swf", "%63on.swf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(suggested_file_name(c.address), c.name);
    }
    // A capital letter brings a hash, so that names differing in case differ on any disk.
    const std::string upper = suggested_file_name("http://qzflash.example/flash/Case.swf");
    // The hash between the two ends is not pinned by the test, so only the start "Case%-" and the
    // ".swf" ending are checked.
    EXPECT_EQ(upper.substr(0, 6), "Case%-");
    EXPECT_EQ(upper.substr(upper.size() - 4), ".swf");
    EXPECT_NE(upper, suggested_file_name("http://qzflash.example/flash/CASE.swf"));
}

// Below 1024 the exact byte count is printed. From 1024 up, the value is divided by 1024 per unit
// and shown with one decimal: 1048524 / 1024 = 1023.949 prints as 1023.9 KB. But 1048525 / 1024 =
// 1023.950 would round to 1024.0, so it moves up to 1.0 MB. TB is the last unit, so 5000 TB stays
// in TB.
TEST(SizeText, ReadsAsPeopleCount)
{
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 字节"},
        {1023, "1023 字节"},
        {1024, "1.0 KB"},
        {12800, "12.5 KB"},
        {1048524, "1023.9 KB"},
        // What would print as 1024.0 KB moves up a unit.
        {1048525, "1.0 MB"},
        {5u << 20, "5.0 MB"},
        {std::uint64_t(3) << 30, "3.0 GB"},
        {std::uint64_t(5000) << 40, "5000.0 TB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(size_text(c.bytes), c.text);
    }
}

// Fills only the address and the result flags. The defaults describe a module that was not already
// present and carries no failure text, so a failed module needs done false plus a reason.
save::Module module(const char* address, bool done, bool already = false, const char* failure = "")
{
    save::Module m;
    m.address = address;
    m.result.done = done;
    m.result.already = already;
    m.result.failure = failure;
    return m;
}

TEST(SaveTally, CountsEachEndOnce)
{
    // total is 4 but only three modules are counted, so finished() must be saved + already +
    // failed (1 + 1 + 1 = 3), not total. A module that is both done and already counts only under
    // already.
    SaveTally tally;
    tally.total = 4;
    count_module(tally, module("http://h/a.swf", true));
    count_module(tally, module("http://h/b.swf", true, true));
    count_module(tally, module("http://h/c.swf", false, false, "HTTP status 404"));
    EXPECT_EQ(tally.saved, 1u);
    EXPECT_EQ(tally.already, 1u);
    EXPECT_EQ(tally.failed, 1u);
    EXPECT_EQ(tally.finished(), 3u);
}

TEST(SaveLines, SayHowFarAndHowItEnded)
{
    // The expected texts show the SaveTally braces filling total, saved, already, failed, bytes
    // and a wait line, in that order. For {9, 5, 2, 2, 2048, ""}, the running line counts 5 + 2 +
    // 2 = 9 of 9 with 2048 bytes shown as 2.0 KB. The finished line counts only 5 + 2 = 7, because
    // failures are not kept.
    const struct {
        const char* name = nullptr;
        SaveTally tally;
        bool cancelled = false;
        const char* running = nullptr;
        const char* finished = nullptr;
    } cases[] = {
        {"nothing yet", {9, 0, 0, 0, 0, ""}, false, "正在保存 0/9 个模块，0 字节", "已保存 0/9 个模块"},
        {"all saved", {9, 9, 0, 0, 40960, ""}, false, "正在保存 9/9 个模块，40.0 KB", "已保存 9/9 个模块"},
        {"a second run",
         {9, 0, 9, 0, 0, ""},
         false,
         "正在保存 9/9 个模块，0 字节",
         "已保存 9/9 个模块（9 个原已存在）"},
        {"some failed",
         {9, 5, 2, 2, 2048, ""},
         false,
         "正在保存 9/9 个模块，2.0 KB",
         "已保存 7/9 个模块（2 个原已存在），2 个失败"},
        {"cancelled",
         {10, 3, 0, 1, 100, ""},
         true,
         "正在保存 4/10 个模块，100 字节",
         "已取消：已保存 3/10 个模块，1 个失败"},
        {"the archive asks for a wait",
         {4, 1, 0, 0, 100, "the archive answered 429; asking again in 60 s"},
         false,
         "网页存档回答 429，60 秒后再问…（已完成 1/4 个模块）",
         "已保存 1/4 个模块"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // When the wait line is set, the running text becomes the translated wait plus the count
        // done so far. The finished text does not show it.
        EXPECT_EQ(progress_text(c.tally), c.running);
        EXPECT_EQ(finished_text(c.tally, c.cancelled), c.finished);
    }
}

TEST(SaveLines, OneModuleSaysTheArchivesWaitFirst)
{
    // With no wait, the plain line is shown. A wait comes first, translated, with the module line
    // after it in full-width parentheses.
    EXPECT_EQ(module_progress_text("a.swf", ""), "正在保存 a.swf");
    EXPECT_EQ(module_progress_text("a.swf", "the archive answered 503; asking again in 20 s"),
              "网页存档回答 503，20 秒后再问…（正在保存 a.swf）");
}

TEST(SaveAllProblems, NothingToTellWhenEverythingWasKept)
{
    std::vector<save::Module> modules{module("http://h/a.swf", true), module("http://h/b.swf", true, true)};
    // An empty text means nothing to report, and a list with no modules at all gives the same.
    EXPECT_EQ(save_all_problems(modules, {}), "");
    EXPECT_EQ(save_all_problems({}, {}), "");
}

TEST(SaveAllProblems, OneLinePerReasonWithItsFirstModule)
{
    const char* read_only = "cannot make a temporary file: Read-only file system";
    std::vector<save::Module> modules{
        module("http://h/ok.swf", true),
        module("http://h/\xc4\xa3\xbf\xe9.swf", false, false, read_only),
        module("http://h/404.swf", false, false, "HTTP status 404"),
        module("http://h/b.swf", false, false, read_only),
        module("http://h/c.swf", false, false, read_only),
    };
    // The three modules sharing the read-only reason form one line, led by the first of them in
    // list order together with their count. That line comes before the 404 line because its reason
    // appeared first. Known English prefixes are translated, while the system's own message is
    // kept as given.
    EXPECT_EQ(save_all_problems(modules, {}), "4 个模块没有保存：\n"
                                              "http://h/模块.swf 等 3 个：无法建立临时文件：Read-only file system\n"
                                              "http://h/404.swf：HTTP 状态 404");
}

TEST(SaveAllProblems, ManyReasonsAreCutAndTheManifestNamed)
{
    std::vector<save::Module> modules;
    std::vector<std::string> addresses, reasons;
    // Every module fails with a distinct reason, so none are grouped and the reasons outnumber
    // kReportedReasons by exactly 2.
    for (std::size_t i = 0; i < kReportedReasons + 2; ++i) {
        addresses.push_back("http://h/" + std::to_string(i) + ".swf");
        reasons.push_back("reason " + std::to_string(i));
    }
    for (std::size_t i = 0; i < addresses.size(); ++i)
        modules.push_back(module(addresses[i].c_str(), false, false, reasons[i].c_str()));
    const std::string text = save_all_problems(modules, {});
    EXPECT_EQ(text.rfind(std::to_string(modules.size()) + " 个模块没有保存：", 0), 0u) << text;
    EXPECT_NE(text.find("reason " + std::to_string(kReportedReasons - 1)), std::string::npos) << text;
    // Reason kReportedReasons - 1 is shown and reason kReportedReasons is not, so only the first
    // kReportedReasons reasons are listed. The last two are summed up in a line naming the
    // manifest.
    EXPECT_EQ(text.find("reason " + std::to_string(kReportedReasons)), std::string::npos) << text;
    EXPECT_NE(text.find("还有 2 种原因，见 qzflash-manifest.json"), std::string::npos) << text;
}

TEST(SaveAllProblems, TheManifestsOwnTrouble)
{
    save::SaveOutcome outcome;
    outcome.manifest_error = "No space left on device";
    EXPECT_EQ(save_all_problems({module("http://h/a.swf", true)}, outcome),
              "无法写入 qzflash-manifest.json：No space left on device");
    outcome.manifest_error = "cannot make a temporary file: 只读文件系统";
    // The English prefix of a manifest error is translated even when the rest is already in
    // Chinese.
    EXPECT_EQ(save_all_problems({module("http://h/a.swf", true)}, outcome),
              "无法写入 qzflash-manifest.json：无法建立临时文件：只读文件系统");
    outcome.manifest_error = "No space left on device";
    outcome.manifest_kept_as = "qzflash-manifest.json.unreadable";
    // Failed modules, the manifest error and the kept-aside old manifest each get their own line,
    // joined by newlines in that order.
    EXPECT_EQ(save_all_problems({module("http://h/a.swf", false, false, "HTTP status 500")}, outcome),
              "1 个模块没有保存：\nhttp://h/a.swf：HTTP 状态 500\n"
              "无法写入 qzflash-manifest.json：No space left on device\n"
              "原来的 qzflash-manifest.json 读不懂，已留作 qzflash-manifest.json.unreadable");
    // An old manifest kept aside is told even when all went well.
    outcome.manifest_error.clear();
    EXPECT_EQ(save_all_problems({module("http://h/a.swf", true)}, outcome),
              "原来的 qzflash-manifest.json 读不懂，已留作 qzflash-manifest.json.unreadable");
}

}  // namespace
}  // namespace qz::test
