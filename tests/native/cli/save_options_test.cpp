// save's options and their usage errors.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "save_options.h"

namespace {

using namespace qz::cli;

std::optional<SaveOptions> parse(std::vector<std::string> args, std::string& problem)
{
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (auto& a : args)
        argv.push_back(a.data());
    return parse_save_options(static_cast<int>(argv.size()), argv.data(), problem);
}

TEST(SaveOptions, OptionsAndUsageErrors)
{
    std::string problem;
    auto o = parse({"--out", "d", "--jobs", "8", "--rate", "0", "--retries", "0", "--max-size", "1M", "--stall-timeout",
                    "2.5", "--warc", "w.warc.gz", "--quiet", "--json", "1", "2"},
                   problem);
    ASSERT_TRUE(o) << problem;
    EXPECT_EQ(o->out, "d");
    EXPECT_EQ(o->jobs, 8);
    EXPECT_EQ(o->rate, 0);
    EXPECT_EQ(o->retries, 0);
    EXPECT_EQ(o->max_size, 1u << 20);
    EXPECT_EQ(o->stall_timeout, 2.5);
    EXPECT_TRUE(o->quiet && o->json && !o->archive.tell_waits);
    EXPECT_EQ(o->warc, "w.warc.gz");
    EXPECT_EQ(o->accounts, (std::vector<std::string>{"1", "2"}));

    struct Case {
        std::vector<std::string> args;
        const char* problem;
    } bad[] = {
        {{}, "accounts"},
        {{"--out"}, "needs a value"},
        {{"1", "--warc"}, "needs a value"},
        {{"--warc", "", "1"}, "--warc needs a file name"},
        {{"--jobs", "0", "1"}, "--jobs"},
        {{"--jobs", "2.5", "1"}, "--jobs"},
        {{"--jobs", "x", "1"}, "number"},
        {{"--rate", "-1", "1"}, "number"},
        {{"--rate", "1e-300", "1"}, "at least 0.001"},
        {{"--rate", "0.0009", "1"}, "at least 0.001"},
        {{"--connect-timeout", "86401", "1"}, "--connect-timeout wants seconds up to 86400"},
        {{"--stall-timeout", "5e6", "1"}, "--stall-timeout wants seconds up to 86400"},
        {{"--retries", "99", "1"}, "--retries"},
        {{"--max-size", "0", "1"}, "--max-size"},
        {{"--max-size", "12Q", "1"}, "--max-size"},
        {{"--max-size", "99999999999999999999G", "1"}, "--max-size"},
        {{"--bogus", "1"}, "unknown option"},
    };
    for (auto& c : bad) {
        SCOPED_TRACE(c.problem);
        problem.clear();
        EXPECT_FALSE(parse(c.args, problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

}  // namespace
