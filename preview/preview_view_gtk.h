// The preview view: a WebKitGTK web view whose own page plays the modules
// through Ruffle.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "controls.h"
#include "owned.h"
#include "preview_plan.h"
#include "webkit_api_gtk.h"

namespace qz {

// Owns the view. WebKitGTK is opened when the view is made, so that a system
// without it still starts and makes the fatal report.
class WebPreview final : public PreviewView {
public:
    WebPreview() = default;
    WebPreview(const WebPreview&) = delete;
    WebPreview& operator=(const WebPreview&) = delete;
    ~WebPreview() override;

    // Opens WebKitGTK and makes the view, insensitive and never focused,
    // blank until the first address; false when either fails.
    bool create();
    // Our reference to the view; the window's container holds another.
    GtkWidget* widget() const { return view_.get(); }

    // Loads the page, which then loads Ruffle (a second or two in a new web
    // process), so that the first preview need not wait for it. The view
    // shows nothing meanwhile.
    void warm_up();

    // The address is bytes of the service's code page (GBK). An http or https
    // address is fetched and played, afresh each time; the empty address
    // leaves the view blank, and anything else is a line that says so. What
    // the view shows before stops first, sound and all.
    void set_address(const char* address) override;
    Text address() override;

    // Called with each report of the page once the view has taken it in
    // (its accessible description says what the view shows); for tests and
    // the benchmark.
    void on_report(std::function<void(const PageReport&)> listener) { listener_ = std::move(listener); }

private:
    using OwnedWidget = Owned<GtkWidget*, g_object_unref>;

    void run(const std::string& call);
    void take_report(const PageReport& report);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static void on_message(WebKitUserContentManager*, JSCValue* value, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);

    const WebKitApi* api_ = nullptr;  // WebKitGTK's, to the end of the process
    OwnedWidget view_;
    WebKitUserContentManager* content_ = nullptr;  // the view's
    bool page_asked_ = false;                      // the page is loading or loaded
    bool page_ready_ = false;                      // its script takes calls
    std::string pending_;                          // the last call made before that
    std::string note_;                             // the line beside the movie on its way; empty for none
    Text address_;
    std::function<void(const PageReport&)> listener_;
};

}  // namespace qz
