// What the Linux window's two save items say, platform-neutral: the file
// name offered, and the lines of the progress and of the failure boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "save_plan.h"
#include "save_run.h"

namespace qz {

// The items after the form's two; their numbers follow the form's (1, 2).
// The Windows program's menu keeps the form's two items only.
inline constexpr char kSaveModuleText[] = "保存模块…";
inline constexpr char kSaveAllText[] = "全部保存…";

// The file name "保存模块…" offers for an address: the last segment of the
// name qzflash-cli save gives it (save_name), UTF-8.
std::string suggested_file_name(std::string_view address);

// A run's count so far, as the progress shows it.
struct SaveTally {
    std::size_t total = 0;    // distinct modules of the run
    std::size_t saved = 0;    // written now
    std::size_t already = 0;  // there with the same bytes
    std::size_t failed = 0;
    std::uint64_t bytes = 0;  // arrived so far
    std::string waiting;      // the archive's wait under way, as its client tells it; empty for none
    std::size_t finished() const { return saved + already + failed; }
};

// Counts a module the run has finished with.
void count_module(SaveTally& tally, const save::Module& module);

// A byte count as people read it: "812 字节", "12.5 KB", "3.0 MB", "1.2 GB".
std::string size_text(std::uint64_t bytes);

// The progress line of "全部保存…" while it runs.
std::string progress_text(const SaveTally& tally);

// The progress line of "保存模块…" while it saves the file `name`, the
// archive's wait under way (as its client tells it) first where there is one.
std::string module_progress_text(const std::string& name, const std::string& waiting);

// Its line once the run has ended, or been cancelled.
std::string finished_text(const SaveTally& tally, bool cancelled);

// What the box says when a run could not save everything: the modules that
// failed, grouped by their reason (at most `kReportedReasons` reasons, then
// how many more), the manifest's failure, and an old manifest kept aside
// unread. Empty when there is nothing to tell.
inline constexpr std::size_t kReportedReasons = 6;
std::string save_all_problems(const std::vector<save::Module>& modules, const save::SaveOutcome& outcome);

}  // namespace qz
