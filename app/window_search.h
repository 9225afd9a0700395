// The Linux window's search, run off the GUI thread: the live page, and where
// it lists no module, the account's newest archived capture that does.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "archive_client.h"
#include "fetch.h"
#include "text.h"

namespace qz {

struct WindowSearch {
    Text page;                    // the page whose rows the list shows; empty when none came
    bool archived = false;        // the page is an archived copy
    std::string timestamp;        // its capture's, 14 digits
    std::string original;         // the page's address as captured
    std::string capture;          // the capture's id_ address at the archive
    std::string archive_failure;  // one line when the archive was asked and gave no page
};

// Whether the archive is asked for this account text: a QQ number (digits
// alone); the archive holds the pages of nothing else.
bool archive_may_hold(std::string_view account);

// The search of `account` (the box's text, GBK): the live page through
// `live`; when it lists no module and the account is a number, the archive
// through `client`, with `asking_archive` called first. The page text is as
// the window's search has always made it when the live page lists modules.
WindowSearch search_with_archive(std::string_view account, PageTransport& live, archive::ArchiveClient& client,
                                 const std::function<void()>& asking_archive);

// The window's note beside the search button: UTF-8, empty for none.
inline constexpr char kSearchingNote[] = "正在搜索…";
inline constexpr char kAskingArchiveNote[] = "实时页面没有模块，正在查询网页存档…";
std::string archived_note(const std::string& timestamp);
std::string archive_failure_note(const std::string& failure);
// While the archive asks for a wait (`line` as the client tells it), and
// once it is asked again (`line` empty).
std::string archive_wait_note(const std::string& line);

// A page transport that gives up at its next step once `stop` is set; the
// rest it leaves to `inner`.
class StoppingTransport final : public PageTransport {
public:
    StoppingTransport(PageTransport& inner, const std::atomic<bool>& stop) : inner_(inner), stop_(stop) {}
    bool split_address(const char* address, AddressParts& parts) override
    {
        return inner_.split_address(address, parts);
    }
    bool session_open() const override { return inner_.session_open(); }
    bool open_session() override { return !stop_ && inner_.open_session(); }
    bool connect(const AddressParts& parts) override { return !stop_ && inner_.connect(parts); }
    void set_proxy_options() override { inner_.set_proxy_options(); }
    bool open_request(const char* object) override { return !stop_ && inner_.open_request(object); }
    bool send_request() override { return !stop_ && inner_.send_request(); }
    std::optional<std::string> content_length() override { return inner_.content_length(); }
    bool read(void* buffer, std::size_t size, std::size_t& got) override
    {
        return !stop_ && inner_.read(buffer, size, got);
    }
    void close_request() override { inner_.close_request(); }
    void close_connection() override { inner_.close_connection(); }
    long last_status() const override { return inner_.last_status(); }

private:
    PageTransport& inner_;           // not owned
    const std::atomic<bool>& stop_;  // not owned
};

}  // namespace qz
