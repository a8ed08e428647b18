#include "app/gtk/MainWindow_gtk.h"
#include "codec/Utf.h"
#include "platform/gtk/Text_gtk.h"
#include "resources/MainFormLayout.h"

#include <algorithm>
#include <cstdio>

namespace malvesta::gtk {

namespace {

constexpr int kButtonFace = 15; // the system colour of the face of buttons

GtkWidget* PlacedButton(GtkFixed* panel, const char* caption, const layout::Box& box) {
    GtkWidget* button = gtk_button_new_with_label(caption);
    gtk_widget_set_size_request(button, box.width, box.height);
    gtk_fixed_put(panel, button, box.left, box.top);
    return button;
}

} // namespace

TMainWindowGtk::TMainWindowGtk(const IScreen& screen, const ICodePage& codePage)
    : FScreen(screen), FCodePage(codePage),
      FWindow(SinkObject(gtk_window_new(GTK_WINDOW_TOPLEVEL))), FCss(gtk_css_provider_new()),
      FCaption(layout::kCaption), FClientSize{layout::kClientWidth, layout::kClientHeight} {
    GtkWindow* window = Window();
    gtk_widget_set_name(FWindow.get(), "malvesta-main");
    gtk_window_set_title(window, layout::kCaption);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_default_size(window, layout::kClientWidth, layout::kClientHeight);
    // One style sheet for the window and its panel, scoped to this window by its name.
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(FWindow.get()),
                                              GTK_STYLE_PROVIDER(FCss.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    SetColor(FScreen.SystemColor(kButtonFace)); // the form's laid-out colour

    FClient = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), FClient);

    // pInstallFlash with Label1, btInstallFlash and btRestart, at their laid-out places.
    GtkWidget* area = gtk_fixed_new();
    GtkWidget* panel = gtk_fixed_new();
    gtk_widget_set_size_request(panel, layout::kInstallPanel.width, layout::kInstallPanel.height);
    gtk_fixed_put(GTK_FIXED(area), panel, layout::kInstallPanel.left, layout::kInstallPanel.top);
    GtkWidget* label = gtk_label_new(layout::kLabel1Caption);
    gtk_fixed_put(GTK_FIXED(panel), label, layout::kLabel1.left, layout::kLabel1.top);
    FInstallButton =
        PlacedButton(GTK_FIXED(panel), layout::kInstallCaption, layout::kInstallButton);
    FRestartButton =
        PlacedButton(GTK_FIXED(panel), layout::kRestartCaption, layout::kRestartButton);
    gtk_box_pack_start(GTK_BOX(FClient), area, TRUE, TRUE, 0);
    FInstallPanel = area;
    FPanel = panel;
    gtk_widget_show_all(FClient);
    gtk_widget_grab_focus(FInstallButton); // tab order 0

