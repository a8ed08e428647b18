// The Linux player: `malvesta PATH/Quiz1.exe` plays the quiz package of that executable path in
// a GTK window, with Ruffle's web build in the player control's place (from --engine-dir, or
// the engine installed beside the program).

#include "app/PlayerArguments.h"
#include "app/UMain.h"
#include "app/gtk/MainWindow_gtk.h"
#include "flash/gtk/Ruffle_gtk.h"
#include "flash/ruffle/RuffleEngine.h"
#include "platform/CodePage.h"
#include "platform/ErrorReport.h"
#include "platform/FileSystem.h"
#include "platform/gtk/Dialogs_gtk.h"
#include "platform/gtk/ErrorReports_gtk.h"
#include "platform/gtk/GtkOwners_gtk.h"
#include "platform/gtk/Resources_gtk.h"
#include "platform/gtk/Screen_gtk.h"
#include "platform/gtk/Shell_gtk.h"

#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace malvesta;

std::string CurrentFolder() {
    std::error_code ec;
    auto folder = std::filesystem::current_path(ec);
    return ec ? std::string("/") : folder.string();
}

std::string ProgramPath(const char* argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0) : exe.string();
}

// Start-up, in this order. The choices that keep the time to the movie's first frame short were
// each measured by alternating starts with and without them (bench/ruffle_startup.sh for the
// whole, the page's own timings for the phases), and each relies on the order:
// 1. The engine's environment before GTK starts (PrepareEngineEnvironment): WebKit's processes
//    take JavaScriptCore's options and the renderer's from it when they are launched.
// 2. The engine's control right after GTK, before the window (TRuffleFactory::Prepare): the web
//    process takes about 0.3 s to load and start, and does so while the window is made.
// 3. In the web process, the player's helper hands the page the engine's WebAssembly build
//    before the page's first script runs, and the page's first script (early.js) starts its
//    compile at once, while the engine's script is fetched and run; the engine then takes the
//    module compiled (flash/ruffle/early.js.in says what of the engine's own order that needs).
// 4. The web view goes on the screen only when the page reports it is up, under the cover
//    that shows until the movie plays: drawn before the page's first layout it stalled the
//    start, now and then, by half a second or more.
// 5. The control watches the window's visibility once it is attached to it (the form's
//    FormCreate, after SetParent below gave it the window): a window other windows cover
//    entirely takes the web view off the screen, and the engine stops drawing until it shows.
int Run(const std::string& program, const TPlayerArguments& arguments) {
    const std::string& argument = arguments.package;
    // The system's ANSI code page: the Windows code page of the user's locale, as the Windows
    // player on a system of that language has it, unless the command line names another.
    std::unique_ptr<ICodePage> codePage;
    try {
        codePage =
            arguments.codePage.empty() ? MakeSystemCodePage() : MakeCodePage(arguments.codePage);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "malvesta: %s\n", error.what());
        return 2;
    }
    std::unique_ptr<IFileSystem> files = MakeSystemFileSystem();

    const std::string currentFolder = CurrentFolder();
    TPackageArgument package = ResolvePackageArgument(argument, currentFolder, *files);
    const TPackagePaths& paths = package.paths;
    const std::string executablePath = paths.executablePath;
    // Nothing to play: said on standard error and, started from the desktop where nobody sees
    // that, in a window.
    if (const std::string problem = PackageProblem(argument, package, *files); !problem.empty()) {
        std::fprintf(stderr, "malvesta: %s", problem.c_str());
        if (gtk_init_check(nullptr, nullptr)) {
            g_set_application_name(kApplicationTitle);
            gtk::ShowStartFailure(problem);
        }
        return 1;
    }

    gtk::PrepareEngineEnvironment();
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "malvesta: cannot open the display\n");
        return 1;
    }
    g_set_application_name(kApplicationTitle);

    // The engine first: its web process then starts while the window is made.
    const std::string engineFolder = EngineFolder(arguments, currentFolder);
    gtk::TRuffleHost host;
    host.assetFolder =
        engineFolder.empty() ? gtk::DefaultAssetFolder() : std::filesystem::path(engineFolder);
    host.contentFolder = paths.contentFolder;
    host.codePage = codePage.get();
    if (!arguments.renderer.empty())
        host.renderer =
            arguments.renderer == "canvas" ? ruffle::TRenderer::Canvas : ruffle::TRenderer::WebGL;
    host.traceCommands = arguments.traceCommands;
    host.openExternal = [](const std::string& uri) { gtk::OpenWithDefaultHandler(uri); };
    gtk::TRuffleFactory flash(host);
    flash.Prepare();

    gtk::TScreenGtk screen;
    gtk::TMainWindowGtk window(screen, *codePage);
    flash.SetParent(window.Client());
    gtk::TDialogsGtk dialogs(window.Window(), *codePage);
    gtk::TErrorReporterGtk errors(dialogs);
    gtk::TShellGtk shell(executablePath, RestartCommandLine(program, arguments, engineFolder));
    gtk::TResourcesGtk resources;

    TPlatform platform{window, screen, flash, *files, shell, dialogs, *codePage, resources,
                       std::move(package.paths), TPathStyle::Posix, MALVESTA_DOWNLOAD_URL,
                       /*trustFolderSupported=*/false,
                       // The download page opens in the desktop's browser.
                       /*browserProgram=*/""};
    // A desktop runs programs and launchers it is handed: the movie may open documents only.
    platform.openPolicy = TOpenPolicy::DocumentsOnly;
    {
        TMainForm form(std::move(platform), errors);
        window.Bind(form);
        form.FormCreate();
        // Without its engine (or WebKit) the window keeps the install panel: the panel and
        // standard error say why, in the same words.
        if (form.PlayerMissing() && !flash.Failure().empty()) {
            std::fprintf(stderr, "malvesta: %s\n", flash.Failure().c_str());
            window.ShowInstallNote(flash.Failure());
        }
        form.PlaceCentered();
        window.Show();
        gtk_main();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const std::string program = argc > 0 ? argv[0] : "malvesta";
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const TPlayerArguments parsed = ParsePlayerArguments(args);
    switch (parsed.kind) {
    case TPlayerArguments::TKind::Help:
        std::fputs(PlayerUsage("malvesta").c_str(), stdout);
        return 0;
    case TPlayerArguments::TKind::Version:
        std::fputs("malvesta " MALVESTA_VERSION "\n", stdout);
        return 0;
    case TPlayerArguments::TKind::Error:
        std::fprintf(stderr, "malvesta: %s\n%s", parsed.error.c_str(),
                     PlayerUsage("malvesta").c_str());
        return 2;
    case TPlayerArguments::TKind::Run:
        break;
    }
    const int status = Run(ProgramPath(program.c_str()), parsed);
    // Everything of ours is released and every result file closed by now. What is left are the
    // libraries' exit handlers, and WebKit's waits a third of a second for its helper
    // processes, which end by themselves once this process is gone.
    std::fflush(nullptr);
    std::_Exit(status);
}
