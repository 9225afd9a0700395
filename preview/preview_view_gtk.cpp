// The preview view: a WebKitGTK web view whose own page plays the modules
// through Ruffle, served through the program's own URI scheme.
#include "preview_view_gtk.h"

#include <cstring>
#include <utility>

#include "preview_scheme.h"
#include "preview_scheme_gtk.h"

namespace qz {
namespace {

constexpr char kMessageHandler[] = "qzflash";
constexpr char kPageMissing[] = "无法预览：找不到预览页面";
constexpr char kViewCrashed[] = "预览意外中止，下次预览时重新开始";

using OwnedPolicies = Owned<WebKitWebsitePolicies*, g_object_unref>;
using OwnedText = Owned<char*, g_free>;

void set_description(GtkWidget* view, const char* text)
{
    gtk_accessible_update_property(GTK_ACCESSIBLE(view), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text, -1);
}

}  // namespace

WebPreview::~WebPreview()
{
    if (!view_)
        return;
    auto* web_view = reinterpret_cast<WebKitWebView*>(view_.get());
    cancel_view_fetches(web_view);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    if (content_)
        g_signal_handlers_disconnect_by_data(content_, this);
}

bool WebPreview::create()
{
    api_ = webkit_api();
    if (!api_)
        return false;
    register_preview_scheme(*api_, preview_folder());
    // Nothing of a preview is kept on disk. One session serves every view of
    // the process, to its end: a view going while its loads end would
    // otherwise leave them a session that is gone.
    static WebKitNetworkSession* session = api_->webkit_network_session_new_ephemeral();
    // Sound may start without a click, since the view takes none.
    OwnedPolicies policies(api_->webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    GtkWidget* view = GTK_WIDGET(g_object_new(api_->webkit_web_view_get_type(), "network-session", session,
                                              "website-policies", policies.get(), nullptr));
    if (!view)
        return false;
    view_.reset(GTK_WIDGET(g_object_ref_sink(view)));

    g_object_set(api_->webkit_web_view_get_settings(reinterpret_cast<WebKitWebView*>(view)),
                 "media-playback-requires-user-gesture", FALSE, "enable-developer-extras", FALSE,
                 "javascript-can-open-windows-automatically", FALSE, "allow-file-access-from-file-urls", FALSE,
                 "allow-universal-access-from-file-urls", FALSE, "enable-html5-local-storage", FALSE,
                 "enable-html5-database", FALSE, nullptr);

    g_object_get(view, "user-content-manager", &content_, nullptr);
    g_object_unref(content_);  // the view keeps it
    api_->webkit_user_content_manager_register_script_message_handler(content_, kMessageHandler, nullptr);
    g_signal_connect(content_, "script-message-received::qzflash", G_CALLBACK(on_message), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    cancel_view_fetches(reinterpret_cast<WebKitWebView*>(view));

    // It shows what it loads but takes no input and never the focus.
    gtk_widget_set_sensitive(view, FALSE);
    gtk_widget_set_focusable(view, FALSE);
    gtk_widget_set_can_focus(view, FALSE);
    gtk_widget_set_can_target(view, FALSE);
    return true;
}

void WebPreview::warm_up()
{
    if (page_asked_ || !view_)
        return;
    page_asked_ = true;
    api_->webkit_web_view_load_uri(reinterpret_cast<WebKitWebView*>(view_.get()), kPreviewPage);
}

void WebPreview::set_address(const char* address)
{
    address_ = Text(address ? address : "");
    // Fetches for the address before are of no more use.
    cancel_view_fetches(reinterpret_cast<WebKitWebView*>(view_.get()));
    run(page_call(plan_preview(address_.view())));
}

Text WebPreview::address() { return address_.absent() ? Text() : Text(address_.view()); }

void WebPreview::run(const std::string& call)
{
    if (!page_ready_) {
        pending_ = call;
        warm_up();
        return;
    }
    api_->webkit_web_view_evaluate_javascript(reinterpret_cast<WebKitWebView*>(view_.get()), call.c_str(),
                                              static_cast<gssize>(call.size()), nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
}

void WebPreview::take_report(const PageReport& report)
{
    switch (report.kind) {
    case PageReport::Kind::unknown: return;
    case PageReport::Kind::ready: break;
    case PageReport::Kind::blank: set_description(view_.get(), ""); break;
    case PageReport::Kind::loading:
        note_.clear();
        set_description(view_.get(), "正在载入");
        break;
    case PageReport::Kind::note: note_ = report.text; break;
    case PageReport::Kind::waiting:
        set_description(view_.get(), report.text.empty() ? "正在载入" : ("正在载入：" + report.text).c_str());
        break;
    case PageReport::Kind::playing:
        // An archived copy says so beside the movie, and to readers.
        set_description(view_.get(), note_.empty() ? "正在播放" : ("正在播放：" + note_).c_str());
        break;
    case PageReport::Kind::message: set_description(view_.get(), report.text.c_str()); break;
    }
    if (listener_)
        listener_(report);
}

void WebPreview::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    auto& preview = *static_cast<WebPreview*>(self);
    if (event != WEBKIT_LOAD_FINISHED || preview.page_ready_ || !preview.page_asked_)
        return;
    preview.page_ready_ = true;
    // With a preview waiting, Ruffle loads for it; else it loads now for the
    // first one to come (both at once would cost the waiting one time).
    preview.run(preview.pending_.empty() ? "qzflash.warmUp()" : std::exchange(preview.pending_, std::string()));
}

gboolean WebPreview::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self)
{
    // Only the page itself is ever loaded: its files are missing.
    auto& preview = *static_cast<WebPreview*>(self);
    preview.page_asked_ = false;
    preview.pending_.clear();
    preview.take_report({PageReport::Kind::message, kPageMissing});
    return TRUE;
}

gboolean WebPreview::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    // The page never leaves itself nor opens windows, whatever a movie asks.
    const WebKitApi& api = *static_cast<WebPreview*>(self)->api_;
    auto* navigation = reinterpret_cast<WebKitNavigationPolicyDecision*>(decision);
    WebKitNavigationAction* action = api.webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = action ? api.webkit_uri_request_get_uri(api.webkit_navigation_action_get_request(action)) : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && std::strcmp(uri, kPreviewPage) == 0)
        api.webkit_policy_decision_use(decision);
    else
        api.webkit_policy_decision_ignore(decision);
    return TRUE;
}

void WebPreview::on_message(WebKitUserContentManager*, JSCValue* value, gpointer self)
{
    auto& preview = *static_cast<WebPreview*>(self);
    OwnedText text(preview.api_->jsc_value_to_string(value));
    if (!text)
        return;
    // The page's words reach the accessibility tree, which takes UTF-8 only.
    OwnedText valid(g_utf8_make_valid(text.get(), -1));
    preview.take_report(parse_page_report(valid.get()));
}

void WebPreview::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self)
{
    // The next preview loads the page again.
    auto& preview = *static_cast<WebPreview*>(self);
    preview.page_asked_ = preview.page_ready_ = false;
    preview.pending_.clear();
    preview.take_report({PageReport::Kind::message, kViewCrashed});
}

}  // namespace qz
