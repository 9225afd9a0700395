// The page transport over libcurl, for the Linux edition.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "fetch.h"
#include "owned.h"

namespace qz {

using OwnedCurl = Owned<CURL*, curl_easy_cleanup>;
using OwnedCurlMulti = Owned<CURLM*, curl_multi_cleanup>;
using OwnedCurlList = Owned<curl_slist*, curl_slist_free_all>;
using OwnedCurlUrl = Owned<CURLU*, curl_url_cleanup>;

// What every module request (a download of qzflash-cli save, a preview)
// sends and follows: `url` with the Accept header in `accept`, http and https
// only, up to 5 redirects; a transfer that moves less than a byte a second for
// its stall time ends (each caller sets the times).
void set_module_request(CURL* easy, const char* url, curl_slist* accept);

// The bytes of a transfer as they went over the wire, hop by hop (each
// redirect its own request and answer): the request's head as sent, the
// answer's head and body as received, a chunked body still chunked. For a
// record of the exchange, such as a WARC.
class WireListener {
public:
    virtual ~WireListener() = default;
    // A request to `url` has gone out with `head`; what follows answers it.
    virtual void request(std::string_view url, std::string_view head) = 0;
    // Bytes of the answer: its head, line by line, then its body; `ip` is
    // the peer's address.
    virtual void answer(std::string_view bytes, bool head, const char* ip) = 0;
};

// Hands the transfer's wire bytes to `listener` (null: no longer), which
// must outlive the transfer. Only HTTP/1.x bytes are the message itself: a
// caller that records them keeps the transfer to HTTP/1.1.
void listen_to_wire(CURL* easy, WireListener* listener);

// The same request as the WinINet transport sends. The easy handle (the
// internet handle) is opened once and kept; the body streams straight into
// the caller's read() buffer, so no second copy of a page is held.
class CurlTransport final : public PageTransport {
public:
    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    bool split_address(const char* address, AddressParts& parts) override;
    bool session_open() const override { return static_cast<bool>(easy_); }
    bool open_session() override;
    bool connect(const AddressParts& parts) override;
    void set_proxy_options() override;
    bool open_request(const char* object) override;
    bool send_request() override;
    std::optional<std::string> content_length() override;
    bool read(void* buffer, std::size_t size, std::size_t& got) override;
    void close_request() override;
    void close_connection() override;
    long last_status() const override;
    void close_session();
    // Each fetch from now on tells `listener` its wire bytes (null: none).
    void keep_wire(WireListener* listener) { wire_ = listener; }

private:
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    // Runs the transfer until `enough` holds or it ends; false when the
    // multi interface itself fails.
    template <typename Enough>
    bool run_until(Enough enough);
    void copy_out(const char* data, std::size_t bytes);

    OwnedCurl easy_;
    OwnedCurlMulti multi_;
    AddressParts parts_;
    WireListener* wire_ = nullptr;  // not owned
    // The request under way.
    bool attached_ = false;
    bool done_ = false;
    CURLcode result_ = CURLE_OK;
    bool answered_ = false;      // a status line came
    bool body_started_ = false;  // the final answer's body began
    bool paused_ = false;        // the body callback asked libcurl to hold its bytes
    std::optional<std::string> content_length_;
    // The caller's buffer during read(); bytes of a callback beyond its room
    // wait in `spill_` (up to 128 KiB and one callback more) for the next
    // read.
    char* target_ = nullptr;
    std::size_t target_room_ = 0;
    std::size_t target_got_ = 0;
    std::string spill_;
    std::size_t spill_at_ = 0;
};

}  // namespace qz
