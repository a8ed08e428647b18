#include "platform/gtk/Shell_gtk.h"

#include "platform/gtk/GtkOwners_gtk.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace malvesta::gtk {

namespace {

// Starts a program with these arguments (no shell, no command line to parse); the child lives
// on after the player ends.
void Spawn(const std::vector<std::string>& argv) {
    std::vector<const gchar*> args;
    for (const auto& a : argv)
        args.push_back(a.c_str());
    args.push_back(nullptr);
    TUniqueError error;
    TUniqueObject<GSubprocess> child(
        g_subprocess_newv(args.data(), G_SUBPROCESS_FLAGS_NONE, error.put()));
    (void)child;
}

bool HasScheme(const std::string& target) {
    TUniqueChars scheme(g_uri_parse_scheme(target.c_str()));
    // A one-letter "scheme" is a Windows drive ("C:\...") that a Windows-made quiz may name.
    return scheme && std::string(scheme.get()).size() > 1;
}

} // namespace

bool OpenWithDefaultHandler(const std::string& uri) {
    TUniqueError error;
    GdkDisplay* display = gdk_display_get_default();
    TUniqueObject<GdkAppLaunchContext> context(display ? gdk_display_get_app_launch_context(display)
                                                       : nullptr);
    return g_app_info_launch_default_for_uri(
               uri.c_str(), context ? G_APP_LAUNCH_CONTEXT(context.get()) : nullptr, error.put()) !=
           FALSE;
}

void TShellGtk::Open(const std::string& file, const std::string& parameters, TShowCommand) {
    if (file.empty())
        return;
    // The package's own executable: a fresh copy of this player on the same package.
    if (file == FExecutablePath) {
        Spawn(FRestartCommand);
        return;
    }
    if (!parameters.empty()) {
        // A program with one argument, found on the PATH as the shell would find it.
        TUniqueChars program(g_find_program_in_path(file.c_str()));
        if (program)
            Spawn({program.get(), parameters});
        return;
    }
    std::string uri;
    if (HasScheme(file)) {
        uri = file;
    } else {
        // A relative name is taken from the current folder.
        TUniqueObject<GFile> path(g_file_new_for_commandline_arg(file.c_str()));
        TUniqueChars fileUri(g_file_get_uri(path.get()));
        uri = fileUri.get();
    }
    OpenWithDefaultHandler(uri);
}

std::string TShellGtk::SpecialFolderPath(TSpecialFolder folder) {
    const char* path = nullptr;
    switch (folder) {
    case TSpecialFolder::Desktop:
        path = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
        break;
    case TSpecialFolder::AppData:
        path = g_get_user_config_dir();
        break;
    }
    return path ? path : "";
}

} // namespace malvesta::gtk
