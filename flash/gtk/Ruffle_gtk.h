#pragma once
// The player control of the Linux front: Ruffle's web build running in a WebKitWebView.

#include "flash/FlashControl.h"
#include "flash/ruffle/RuffleEngine.h"
#include "platform/gtk/GtkOwners_gtk.h"

#include <gtk/gtk.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace malvesta {
class ICodePage;
}

namespace malvesta::gtk {

struct TRuffleHost {
    // The main window's client container; the web view goes in here. Needed from
    // AttachToParent on.
    GtkContainer* parent = nullptr;
    // Holds player.js and ruffle/ (Ruffle's npm files).
    std::filesystem::path assetFolder;
    // The package's content folder: the only files besides the assets that the page may fetch.
    std::string contentFolder;
    // Converts the control's wide paths to file names.
    const ICodePage* codePage = nullptr;
    // The engine's renderer the user chose; empty: WebGL on a machine with a GPU, Canvas 2D
    // without.
    std::optional<ruffle::TRenderer> renderer;
    // Every command the movie sends goes to standard error as it arrives.
    bool traceCommands = false;
    // Opens an http(s) address the movie asked for in the desktop's browser.
    std::function<void(const std::string& uri)> openExternal;
};

// The asset folder beside the running program ("engine"), or the installed one
// (../share/malvesta/engine), whichever holds the engine's files; when neither does, the
// installed one for a program in a bin folder, else the one beside it.
std::filesystem::path DefaultAssetFolder();
// The folder of the player's helper for WebKit's web process: beside the running program
// ("web-extension") or installed (../lib/malvesta/web-extension); empty when neither holds it.
std::filesystem::path WebExtensionFolder();

// Settles how WebKit renders on this machine; call before GTK starts (WebKit and its helper
// processes read the setting from the environment).
void PrepareEngineEnvironment();

class TRuffleControl;

class TRuffleFactory : public IFlashFactory {
public:
    explicit TRuffleFactory(TRuffleHost host);
    ~TRuffleFactory() override;
    TRuffleFactory(const TRuffleFactory&) = delete;
    TRuffleFactory& operator=(const TRuffleFactory&) = delete;
    // Builds the engine ahead of the window, so its web process starts while the window is
    // made; Create hands out this control, or throws what building it threw.
    void Prepare();
    // The main window's client container, once it exists.
    void SetParent(GtkContainer* parent);
    // Throws when WebKit or the engine's files cannot be had.
    std::unique_ptr<IFlashControl> Create() override;
    // What the last Create that failed threw; "" while none has.
    const std::string& Failure() const { return FFailure; }
    // Destroys the control from an idle callback of the main loop.
    void Release(std::unique_ptr<IFlashControl> control) override;

private:
    TRuffleHost FHost;
    std::unique_ptr<TRuffleControl> FPrepared;
    std::exception_ptr FPrepareError;
    std::string FFailure;
    std::vector<std::unique_ptr<IFlashControl>> FReleased; // until the idle callback runs
    TUniqueSource FReleaseIdle;
};

} // namespace malvesta::gtk
