// One GET of the archive over WinINet, redirects left to the client.
#include "archive_http_wininet.h"

#include <cstdio>
#include <vector>

namespace qz::archive {
namespace {

std::string header(HINTERNET request, const char* name)
{
    std::vector<char> buffer(1024);
    std::snprintf(buffer.data(), buffer.size(), "%s", name);
    DWORD size = static_cast<DWORD>(buffer.size());
    if (!HttpQueryInfoA(request, HTTP_QUERY_CUSTOM, buffer.data(), &size, nullptr))
        return {};
    return std::string(buffer.data(), size);
}

// WinINet's own words for the common failures; its message table has no
// text for most of its codes.
std::string failure_text(DWORD code)
{
    switch (code) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return "the archive could not be reached: no such host";
    case ERROR_INTERNET_CANNOT_CONNECT: return "the archive could not be reached: the connection was refused";
    case ERROR_INTERNET_TIMEOUT: return "the archive could not be reached: the request timed out";
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_INTERNET_CONNECTION_ABORTED: return "the archive could not be reached: the connection was reset";
    case ERROR_INTERNET_INVALID_CA: return "the archive's certificate is not trusted (an unknown CA)";
    case ERROR_INTERNET_SEC_CERT_CN_INVALID: return "the archive's certificate is not trusted (it names another host)";
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID: return "the archive's certificate is not trusted (out of date)";
    // Wine gives these for a certificate of an unknown CA.
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
        return "the archive's certificate is not trusted (WinINet error " + std::to_string(code) + ")";
    default: return "the archive could not be reached: WinINet error " + std::to_string(code);
    }
}

}  // namespace

WinInetArchiveHttp::WinInetArchiveHttp(const ArchiveStop* stop, long stall_seconds)
    : session_(InternetOpenA(user_agent().c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)), stop_(stop),
      stall_seconds_(stall_seconds)
{
    if (session_) {
        // A stalled archive ends the request rather than the run.
        DWORD connect = 15000, receive = static_cast<DWORD>(stall_seconds) * 1000;
        InternetSetOptionA(session_.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
        InternetSetOptionA(session_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
    }
}

HttpAnswer WinInetArchiveHttp::get(const std::string& url, std::uint64_t limit)
{
    HttpAnswer answer;
    if (!session_) {
        answer.failure = "WinINet could not be started";
        return answer;
    }
    // Wine's WinINet keeps an idle connection for a minute on a thread of its
    // own, and a process that exits meanwhile now and then dies of SIGSEGV;
    // at a request a second, a kept connection saves little.
    static const char kClose[] = "Connection: close\r\n";
    InternetHandle request(InternetOpenUrlA(session_.get(), url.c_str(), kClose, sizeof kClose - 1,
                                            INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                                INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES |
                                                INTERNET_FLAG_NO_UI,
                                            0));
    if (!request) {
        answer.failure = failure_text(GetLastError());
        return answer;
    }
    DWORD status = 0, size = sizeof status;
    HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    answer.status = static_cast<long>(status);
    answer.location = header(request.get(), "Location");
    answer.retry_after = header(request.get(), "Retry-After");
    answer.memento_datetime = header(request.get(), "Memento-Datetime");
    std::vector<char> chunk(65536);
    for (;;) {
        DWORD got = 0;
        if (stop_ && stop_->load()) {
            answer.failure = kStopped;
            answer.body.clear();
            return answer;
        }
        if (!InternetReadFile(request.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got)) {
            const DWORD code = GetLastError();
            answer.failure = code == ERROR_INTERNET_TIMEOUT
                                 ? "the archive stalled: no byte came for " + std::to_string(stall_seconds_) + " s"
                                 : "the archive's answer broke off (" + failure_text(code) + ")";
            answer.body.clear();
            return answer;
        }
        if (got == 0)
            break;
        if (answer.body.size() + got > limit) {
            answer.too_big = true;
            break;
        }
        answer.body.append(chunk.data(), got);
    }
    return answer;
}

}  // namespace qz::archive
