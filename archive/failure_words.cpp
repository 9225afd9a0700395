// The archive client's and the save engine's failures are English for the
// command line, the manifest and logs; the window says them in Chinese
// through one table of their forms.
#include "failure_words.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qz::archive {
namespace {

// A form and its Chinese: "{}" takes any text, "{r}" a failure of its own,
// said in Chinese in turn.
struct Form {
    std::string_view english;
    std::string_view chinese;
};

constexpr Form kForms[] = {
    // A module neither its host nor the archive gave, first: a form that
    // ends in a hole would take the whole line as its own.
    {"archive: {r}", "网页存档：{}"},
    {"{r}; archive: {r}", "{}；网页存档：{}"},
    {"stopped", "已停止"},
    {"the archive answered {} and asks for a wait of {} s, longer than {} s",
     "网页存档回答 {}，要求等待 {} 秒，超过了 {} 秒"},
    {"the archive answered {} {} times; try again later", "网页存档 {1} 次回答 {0}，请稍后再试"},
    {"the archive answered {}; asking again in {} s", "网页存档回答 {}，{} 秒后再问"},
    {"the archive answered the capture list with status {}", "网页存档对副本列表回答了状态 {}"},
    {"the capture list is longer than {} MiB", "副本列表超过 {} MiB"},
    {"the capture list is empty (no JSON at all)", "副本列表是空的（没有任何 JSON）"},
    {"the capture list is an HTML page, not JSON", "副本列表是 HTML 网页，不是 JSON"},
    {"the capture list is not a JSON array", "副本列表不是 JSON 数组"},
    {"the capture list's first row does not name its fields", "副本列表的第一行没有列出字段名"},
    {"the capture list names no timestamp or no original address", "副本列表缺少时间或原地址字段"},
    {"row {} of the capture list is not a row of {} strings", "副本列表第 {} 行不是 {} 个字符串"},
    {"row {} of the capture list has no 14-digit timestamp", "副本列表第 {} 行没有 14 位时间"},
    {"the capture is a redirect (status {}) to {}", "副本是一个重定向（状态 {}），指向 {}"},
    {"the archive's redirects run in a loop ({} followed)", "网页存档的重定向兜圈子（已跟随 {} 次）"},
    {"the archive has no good capture here (status {})", "网页存档这里没有完好的副本（状态 {}）"},
    {"the capture is larger than {} MiB", "副本大于 {} MiB"},
    {"the capture's bytes do not match its digest {}", "副本的内容与其摘要 {} 不符"},
    {"libcurl could not be started", "libcurl 无法启动"},
    {"the archive stalled: no byte came for {} s", "网页存档没有响应：{} 秒没有收到数据"},
    {"the archive's certificate is not trusted ({})", "网页存档的证书不可信（{}）"},
    {"the archive could not be reached: {}", "连不上网页存档：{}"},
    {"the archive holds no capture of it", "网页存档没有它的副本"},
    {"the archive holds no capture of the account's page", "网页存档没有这个账号页面的副本"},
    {"no capture tried lists any module", "试过的副本都没有列出模块"},
    {"{} of {} captures of the page tried: {r}", "试了页面 {1} 个副本中的 {0} 个：{2}"},
    // The save engine's, for a module, its folder and its WARC.
    {"interrupted", "已中断"},
    {"HTTP status {}", "HTTP 状态 {}"},
    {"larger than --max-size ({} bytes); not kept", "大于 --max-size（{} 字节），没有保留"},
    {"larger than {} bytes", "大于 {} 字节"},
    {"the body has {} bytes, its Content-Length says {}", "收到 {} 字节，而 Content-Length 说是 {}"},
    {"cannot write the file (is the disk full?)", "无法写入文件（磁盘满了吗？）"},
    {"cannot start libcurl", "libcurl 无法启动"},
    {"cannot make a temporary file: {}", "无法建立临时文件：{}"},
    {"cannot make the folder {}: {}", "无法建立文件夹 {}：{}"},
    {"'{}' in the output folder is not a folder of its own ({})", "输出文件夹中的“{}”不是一个真正的文件夹（{}）"},
    {"cannot open the output folder {}: {}", "无法打开输出文件夹 {}：{}"},
    {"both {} and the name beside it hold other bytes", "{} 和它旁边的名字都已存有别的内容"},
    {"not a regular file", "不是普通文件"},
    {"another run is adding to it", "另一次运行正在向它添加记录"},
    {"it is not a WARC (a record at byte {} does not begin WARC/)", "它不是 WARC（第 {} 字节处的记录不以 WARC/ 开头）"},
    {"a record at byte {} is too short to be one", "第 {} 字节处的记录太短，不成记录"},
    {"cannot read it", "无法读取"},
    {"the one there cannot be read, nor kept aside ({})", "原有的读不了，也无法移到一边（{}）"},
    {"cannot cut its torn last record away", "无法切掉残缺的最后一条记录"},
    {"cannot write at its end", "无法在末尾写入"},
    {"cannot start zlib", "zlib 无法启动"},
    {"this build cannot record its fetches in a WARC", "这个版本不能把下载记入 WARC"},
};

// The texts `line` puts into the form's holes, or nothing when it is not of
// the form. Each hole takes the least text that lets the rest match, the
// last one all that is left.
std::optional<std::vector<std::string>> match(std::string_view form, std::string_view line)
{
    std::vector<std::string> holes;
    for (;;) {
        const std::size_t hole = form.find('{');
        const std::string_view literal = form.substr(0, hole);
        if (!line.starts_with(literal))
            return std::nullopt;
        line.remove_prefix(literal.size());
        if (hole == std::string_view::npos)
            return line.empty() ? std::optional(holes) : std::nullopt;
        form.remove_prefix(form.find('}', hole) + 1);
        const std::string_view next = form.substr(0, form.find('{'));
        if (next.empty()) {
            if (!form.empty())
                return std::nullopt;  // two holes side by side: not in the table
            holes.emplace_back(line);
            return holes;
        }
        // The last literal ends the line; any other is its first match.
        const std::size_t at = form.size() == next.size()
                                   ? (line.ends_with(next) ? line.size() - next.size() : std::string_view::npos)
                                   : line.find(next);
        if (at == std::string_view::npos || at == 0)
            return std::nullopt;
        holes.emplace_back(line.substr(0, at));
        line.remove_prefix(at);
    }
}

// `chinese` with its holes filled: "{}" takes the next text, "{N}" the Nth.
std::string fill(std::string_view chinese, const std::vector<std::string>& holes)
{
    std::string out;
    std::size_t next = 0;
    while (!chinese.empty()) {
        const std::size_t open = chinese.find('{');
        out += chinese.substr(0, open);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = chinese.find('}', open);
        const std::string_view inside = chinese.substr(open + 1, close - open - 1);
        const std::size_t which = inside.empty() ? next++ : static_cast<std::size_t>(inside[0] - '0');
        if (which < holes.size())
            out += holes[which];
        chinese.remove_prefix(close + 1);
    }
    return out;
}

struct Matched {
    const Form* form = nullptr;
    std::vector<std::string> holes;
};

// The first form `line` is of; `nested` when it is itself a failure a form
// holds, which is never of such a form.
std::optional<Matched> matched(const std::string& line, bool nested)
{
    for (const Form& form : kForms) {
        if (nested && form.english.find("{r}") != std::string_view::npos)
            continue;
        if (std::optional<std::vector<std::string>> holes = match(form.english, line))
            return Matched{&form, std::move(*holes)};
    }
    return std::nullopt;
}

}  // namespace

std::string chinese_failure(const std::string& failure)
{
    std::optional<Matched> outer = matched(failure, false);
    if (!outer)
        return failure;
    const std::string_view english = outer->form->english;
    std::size_t hole = 0;
    for (std::size_t at = english.find('{'); at != std::string_view::npos; at = english.find('{', at + 1), ++hole)
        if (english.substr(at, 3) == "{r}" && hole < outer->holes.size())
            if (std::optional<Matched> inner = matched(outer->holes[hole], true))
                outer->holes[hole] = fill(inner->form->chinese, inner->holes);
    return fill(outer->form->chinese, outer->holes);
}

std::string chinese_wait(const std::string& line) { return line.empty() ? line : chinese_failure(line) + "…"; }

}  // namespace qz::archive
