/*
 * Shows the save dialog and message boxes with GTK. Each call builds a widget, runs it modally in
 * a nested main loop and destroys it on return, so no dialog outlives its call. Captions, messages
 * and filter descriptions are converted from FCodePage to UTF-8 for GTK, while the chosen path is
 * returned in the encoding GTK gives it.
 */
#include "platform/gtk/Dialogs_gtk.h"

#include "base/ScopeExit.h"
#include "platform/gtk/GtkOwners_gtk.h"
#include "platform/gtk/Text_gtk.h"

#include <vector>

namespace malvesta::gtk {

namespace {

// Keeps empty parts: "a||b" gives "a", "" and "b", and an empty text gives one empty part. So the
// result is never empty.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

std::optional<std::string> TDialogsGtk::ExecuteSave(const TSaveDialogRequest& request) {
    GtkWidget* widget =
        gtk_file_chooser_dialog_new("Save As", FOwner, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    // GTK itself holds a reference to a top-level window, so it must be destroyed explicitly; the
    // guard covers the cancelled and no-name returns too.
    const TScopeExit destroy([widget] { gtk_widget_destroy(widget); });
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(widget), request.sizeable);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.overwritePrompt);
    gtk_file_chooser_set_local_only(chooser, TRUE);

    // "Description|pattern|Description|pattern...", patterns separated by ';'.
    const std::vector<std::string> filter = Split(request.filter, '|');
    // The bound drops a last description that has no pattern. An empty filter splits into one
    // part, so no filter is added.
    for (std::size_t i = 0; i + 1 < filter.size(); i += 2) {
        GtkFileFilter* entry = gtk_file_filter_new();
        gtk_file_filter_set_name(entry, ToUtf8(filter[i], FCodePage).c_str());
        for (const auto& pattern : Split(filter[i + 1], ';'))
            gtk_file_filter_add_pattern(entry, pattern.c_str());
        gtk_file_chooser_add_filter(chooser, entry); // takes the floating reference
        if (i == 0)
            gtk_file_chooser_set_filter(chooser, entry);
    }
    if (!request.initialDir.empty())
        gtk_file_chooser_set_current_folder(chooser, request.initialDir.c_str());
    // GTK takes this name as UTF-8, unlike the folder above, which it takes in the file system's
    // encoding.
    gtk_file_chooser_set_current_name(chooser, FileNameToUtf8(request.fileName).c_str());

    if (gtk_dialog_run(GTK_DIALOG(widget)) != GTK_RESPONSE_ACCEPT)
        return std::nullopt;
    // GTK hands over a newly allocated string, or null when the choice has no local path.
    TUniqueChars name(gtk_file_chooser_get_filename(chooser));
    if (!name)
        return std::nullopt;
    // The search for a dot starts after the last slash, so dots in folder names do not count:
    // "/a.b/result" with "qresult" becomes "/a.b/result.qresult". Without a slash, npos + 1 wraps
    // to 0 and the whole name is searched.
    std::string chosen = name.get();
    // The extension rule takes over where a default extension would have been added.
    if (!request.defaultExt.empty() && chosen.find('.', chosen.rfind('/') + 1) == std::string::npos)
        chosen += "." + request.defaultExt;
    return chosen;
}

// The text goes in through "%s", so percent signs in a message are shown as they are.
void TDialogsGtk::ShowMessage(const std::string& text, const std::string& caption,
                              TMessageIcon /*icon*/) {
    // GTK has one symbol for errors; both the error and the stop icon use it.
    GtkWidget* widget = gtk_message_dialog_new(
        FOwner, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", ToUtf8(text, FCodePage).c_str());
    const TScopeExit destroy([widget] { gtk_widget_destroy(widget); });
    gtk_window_set_title(GTK_WINDOW(widget), ToUtf8(caption, FCodePage).c_str());
    gtk_dialog_run(GTK_DIALOG(widget));
}

} // namespace malvesta::gtk
