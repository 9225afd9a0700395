// One module per distinct address, and the manifest merge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save_plan.h"

namespace {

using namespace qz::save;

TEST(SavePlan, OneModulePerAddressWithEveryAccount)
{
    std::vector<Module> modules;
    add_page_modules(modules, {"http://h/a.swf", "http://h/b.swf", "http://h/a.swf"}, "1", "page1");
    add_page_modules(modules, {"http://h/b.swf"}, "2", "page2");
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].address, "http://h/a.swf");
    EXPECT_EQ(modules[0].accounts, (std::vector<std::string>{"1"}));
    EXPECT_EQ(modules[1].accounts, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(modules[1].pages, (std::vector<std::string>{"page1", "page2"}));
    EXPECT_EQ(modules[1].name, "h/b.swf");
}

TEST(SavePlan, ManifestMerge)
{
    std::vector<Module> first;
    add_page_modules(first, {"http://h/a.swf"}, "1", "p1");
    first[0].result.done = true;
    first[0].result.file = "h/a.swf";
    first[0].result.length = 10;
    first[0].result.sha256 = std::string(64, 'a');
    first[0].result.status = 200;
    nlohmann::json manifest = merged_manifest(nullptr, first);
    auto known = known_file(manifest, "http://h/a.swf");
    ASSERT_TRUE(known);
    EXPECT_EQ(known->file, "h/a.swf");
    EXPECT_EQ(known->length, 10u);

    // A later failure keeps the saved file's record; accounts add up.
    std::vector<Module> second;
    add_page_modules(second, {"http://h/a.swf", "http://h/\xc4\xa3.swf"}, "2", "p2");
    second[0].result.failure = "HTTP status 404";
    second[1].result.failure = "HTTP status 500";
    manifest = merged_manifest(manifest, second);
    EXPECT_EQ(manifest["modules"].size(), 2u);
    known = known_file(manifest, "http://h/a.swf");
    ASSERT_TRUE(known);
    EXPECT_EQ(known->sha256, std::string(64, 'a'));
    auto& entry = manifest["modules"][std::string("687474703a2f2f682f612e737766")];
    EXPECT_EQ(entry["failure"], "HTTP status 404");
    EXPECT_EQ(entry["accounts"], nlohmann::json::parse(R"(["2","1"])"));
    EXPECT_EQ(manifest["modules"]["687474703a2f2f682fc4a32e737766"]["address"], "http://h/\xe6\xa8\xa1.swf");

    // Anything that is not a manifest starts a new one.
    for (const char* text : {"[]", "{\"modules\": 3}", "\"x\""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(merged_manifest(nlohmann::json::parse(text), first)["modules"].size(), 1u);
        EXPECT_FALSE(known_file(nlohmann::json::parse(text), "http://h/a.swf"));
    }
}

TEST(SavePlan, ManifestReadOnlyForWhatItCanGive)
{
    // No JSON, or JSON nested deeper than a manifest is (writing it out
    // again would recurse off the stack), is no manifest.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string fair = std::string(40, '[') + std::string(40, ']');
    const struct {
        std::string text;
        bool read;
    } cases[] = {{R"({"modules": {}})", true}, {fair, true}, {"{\"modules\": {", false}, {"", false}, {deep, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(read_manifest(c.text).has_value(), c.read);
    }

    // Values of the wrong kind, as a hand's edit leaves them, are neither
    // trusted nor a reason to stop: the saved file stays known, and a failure
    // now keeps what was there.
    const std::string key = "687474703a2f2f682f612e737766";  // http://h/a.swf
    nlohmann::json manifest = {{"modules",
                                {{key,
                                  {{"file", "h/a.swf"},
                                   {"length", 10u},
                                   {"sha256", std::string(64, 'a')},
                                   {"status", "ok"},
                                   {"fetched", 5}}}}}};
    auto known = known_file(manifest, "http://h/a.swf");
    ASSERT_TRUE(known);
    EXPECT_EQ(known->status, 200);
    EXPECT_EQ(known->fetched, "");
    manifest["modules"][key]["status"] = 304;
    manifest["modules"][key]["fetched"] = "2026-12-01T00:00:00Z";
    known = known_file(manifest, "http://h/a.swf");
    ASSERT_TRUE(known);
    EXPECT_EQ(known->status, 304);
    EXPECT_EQ(known->fetched, "2026-12-01T00:00:00Z");

    manifest["modules"][key]["fetched"] = 5;
    std::vector<Module> failed;
    add_page_modules(failed, {"http://h/a.swf"}, "1", "p1");
    failed[0].result.failure = "HTTP status 404";
    nlohmann::json merged = merged_manifest(manifest, failed);
    EXPECT_EQ(merged["modules"][key]["sha256"], std::string(64, 'a'));
    EXPECT_EQ(merged["modules"][key]["last_saved"], 5);
}

}  // namespace
