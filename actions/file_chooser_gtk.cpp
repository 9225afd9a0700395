// GTK's file chooser for the saves: a file to write, or a folder to fill.
#include "file_chooser_gtk.h"

#include <utility>

namespace qz {
namespace {

void free_string(char* text) { g_free(text); }

}  // namespace

GtkFileChooser* FileChooser::show(GtkWindow* parent, const char* title, GtkFileChooserAction action,
                                  const std::string& folder, Chosen chosen)
{
    close();
    // GTK 4.8 has no GtkFileDialog yet; the native chooser is the portal's
    // where there is one, and GTK's own dialog elsewhere.
    dialog_.reset(gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr));
    chosen_ = std::move(chosen);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_.get()), TRUE);
    auto* chooser = GTK_FILE_CHOOSER(dialog_.get());
    if (!folder.empty()) {
        Owned<GFile*, g_object_unref> start(g_file_new_for_path(folder.c_str()));
        // A folder gone since is no reason not to ask: the chooser starts elsewhere.
        gtk_file_chooser_set_current_folder(chooser, start.get(), nullptr);
    }
    g_signal_connect(dialog_.get(), "response", G_CALLBACK(on_response), this);
    return chooser;
}

void FileChooser::save_file(GtkWindow* parent, const char* title, const std::string& folder, const std::string& name,
                            Chosen chosen)
{
    GtkFileChooser* chooser = show(parent, title, GTK_FILE_CHOOSER_ACTION_SAVE, folder, std::move(chosen));
    gtk_file_chooser_set_current_name(chooser, name.c_str());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_.get()));
}

void FileChooser::select_folder(GtkWindow* parent, const char* title, const std::string& folder, Chosen chosen)
{
    show(parent, title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, folder, std::move(chosen));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_.get()));
}

void FileChooser::close()
{
    if (!dialog_)
        return;
    g_signal_handlers_disconnect_by_data(dialog_.get(), this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_.get()));
    dialog_.reset();
    chosen_ = nullptr;
}

void FileChooser::on_response(GtkNativeDialog* dialog, int response, gpointer self)
{
    auto* chooser = static_cast<FileChooser*>(self);
    const bool accepted = response == GTK_RESPONSE_ACCEPT;
    std::string path;
    if (accepted) {
        Owned<GFile*, g_object_unref> file(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)));
        Owned<char*, free_string> local(file ? g_file_get_path(file.get()) : nullptr);
        if (local)
            path = local.get();
    }
    Chosen chosen = std::move(chooser->chosen_);
    chooser->close();
    if (accepted && chosen)
        chosen(path);
}

}  // namespace qz
