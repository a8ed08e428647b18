#pragma once
// The main window of the Linux front: a GtkWindow holding the install panel until the player
// control takes the whole client area.

#include "app/UMain.h"
#include "platform/Window.h"
#include "platform/gtk/GtkOwners_gtk.h"

#include <gtk/gtk.h>

#include <string>

namespace malvesta::gtk {

class TMainWindowGtk final : public IMainWindow {
public:
    TMainWindowGtk(const IScreen& screen, const ICodePage& codePage);
    ~TMainWindowGtk() override;
    TMainWindowGtk(const TMainWindowGtk&) = delete;
    TMainWindowGtk& operator=(const TMainWindowGtk&) = delete;

    GtkWindow* Window() const { return GTK_WINDOW(FWindow.get()); }
    // Where the player control goes.
    GtkContainer* Client() const { return GTK_CONTAINER(FClient); }
    // Routes the window's events (close, keys, the panel's buttons) to the form.
    void Bind(TMainForm& form);
    void Show();
    // Says under the install panel's buttons why the player control is missing (text as on
    // standard error, file names in their own encoding), selectable so it can be copied.
    void ShowInstallNote(const std::string& text);

    std::string Caption() const override { return FCaption; }
    void SetCaption(const std::string& caption, TTextEncoding encoding) override;
    void SetColor(std::uint32_t bgr) override;
    void FreeInstallPanel() override;
    void SetDoubleBuffered(bool) override {} // GTK draws every window double-buffered
    void SetKeyPreview(bool on) override { FKeyPreview = on; }
    void SetBorderStyle(TBorderStyle style) override;
    void SetBounds(TPoint topLeft, TSize outer) override;
    TSize OuterSize() const override;
    void MoveTo(TPoint topLeft) override;
    TSize ClientSize() const override { return FClientSize; }
    void SetClientSize(TSize client) override;
    TWindowState State() const override { return FState; }
    void ShowNormal() override;
    void Close() override;

private:
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);

    const IScreen& FScreen;
    const ICodePage& FCodePage; // of the captions
    TUniqueObject<GtkWidget> FWindow;
    TUniqueObject<GtkCssProvider> FCss;
    GtkWidget* FClient = nullptr;       // owned by the window
    GtkWidget* FInstallPanel = nullptr; // owned by the client box until freed
    GtkWidget* FPanel = nullptr;        // pInstallFlash, inside FInstallPanel
    GtkWidget* FInstallButton = nullptr;
    GtkWidget* FRestartButton = nullptr;
    TMainForm* FForm = nullptr;
    std::string FCaption;
    bool FKeyPreview = false;
    bool FClosed = false;
    TSize FClientSize;
    TWindowState FState = TWindowState::Normal;
};

} // namespace malvesta::gtk
