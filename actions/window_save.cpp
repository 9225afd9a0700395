// What the Linux window's two save items say: the name offered, progress and failures.
#include "window_save.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "failure_words.h"
#include "gbk_text.h"
#include "save_names.h"

namespace qz {

std::string suggested_file_name(std::string_view address)
{
    std::string name = save::save_name(address);
    // Keeps what follows the last '/': a name "x/y/z.swf" gives "z.swf". With no '/', rfind gives
    // npos, and npos + 1 wraps to 0, so the whole name comes back.
    return name.substr(name.rfind('/') + 1);
}

void count_module(SaveTally& tally, const save::Module& module)
{
    // A module that is not done counts as failed, whatever its already flag says. Each call adds
    // exactly one to finished().
    if (!module.result.done)
        ++tally.failed;
    else if (module.result.already)
        ++tally.already;
    else
        ++tally.saved;
}

std::string size_text(std::uint64_t bytes)
{
    // Below 1024 the exact count is shown without decimals, so 812 gives "812 字节".
    if (bytes < 1024)
        return std::to_string(bytes) + " 字节";
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
    // From here the value is in KB, so 1536 bytes gives 1.5 and prints "1.5 KB". The loop stops at
    // TB, so larger counts stay in TB with a bigger number.
    auto value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Rounded as printed: 1023.96 KB reads 1.0 MB, not 1024.0 KB.
    while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string progress_text(const SaveTally& tally)
{
    // The count is finished against total: 3 saved, 1 already and 1 failed out of 10 reads "5/10
    // 个模块".
    const std::string count = std::to_string(tally.finished()) + "/" + std::to_string(tally.total) + " 个模块";
    // The line is short in the window: a wait goes first, or it is not seen.
    if (!tally.waiting.empty())
        return archive::chinese_wait(tally.waiting) + "（已完成 " + count + "）";
    return "正在保存 " + count + "，" + size_text(tally.bytes);
}

std::string module_progress_text(const std::string& name, const std::string& waiting)
{
    // With no wait the line names the file alone; otherwise the wait leads and the file follows in
    // parentheses.
    return waiting.empty() ? "正在保存 " + name : archive::chinese_wait(waiting) + "（正在保存 " + name + "）";
}

std::string finished_text(const SaveTally& tally, bool cancelled)
{
    // Modules already there count as kept. Saved 6, already 2 and failed 1 out of 10 reads "已保存
    // 8/10 个模块（2 个原已存在），1 个失败".
    const std::size_t kept = tally.saved + tally.already;
    std::string text = cancelled ? "已取消：" : "";
    text += "已保存 " + std::to_string(kept) + "/" + std::to_string(tally.total) + " 个模块";
    if (tally.already > 0)
        text += "（" + std::to_string(tally.already) + " 个原已存在）";
    if (tally.failed > 0)
        text += "，" + std::to_string(tally.failed) + " 个失败";
    return text;
}

std::string save_all_problems(const std::vector<save::Module>& modules, const save::SaveOutcome& outcome)
{
    // One line per reason: a folder that refuses every file says so once.
    struct Reason {
        std::string text;
        std::string first;  // the first module's address, as shown
        std::size_t count = 0;
    };
    std::vector<Reason> reasons;
    std::size_t failed = 0;
    for (const auto& m : modules) {
        if (m.result.done)
            continue;
        ++failed;
        // Groups match on the exact failure text, found by a linear search, so reasons keep the
        // order in which they first appear.
        auto it =
            std::find_if(reasons.begin(), reasons.end(), [&](const Reason& r) { return r.text == m.result.failure; });
        if (it == reasons.end())
            it = reasons.insert(it, {m.result.failure, save::utf8_from_gbk(m.address), 0});
        ++it->count;
    }
    std::string text;
    if (failed > 0) {
        text = std::to_string(failed) + " 个模块没有保存：";
        // With 8 reasons and kReportedReasons at 6, six lines are written, and a last line counts
        // the 2 others and points to the manifest.
        for (std::size_t i = 0; i < reasons.size() && i < kReportedReasons; ++i) {
            const Reason& r = reasons[i];
            text += "\n" + r.first;
            if (r.count > 1)
                text += " 等 " + std::to_string(r.count) + " 个";
            text += "：" + archive::chinese_failure(r.text);
        }
        if (reasons.size() > kReportedReasons)
            text +=
                "\n还有 " + std::to_string(reasons.size() - kReportedReasons) + " 种原因，见 " + save::kManifestName;
    }
    // These lines come even when every module was saved, so an empty result means no module failed
    // and the manifest had nothing to report.
    if (!outcome.manifest_error.empty()) {
        if (!text.empty())
            text += "\n";
        text +=
            std::string("无法写入 ") + save::kManifestName + "：" + archive::chinese_failure(outcome.manifest_error);
    }
    if (!outcome.manifest_kept_as.empty()) {
        if (!text.empty())
            text += "\n";
        text += std::string("原来的 ") + save::kManifestName + " 读不懂，已留作 " + outcome.manifest_kept_as;
    }
    return text;
}

}  // namespace qz
