// The window's Chinese for each failure the archive client and the save
// engine word, and lines of no known form left as they are.
#include <gtest/gtest.h>

#include "failure_words.h"

using qz::archive::chinese_failure;

TEST(FailureWords, EachFormOfTheClientInChinese)
{
    const std::pair<const char*, const char*> cases[] = {
        {"stopped", "已停止"},
        {"the archive answered 429 and asks for a wait of 3600 s, longer than 120 s",
         "网页存档回答 429，要求等待 3600 秒，超过了 120 秒"},
        {"the archive answered 503 4 times; try again later", "网页存档 4 次回答 503，请稍后再试"},
        {"the archive answered 429; asking again in 60 s", "网页存档回答 429，60 秒后再问"},
        {"the archive answered the capture list with status 500", "网页存档对副本列表回答了状态 500"},
        {"the capture list is longer than 8 MiB", "副本列表超过 8 MiB"},
        {"the capture list is empty (no JSON at all)", "副本列表是空的（没有任何 JSON）"},
        {"the capture list is an HTML page, not JSON", "副本列表是 HTML 网页，不是 JSON"},
        {"the capture list is not a JSON array", "副本列表不是 JSON 数组"},
        {"the capture list's first row does not name its fields", "副本列表的第一行没有列出字段名"},
        {"the capture list names no timestamp or no original address", "副本列表缺少时间或原地址字段"},
        {"row 3 of the capture list is not a row of 6 strings", "副本列表第 3 行不是 6 个字符串"},
        {"row 12 of the capture list has no 14-digit timestamp", "副本列表第 12 行没有 14 位时间"},
        // An address may hold the form's own words; it is kept whole.
        {"the capture is a redirect (status 302) to http://h/a) to b.swf",
         "副本是一个重定向（状态 302），指向 http://h/a) to b.swf"},
        {"the archive's redirects run in a loop (11 followed)", "网页存档的重定向兜圈子（已跟随 11 次）"},
        {"the archive has no good capture here (status 404)", "网页存档这里没有完好的副本（状态 404）"},
        {"the capture is larger than 256 MiB", "副本大于 256 MiB"},
        {"the capture's bytes do not match its digest ABCDEFGH234567", "副本的内容与其摘要 ABCDEFGH234567 不符"},
        {"libcurl could not be started", "libcurl 无法启动"},
        {"the archive stalled: no byte came for 30 s", "网页存档没有响应：30 秒没有收到数据"},
        // libcurl's own words stay as it gives them.
        {"the archive's certificate is not trusted (SSL certificate problem: unable to get local issuer certificate)",
         "网页存档的证书不可信（SSL certificate problem: unable to get local issuer certificate）"},
        {"the archive could not be reached: Could not resolve host: web.archive.org",
         "连不上网页存档：Could not resolve host: web.archive.org"},
        {"the archive holds no capture of it", "网页存档没有它的副本"},
        {"the archive holds no capture of the account's page", "网页存档没有这个账号页面的副本"},
        {"no capture tried lists any module", "试过的副本都没有列出模块"},
        // The last capture's own failure, in Chinese too.
        {"3 of 7 captures of the page tried: the capture's bytes do not match its digest XYZ",
         "试了页面 7 个副本中的 3 个：副本的内容与其摘要 XYZ 不符"},
        {"2 of 2 captures of the page tried: something new", "试了页面 2 个副本中的 2 个：something new"},
    };
    for (const auto& [english, chinese] : cases)
        EXPECT_EQ(chinese_failure(english), chinese) << english;
}

TEST(FailureWords, EachFormOfTheSaveEngineInChinese)
{
    const std::pair<const char*, const char*> cases[] = {
        {"interrupted", "已中断"},
        {"HTTP status 404", "HTTP 状态 404"},
        {"larger than --max-size (1048576 bytes); not kept", "大于 --max-size（1048576 字节），没有保留"},
        {"larger than 1048576 bytes", "大于 1048576 字节"},
        {"the body has 10 bytes, its Content-Length says 70", "收到 10 字节，而 Content-Length 说是 70"},
        {"cannot write the file (is the disk full?)", "无法写入文件（磁盘满了吗？）"},
        {"cannot start libcurl", "libcurl 无法启动"},
        // The C library's words stay in the system's language.
        {"cannot make a temporary file: 只读文件系统", "无法建立临时文件：只读文件系统"},
        {"cannot make the folder h: Permission denied", "无法建立文件夹 h：Permission denied"},
        {"'a' in the output folder is not a folder of its own (a link)",
         "输出文件夹中的“a”不是一个真正的文件夹（a link）"},
        {"cannot open the output folder /x: No such file or directory",
         "无法打开输出文件夹 /x：No such file or directory"},
        {"both h/a.swf and the name beside it hold other bytes", "h/a.swf 和它旁边的名字都已存有别的内容"},
        // A module the archive gave no copy of either: both failures in Chinese.
        {"archive: the archive holds no capture of it", "网页存档：网页存档没有它的副本"},
        {"HTTP status 404; archive: the capture's bytes do not match its digest XYZ",
         "HTTP 状态 404；网页存档：副本的内容与其摘要 XYZ 不符"},
        {"Could not resolve hostname; archive: the archive stalled: no byte came for 30 s",
         "Could not resolve hostname；网页存档：网页存档没有响应：30 秒没有收到数据"},
        {"another run is adding to it", "另一次运行正在向它添加记录"},
        {"it is not a WARC (a record at byte 0 does not begin WARC/)",
         "它不是 WARC（第 0 字节处的记录不以 WARC/ 开头）"},
        {"a record at byte 512 is too short to be one", "第 512 字节处的记录太短，不成记录"},
        {"cannot cut its torn last record away", "无法切掉残缺的最后一条记录"},
        {"this build cannot record its fetches in a WARC", "这个版本不能把下载记入 WARC"},
        {"the one there cannot be read, nor kept aside (Permission denied)",
         "原有的读不了，也无法移到一边（Permission denied）"},
    };
    for (const auto& [english, chinese] : cases)
        EXPECT_EQ(chinese_failure(english), chinese) << english;
}

TEST(FailureWords, LinesOfNoKnownFormStayAsTheyAre)
{
    for (const char* line : {"", "stopped now", "the archive answered", "the archive answered  times; try again later",
                             "the capture list is longer than  MiB", "row x", "of 2 captures of the page tried: x",
                             "the archive stalled: no byte came for 30 s and more", "无法取得模块"})
        EXPECT_EQ(chinese_failure(line), line) << line;
}

TEST(FailureWords, AWaitWhileItLastsAndItsEnd)
{
    EXPECT_EQ(qz::archive::chinese_wait("the archive answered 503; asking again in 20 s"),
              "网页存档回答 503，20 秒后再问…");
    EXPECT_EQ(qz::archive::chinese_wait(""), "");
}