    g_signal_connect(FWindow.get(), "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(FWindow.get(), "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(FWindow.get(), "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(FWindow.get(), "window-state-event", G_CALLBACK(OnWindowState), this);
}

TMainWindowGtk::~TMainWindowGtk() {
    if (FWindow) {
        g_signal_handlers_disconnect_by_data(FWindow.get(), this);
        if (!FClosed)
            gtk_widget_destroy(FWindow.get());
    }
}

void TMainWindowGtk::Bind(TMainForm& form) {
    FForm = &form;
    if (FInstallButton)
        g_signal_connect_swapped(FInstallButton, "clicked",
                                 G_CALLBACK(+[](TMainForm* f) { f->btInstallFlashClick(); }),
                                 &form);
    if (FRestartButton)
        g_signal_connect_swapped(FRestartButton, "clicked",
                                 G_CALLBACK(+[](TMainForm* f) { f->btRestartClick(); }), &form);
}

void TMainWindowGtk::Show() {
    gtk_widget_show(FWindow.get());
}

void TMainWindowGtk::ShowInstallNote(const std::string& text) {
    if (!FPanel || text.empty())
        return;
    // Below Restart, as wide as the panel leaves beside Label1's margin; after both buttons in
    // the tab order.
    const layout::Box& restart = layout::kRestartButton;
    const int top = restart.top + restart.height + 16;
    GtkWidget* note = gtk_label_new(FileNameToUtf8(text).c_str());
    gtk_label_set_line_wrap(GTK_LABEL(note), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(note), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_xalign(GTK_LABEL(note), 0);
    gtk_label_set_selectable(GTK_LABEL(note), TRUE);
    gtk_widget_set_size_request(note, layout::kInstallPanel.width - 2 * layout::kLabel1.left, -1);
    gtk_fixed_put(GTK_FIXED(FPanel), note, layout::kLabel1.left, top);
    gtk_widget_show(note);
}

// FCaption is in the code page, as Caption() gives it; the title shows the characters.
void TMainWindowGtk::SetCaption(const std::string& caption, TTextEncoding encoding) {
    if (encoding == TTextEncoding::Utf8) {
        const std::u16string wide = Utf8ToUtf16(caption);
        FCaption = FCodePage.FromWide(wide);
        gtk_window_set_title(Window(), Utf16ToUtf8(wide).c_str());
    } else {
        FCaption = caption;
        gtk_window_set_title(Window(), ToUtf8(caption, FCodePage).c_str());
    }
}

void TMainWindowGtk::SetColor(std::uint32_t bgr) {
    char css[384];
    std::snprintf(css, sizeof css,
                  "#malvesta-main { background-color: #%02x%02x%02x; }\n"
                  "#malvesta-main label, #malvesta-main button { font-family: %s, sans-serif; "
                  "font-size: %dpx; }\n"
                  // The buttons keep their laid-out height.
                  "#malvesta-main button { min-height: 0; padding-top: 0; padding-bottom: 0; }",
                  bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF, layout::kFontFace,
                  -layout::kFontHeight);
    gtk_css_provider_load_from_data(FCss.get(), css, -1, nullptr);
}

void TMainWindowGtk::FreeInstallPanel() {
    if (!FInstallPanel)
        return;
    gtk_widget_destroy(FInstallPanel);
    FInstallPanel = FPanel = FInstallButton = FRestartButton = nullptr;
}

void TMainWindowGtk::SetBorderStyle(TBorderStyle style) {
    gtk_window_set_decorated(Window(), style == TBorderStyle::Sizeable);
}

void TMainWindowGtk::SetBounds(TPoint topLeft, TSize outer) {
    // Without a frame the client area is the whole window.
    TSize frame{0, 0};
    if (gtk_window_get_decorated(Window())) {
        TSize now = OuterSize();
        frame = {now.width - FClientSize.width, now.height - FClientSize.height};
    }
    gtk_window_move(Window(), topLeft.x, topLeft.y);
    SetClientSize({outer.width - frame.width, outer.height - frame.height});
}

TSize TMainWindowGtk::OuterSize() const {
    // The frame the window manager adds, if any, around the client size last asked for (a
    // resize may not have reached the screen yet).
    TSize border{0, 0};
    GdkWindow* gdk = gtk_widget_get_window(FWindow.get());
    if (gdk && gtk_widget_get_mapped(FWindow.get())) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        border = {std::max(frame.width - gdk_window_get_width(gdk), 0),
                  std::max(frame.height - gdk_window_get_height(gdk), 0)};
    }
    return {FClientSize.width + border.width, FClientSize.height + border.height};
}

void TMainWindowGtk::MoveTo(TPoint topLeft) {
    gtk_window_move(Window(), topLeft.x, topLeft.y);
}

void TMainWindowGtk::SetClientSize(TSize client) {
    // GTK has no empty windows: one pixel is the smallest size it takes.
    FClientSize = {std::max(client.width, 1), std::max(client.height, 1)};
    gtk_window_resize(Window(), FClientSize.width, FClientSize.height);
    if (!gtk_widget_get_mapped(FWindow.get()))
        gtk_window_set_default_size(Window(), FClientSize.width, FClientSize.height);
}

void TMainWindowGtk::ShowNormal() {
    gtk_window_unfullscreen(Window());
    gtk_window_unmaximize(Window());
    gtk_window_deiconify(Window());
    gtk_window_present(Window());
}

void TMainWindowGtk::Close() {
    if (!FClosed)
        gtk_window_close(Window()); // delivers delete-event from the main loop
}

gboolean TMainWindowGtk::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<TMainWindowGtk*>(self);
    if (window->FForm)
        window->FForm->FormClose();
    window->FClosed = true;
    gtk_main_quit();
    return FALSE; // the window goes; closing it ends the program
}

gboolean TMainWindowGtk::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<TMainWindowGtk*>(self);
    if (!window->FForm)
        return FALSE;
    // Without key preview the window only sees keys while it has the focus itself.
    if (!window->FKeyPreview && gtk_window_get_focus(window->Window()) != nullptr)
        return FALSE;
    char key = 0;
    if (event->keyval == GDK_KEY_Escape) {
        key = 27;
    } else {
        gunichar c = gdk_keyval_to_unicode(event->keyval);
        if (c == 0 || c > 0x7F)
            return FALSE;
        key = static_cast<char>(c);
    }
    window->FForm->FormKeyPress(key);
    return FALSE; // the key goes on to the focused control
}

gboolean TMainWindowGtk::OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer self) {
    auto* window = static_cast<TMainWindowGtk*>(self);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    window->FClientSize = {width, height};
    return FALSE;
}

gboolean TMainWindowGtk::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* window = static_cast<TMainWindowGtk*>(self);
    const GdkWindowState state = event->new_window_state;
    if (state & GDK_WINDOW_STATE_ICONIFIED)
        window->FState = TWindowState::Minimized;
    else if (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN))
        window->FState = TWindowState::Maximized;
    else
        window->FState = TWindowState::Normal;
    return FALSE;
}

} // namespace malvesta::gtk
