// The program's own URI scheme in WebKitGTK. Files of the page are streamed
// from disk by WebKit itself; modules are fetched over libcurl in GIO's thread
// pool and handed over whole once they are in.
#include "preview_scheme_gtk.h"

#include <curl/curl.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <mutex>
#include <utility>

#include "failure_words.h"
#include "owned.h"
#include "preview_fetch_curl.h"
#include "preview_plan.h"
#include "preview_scheme.h"

namespace qz {
namespace {

constexpr char kTokenKey[] = "qzflash-fetch-token";

struct Scheme {
    const WebKitApi* api = nullptr;
    std::string folder;
};

Scheme& scheme()
{
    static Scheme s;
    return s;
}

std::mutex g_date_mutex;  // guards g_archive_date
std::string g_archive_date;

std::string archive_date()
{
    std::lock_guard lock(g_date_mutex);
    return g_archive_date;
}

using OwnedRequest = Owned<WebKitURISchemeRequest*, g_object_unref>;
using OwnedFile = Owned<GFile*, g_object_unref>;
using OwnedStream = Owned<GInputStream*, g_object_unref>;
using OwnedInfo = Owned<GFileInfo*, g_object_unref>;
using OwnedError = Owned<GError*, g_error_free>;
using OwnedResponse = Owned<WebKitURISchemeResponse*, g_object_unref>;
using OwnedBytes = Owned<GBytes*, g_bytes_unref>;
using OwnedTask = Owned<GTask*, g_object_unref>;
using OwnedView = Owned<WebKitWebView*, g_object_unref>;

FetchToken token_of(WebKitWebView* view)
{
    auto* token = view ? static_cast<FetchToken*>(g_object_get_data(G_OBJECT(view), kTokenKey)) : nullptr;
    return token ? *token : std::make_shared<std::atomic<bool>>(false);
}

void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message)
{
    OwnedError error(g_error_new_literal(G_IO_ERROR, code, message));
    scheme().api->webkit_uri_scheme_request_finish_error(request, error.get());
}

// Answers with `stream` of `length` bytes (-1: unknown); the response takes
// its own reference to the stream.
void answer(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, unsigned status, const char* reason,
            const std::string& content_type, const std::string& note = {})
{
    const WebKitApi& api = *scheme().api;
    OwnedResponse response(api.webkit_uri_scheme_response_new(stream, length));
    api.webkit_uri_scheme_response_set_status(response.get(), status, reason);
    api.webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    // The type as a header too: WebAssembly compiles while it streams only
    // when the answer says application/wasm there. Nothing is kept: the same
    // module again is fetched again.
    SoupMessageHeaders* headers = api.soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    api.soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    api.soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (!note.empty()) {
        Owned<char*, g_free> escaped(g_uri_escape_string(note.c_str(), nullptr, FALSE));
        api.soup_message_headers_append(headers, kNoteHeader, escaped.get());
    }
    api.webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    api.webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_file(WebKitURISchemeRequest* request, const std::string& path)
{
    // Without the page's folder, a relative name must not become one from
    // the root of the file system.
    if (scheme().folder.empty())
        return fail(request, G_IO_ERROR_NOT_FOUND, "no page folder");
    OwnedFile file(g_file_new_for_path((scheme().folder + "/" + path).c_str()));
    // Opening is quick; WebKit reads the stream asynchronously, so not even a
    // large file holds the GUI thread.
    OwnedStream stream(G_INPUT_STREAM(g_file_read(file.get(), nullptr, nullptr)));
    if (!stream)
        return fail(request, G_IO_ERROR_NOT_FOUND, "no such file");
    OwnedInfo info(g_file_input_stream_query_info(G_FILE_INPUT_STREAM(stream.get()), G_FILE_ATTRIBUTE_STANDARD_SIZE,
                                                  nullptr, nullptr));
    gint64 size = info ? g_file_info_get_size(info.get()) : -1;
    answer(request, stream.get(), size, 200, "OK", content_type_of(path));
}

// A fetch under way: what it is for, and what came of it.
struct Fetch {
    Fetch() { g_weak_ref_init(&view, nullptr); }
    ~Fetch() { g_weak_ref_clear(&view); }
    Fetch(const Fetch&) = delete;
    Fetch& operator=(const Fetch&) = delete;

    OwnedRequest request;
    GWeakRef view{};  // the page's, which may go while the fetch runs
    SchemeRoute route;
    FetchToken token;
    FetchOutcome outcome;
    std::string note;             // the line beside an archived copy
    std::string archive_failure;  // why the archive gave none, when asked
};

// A wait the archive asks of a module's fetch, on its way to the page.
struct Told {
    OwnedView view;
    FetchToken token;
    std::string line;  // as the page shows it; empty once the archive is asked again
};

gboolean tell_page(gpointer data)
{
    std::unique_ptr<Told> told(static_cast<Told*>(data));
    // A preview begun since has its own fetches; this one's page is gone.
    if (told->token->load())
        return G_SOURCE_REMOVE;
    const std::string call = "qzflash.waiting(" + js_string(told->line) + ")";
    scheme().api->webkit_web_view_evaluate_javascript(told->view.get(), call.c_str(), static_cast<gssize>(call.size()),
                                                      nullptr, nullptr, nullptr, nullptr, nullptr);
    return G_SOURCE_REMOVE;
}

void fetch_in_thread(GTask* task, gpointer, gpointer data, GCancellable*)
{
    auto& fetch = *static_cast<Fetch*>(data);
    fetch.outcome = fetch_for_preview(fetch.route.target, *fetch.token);
    // A module whose host is gone plays from the archive; what a movie loads
    // itself is asked of its own host only.
    if (fetch.route.kind == SchemeRoute::Kind::module && left_to_archive(fetch.outcome) && !fetch.token->load()) {
        // A minute's wait for a busy archive is told, not shown as loading.
        auto tell = [&fetch](const std::string& line) {
            OwnedView view(static_cast<WebKitWebView*>(g_weak_ref_get(&fetch.view)));
            if (!view)
                return;
            // Released on the GUI thread, which alone may drop a view's last reference.
            auto* told = new Told{std::move(view), fetch.token, archive::chinese_wait(line)};
            g_idle_add_full(G_PRIORITY_DEFAULT, tell_page, told, nullptr);
        };
        ArchivedPreview archived =
            fetch_archived_for_preview(fetch.route.target, archive_date(), *fetch.token, std::move(tell));
        if (archived.failure.empty()) {
            fetch.outcome.failure = FetchOutcome::Failure::none;
            fetch.outcome.status = 200;
            fetch.outcome.body = std::move(archived.body);
            fetch.note = archived_copy_line(archived.timestamp);
        } else {
            fetch.archive_failure = std::move(archived.failure);
        }
    }
    // Here, off the GUI thread: a compressed movie is inflated for it.
    give_page_faces(fetch.outcome);
    g_task_return_boolean(task, TRUE);
}

// The body as a stream that owns it, without a copy.
GInputStream* stream_of(std::string body)
{
    auto* held = new std::string(std::move(body));
    OwnedBytes bytes(g_bytes_new_with_free_func(
        held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, held));
    return g_memory_input_stream_new_from_bytes(bytes.get());
}

void send(WebKitURISchemeRequest* request, std::string body, unsigned status, const char* reason,
          const std::string& content_type, const std::string& note = {})
{
    auto length = static_cast<gint64>(body.size());
    OwnedStream stream(stream_of(std::move(body)));
    answer(request, stream.get(), length, status, reason, content_type, note);
}

void fetched(GObject*, GAsyncResult* result, gpointer)
{
    auto& fetch = *static_cast<Fetch*>(g_task_get_task_data(G_TASK(result)));
    WebKitURISchemeRequest* request = fetch.request.get();
    FetchOutcome& outcome = fetch.outcome;
    if (outcome.failure == FetchOutcome::Failure::cancelled || fetch.token->load())
        return fail(request, G_IO_ERROR_CANCELLED, "cancelled");
    if (fetch.route.kind == SchemeRoute::Kind::module) {
        std::string problem = module_problem(outcome);
        if (!problem.empty() && !fetch.archive_failure.empty())
            problem = archive_failed_line(problem, fetch.archive_failure);
        // The page shows the line the answer carries when it is not a movie.
        if (!problem.empty())
            return send(request, std::move(problem), 502, "Bad Gateway", "text/plain; charset=utf-8");
        return send(request, std::move(outcome.body), 200, "OK", "application/x-shockwave-flash", fetch.note);
    }
    // What a movie loads itself comes to it as the server gave it.
    if (outcome.failure != FetchOutcome::Failure::none)
        return fail(request, G_IO_ERROR_FAILED, outcome.error.empty() ? "cannot fetch" : outcome.error.c_str());
    std::string type = outcome.content_type.empty() ? "application/octet-stream" : outcome.content_type;
    // An answer without a status line (HTTP/0.9) is a body all the same.
    auto status = static_cast<unsigned>(outcome.status > 0 ? outcome.status : 200);
    send(request, std::move(outcome.body), status, nullptr, type);
}

void start_fetch(WebKitURISchemeRequest* request, SchemeRoute route)
{
    auto* fetch = new Fetch;
    fetch->request.reset(static_cast<WebKitURISchemeRequest*>(g_object_ref(request)));
    fetch->route = std::move(route);
    WebKitWebView* view = scheme().api->webkit_uri_scheme_request_get_web_view(request);
    g_weak_ref_set(&fetch->view, view);
    fetch->token = token_of(view);
    OwnedTask task(g_task_new(nullptr, nullptr, fetched, nullptr));
    g_task_set_task_data(task.get(), fetch, [](gpointer p) { delete static_cast<Fetch*>(p); });
    g_task_run_in_thread(task.get(), fetch_in_thread);
}

void on_request(WebKitURISchemeRequest* request, gpointer)
{
    SchemeRoute route = route_of(scheme().api->webkit_uri_scheme_request_get_uri(request));
    switch (route.kind) {
    case SchemeRoute::Kind::refused: return fail(request, G_IO_ERROR_NOT_FOUND, "no such address");
    case SchemeRoute::Kind::file: return serve_file(request, route.target);
    case SchemeRoute::Kind::module:
    case SchemeRoute::Kind::net: return start_fetch(request, std::move(route));
    }
}

std::string own_folder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

}  // namespace

std::string preview_folder()
{
    std::string own = own_folder();
    for (const char* candidate : {"/preview", "/../share/qzflash/preview"}) {
        std::string folder = own + candidate;
        if (!own.empty() && g_file_test((folder + "/index.html").c_str(), G_FILE_TEST_IS_REGULAR))
            return folder;
    }
    return {};
}

void register_preview_scheme(const WebKitApi& api, const std::string& folder)
{
    Scheme& s = scheme();
    if (s.api)
        return;
    s.api = &api;
    s.folder = folder;
    // Once on this thread, before any fetch starts libcurl on another.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    WebKitWebContext* context = api.webkit_web_context_get_default();
    // The page speaks the program's language whatever the process's locale:
    // under C.UTF-8 WebKit would give it one that Ruffle cannot start with.
    static const char* const languages[] = {"zh-CN", nullptr};
    api.webkit_web_context_set_preferred_languages(context, languages);
    api.webkit_web_context_register_uri_scheme(context, kPreviewScheme, on_request, nullptr, nullptr);
    WebKitSecurityManager* security = api.webkit_web_context_get_security_manager(context);
    api.webkit_security_manager_register_uri_scheme_as_secure(security, kPreviewScheme);
    api.webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPreviewScheme);
}

void set_preview_archive_date(const std::string& timestamp)
{
    std::lock_guard lock(g_date_mutex);
    g_archive_date = timestamp;
}

void cancel_view_fetches(WebKitWebView* view)
{
    auto* old = static_cast<FetchToken*>(g_object_get_data(G_OBJECT(view), kTokenKey));
    if (old)
        (*old)->store(true);
    g_object_set_data_full(G_OBJECT(view), kTokenKey, new FetchToken(std::make_shared<std::atomic<bool>>(false)),
                           [](gpointer p) { delete static_cast<FetchToken*>(p); });
}

}  // namespace qz
