// GTK's file chooser for the saves: a file to write, or a folder to fill.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "owned.h"

namespace qz {

// One chooser at a time, modal over its window; an accepted choice comes
// back through a callback on the GUI thread (an empty path for a place with
// no local path), a dismissed one not at all.
class FileChooser {
public:
    using Chosen = std::function<void(const std::string& path)>;

    FileChooser() = default;
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;
    ~FileChooser() { close(); }

    // Asks for a file to save to, offering `name` in `folder` (empty: the
    // chooser's own choice). GTK asks before an existing file is replaced.
    void save_file(GtkWindow* parent, const char* title, const std::string& folder, const std::string& name,
                   Chosen chosen);
    // Asks for a folder, starting in `folder`.
    void select_folder(GtkWindow* parent, const char* title, const std::string& folder, Chosen chosen);
    // Takes an open chooser down without an answer.
    void close();
    bool open() const { return static_cast<bool>(dialog_); }

private:
    GtkFileChooser* show(GtkWindow* parent, const char* title, GtkFileChooserAction action, const std::string& folder,
                         Chosen chosen);
    static void on_response(GtkNativeDialog* dialog, int response, gpointer self);

    Owned<GtkFileChooserNative*, g_object_unref> dialog_;
    Chosen chosen_;
};

}  // namespace qz
