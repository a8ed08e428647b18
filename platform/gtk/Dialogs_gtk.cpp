#include "platform/gtk/Dialogs_gtk.h"

#include "base/ScopeExit.h"
#include "platform/gtk/GtkOwners_gtk.h"
#include "platform/gtk/Text_gtk.h"

#include <string>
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

// A text of GTK's own in the desktop's language, as GTK's own dialogs show it ("_Save" is
// "_Enregistrer" on a French desktop), so our dialogs' parts match the parts GTK draws.
const char* GtkText(const char* text) {
    return g_dgettext("gtk30", text);
}

// A label's text without its mnemonic mark, for a window title: "Save _As" is "Save As", and
// "名前を付けて保存(_A)" (where the language writes the key apart) is "名前を付けて保存".
std::string WithoutMnemonic(std::string label) {
    const std::size_t apart = label.find("(_");
    if (apart != std::string::npos && apart + 3 < label.size() && label[apart + 3] == ')')
        label.erase(apart, 4);
    std::erase(label, '_');
    return label;
}

} // namespace

std::optional<std::string> TDialogsGtk::ExecuteSave(const TSaveDialogRequest& request) {
    // The default title, "Save As" in the desktop's language.
    const std::string title = WithoutMnemonic(g_dpgettext2("gtk30", "Stock label", "Save _As"));
    GtkWidget* widget = gtk_file_chooser_dialog_new(
        title.c_str(), FOwner, GTK_FILE_CHOOSER_ACTION_SAVE, GtkText("_Cancel"),
        GTK_RESPONSE_CANCEL, GtkText("_Save"), GTK_RESPONSE_ACCEPT, nullptr);
    const TScopeExit destroy([widget] { gtk_widget_destroy(widget); });
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(widget), request.sizeable);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.overwritePrompt);
    gtk_file_chooser_set_local_only(chooser, TRUE);

    // "Description|pattern|Description|pattern...", patterns separated by ';'.
    const std::vector<std::string> filter = Split(request.filter, '|');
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
    gtk_file_chooser_set_current_name(chooser, FileNameToUtf8(request.fileName).c_str());

    if (gtk_dialog_run(GTK_DIALOG(widget)) != GTK_RESPONSE_ACCEPT)
        return std::nullopt;
    TUniqueChars name(gtk_file_chooser_get_filename(chooser));
    if (!name)
        return std::nullopt;
    std::string chosen = name.get();
    // The extension rule takes over where a default extension would have been added.
    if (!request.defaultExt.empty() && chosen.find('.', chosen.rfind('/') + 1) == std::string::npos)
        chosen += "." + request.defaultExt;
    return chosen;
}

void TDialogsGtk::ShowMessage(const std::string& text, const std::string& caption,
                              TMessageIcon /*icon*/) {
    // GTK 3's message dialogs draw no symbol, so the box is laid out here: the error symbol
    // (both the error and the stop icon use it) beside the text, and GTK's own OK button.
    GtkWidget* widget = gtk_dialog_new_with_buttons(
        ToUtf8(caption, FCodePage).c_str(), FOwner,
        GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GtkText("_OK"),
        GTK_RESPONSE_OK, nullptr);
    const TScopeExit destroy([widget] { gtk_widget_destroy(widget); });
    gtk_window_set_resizable(GTK_WINDOW(widget), FALSE);
    gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    // A colour theme's symbol where there is one, the symbolic one (all Adwaita has) otherwise.
    const char* names[] = {"dialog-error", "dialog-error-symbolic"};
    const TUniqueObject<GIcon> icon(g_themed_icon_new_from_names(const_cast<char**>(names), 2));
    GtkWidget* image = gtk_image_new_from_gicon(icon.get(), GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    GtkWidget* label = gtk_label_new(ToUtf8(text, FCodePage).c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    // Its text can be selected and copied, as a Windows message box's can (Ctrl+C there): a
    // failure's message is worth passing on.
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(widget))), row);
    gtk_widget_show_all(row);
    gtk_dialog_run(GTK_DIALOG(widget));
}

} // namespace malvesta::gtk
