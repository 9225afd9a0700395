// The window's save progress: its line, a slim bar and a cancel button.
#include "save_progress_gtk.h"

#include <algorithm>
#include <utility>

namespace qz {
namespace {

// Of the place's width: the line, the bar, and what the cancel button needs.
constexpr int kLineWidth = 200;
constexpr int kBarWidth = 60;

}  // namespace

GtkWidget* SaveProgressView::build(std::function<void()> cancel)
{
    on_cancel_ = std::move(cancel);
    box_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_add_css_class(box_, "qz-save-progress");
    line_ = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(line_), 0);
    gtk_label_set_ellipsize(GTK_LABEL(line_), PANGO_ELLIPSIZE_END);
    // The fixed container gives a child its natural width: a long line must
    // not ask for more than the place has, so it asks for its share only.
    gtk_label_set_max_width_chars(GTK_LABEL(line_), 1);
    gtk_widget_set_size_request(line_, kLineWidth, -1);
    gtk_widget_set_hexpand(line_, TRUE);
    bar_ = gtk_progress_bar_new();
    gtk_widget_set_size_request(bar_, kBarWidth, -1);
    gtk_widget_set_valign(bar_, GTK_ALIGN_CENTER);
    gtk_accessible_update_property(GTK_ACCESSIBLE(bar_), GTK_ACCESSIBLE_PROPERTY_LABEL, kSaveProgressName, -1);
    cancel_ = gtk_button_new_with_label(kCancelSaveText);
    g_signal_connect(cancel_, "clicked", G_CALLBACK(on_cancel), this);
    gtk_box_append(GTK_BOX(box_), line_);
    gtk_box_append(GTK_BOX(box_), bar_);
    gtk_box_append(GTK_BOX(box_), cancel_);
    gtk_widget_set_size_request(box_, kSaveProgressWidth, kSaveProgressHeight);
    gtk_widget_set_visible(box_, FALSE);
    return box_;
}

void SaveProgressView::say(const std::string& line)
{
    gtk_label_set_text(GTK_LABEL(line_), line.c_str());
    // Readers (and the tests) hear the line from the bar itself.
    gtk_accessible_update_property(GTK_ACCESSIBLE(bar_), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, line.c_str(), -1);
    gtk_widget_set_tooltip_text(line_, line.c_str());
}

void SaveProgressView::running(const std::string& line, double fraction)
{
    if (!box_)
        return;
    say(line);
    if (fraction < 0) {
        // The source holds the bar, which may outlast the window by a moment.
        if (!pulse_)
            pulse_ = g_timeout_add_full(
                G_PRIORITY_DEFAULT, 120,
                [](gpointer bar) -> gboolean {
                    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));
                    return G_SOURCE_CONTINUE;
                },
                g_object_ref(bar_), g_object_unref);
    } else {
        stop_pulse();
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), std::clamp(fraction, 0.0, 1.0));
    }
    gtk_widget_set_visible(cancel_, TRUE);
    gtk_widget_set_sensitive(cancel_, TRUE);
    gtk_widget_set_visible(box_, TRUE);
    running_ = true;
    if (on_shown_)
        on_shown_();
}

void SaveProgressView::finished(const std::string& line)
{
    if (!box_)
        return;
    stop_pulse();
    say(line);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), 1.0);
    gtk_widget_set_visible(cancel_, FALSE);
    gtk_widget_set_visible(box_, TRUE);
    running_ = false;
    if (on_shown_)
        on_shown_();
}

void SaveProgressView::give_way()
{
    if (box_ && !running_)
        gtk_widget_set_visible(box_, FALSE);
}

void SaveProgressView::stop_pulse()
{
    if (pulse_)
        g_source_remove(pulse_);
    pulse_ = 0;
}

void SaveProgressView::on_cancel(GtkButton*, gpointer self)
{
    auto* view = static_cast<SaveProgressView*>(self);
    // Once is enough: the run ends at its own pace, its line says when.
    gtk_widget_set_sensitive(view->cancel_, FALSE);
    if (view->on_cancel_)
        view->on_cancel_();
}

}  // namespace qz
