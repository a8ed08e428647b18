#include "flash/gtk/Ruffle_gtk.h"

#include "codec/Utf.h"
#include "flash/gtk/SystemFonts_gtk.h"
#include "flash/gtk/WebSandbox_gtk.h"
#include "flash/ruffle/DeviceFonts.h"
#include "flash/ruffle/EngineFiles.h"
#include "flash/ruffle/RuffleEngine.h"
#include "flash/ruffle/RuffleScheme.h"
#include "platform/CodePage.h"
#include "platform/gtk/GtkOwners_gtk.h"
#include "platform/gtk/Text_gtk.h"
#include "swf/SwfReader.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <deque>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace malvesta::gtk {
namespace fs = std::filesystem;
using ruffle::TRuffleSession;

namespace {

// A load that has not started by then counts as failed (the engine's start-up takes about a
// second, several on a busy machine).
constexpr guint kLoadTimeoutSeconds = 20;
// A GDK event made by the player, freed once handed on.
using TUniqueEvent = TUniqueAny<GdkEvent*, gdk_event_free>;

bool IsWebAddress(const std::string& uri) {
    TUniqueChars scheme(g_uri_parse_scheme(uri.c_str()));
    if (!scheme)
        return false;
    std::string s = scheme.get();
    return s == "http" || s == "https";
}

// The address a navigation goes to. The engine follows an AVM2 movie's navigateToURL by
// submitting a form that holds the address's query as its fields; with none, the form's address
// ends in a bare "?", which the movie's own address lacks.
std::string AddressOf(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* raw = request ? webkit_uri_request_get_uri(request) : nullptr;
    std::string uri = raw ? raw : "";
    const char* method = request ? webkit_uri_request_get_http_method(request) : nullptr;
    if (webkit_navigation_action_get_navigation_type(action) ==
            WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED &&
        (!method || g_str_equal(method, "GET")) && uri.ends_with('?') &&
        uri.find('?') == uri.size() - 1)
        uri.pop_back();
    return uri;
}

// What the scheme serves; owned by the web context, so it outlives any request.
struct TSchemeRoots {
    fs::path assets;
    fs::path content;
    ruffle::TRenderer renderer;
    // The movie being played, served from the bytes it was checked in: its path below content
    // and the file's mapped bytes.
    std::string movie;
    TUniqueBytes movieBytes;
    // The device fonts' collection (kDeviceFontsPath below the asset root), or nothing.
    TUniqueBytes deviceFonts;
};

// Whether a GPU's render node is there; without one WebGL runs on Mesa's software rasteriser.
// Looked up once: both the environment of WebKit's processes and the page's renderer follow it.
bool HasRenderNode() {
    static const bool found = [] {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/dev/dri", ec))
            if (entry.path().filename().string().starts_with("renderD"))
                return true;
        return false;
    }();
    return found;
}

void FinishWithStatus(WebKitURISchemeRequest* request, guint status, const char* reason) {
    TUniqueObject<GInputStream> empty(g_memory_input_stream_new());
    TUniqueObject<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(empty.get(), 0));
    webkit_uri_scheme_response_set_status(response.get(), status, reason);
    webkit_uri_scheme_response_set_content_type(response.get(), "text/plain");
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void FinishWithBytes(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& type,
                     bool page) {
    TUniqueObject<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    TUniqueObject<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (page)
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    ruffle::ContentSecurityPolicy().c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    const auto* roots = static_cast<const TSchemeRoots*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto parsed = ruffle::ParseSchemeUri(uri ? uri : "");
    if (!parsed) {
        FinishWithStatus(request, 403, "Forbidden");
        return;
    }
    if (parsed->root == ruffle::TRoot::App && parsed->relative == "index.html") {
        const std::string page =
            ruffle::PlayerPage(roots->renderer, ruffle::kOrigin,
                               roots->deviceFonts ? std::string(ruffle::kAppPrefix) +
                                                        std::string(ruffle::kDeviceFontsPath)
                                                  : std::string());
        TUniqueBytes bytes(g_bytes_new(page.data(), page.size()));
        FinishWithBytes(request, bytes.get(), ruffle::ContentTypeFor("index.html"), true);
        return;
    }
    if (parsed->root == ruffle::TRoot::App && parsed->relative == ruffle::kDeviceFontsPath &&
        roots->deviceFonts) {
        FinishWithBytes(request, roots->deviceFonts.get(), ruffle::ContentTypeFor(parsed->relative),
                        false);
        return;
    }
    const fs::path& root = parsed->root == ruffle::TRoot::App ? roots->assets : roots->content;
    auto file = ruffle::ResolveInRoot(root, parsed->relative);
    if (!file) {
        FinishWithStatus(request, 404, "Not Found");
        return;
    }
    if (parsed->root == ruffle::TRoot::Movie && parsed->relative == roots->movie &&
        roots->movieBytes) {
        FinishWithBytes(request, roots->movieBytes.get(), ruffle::ContentTypeFor(parsed->relative),
                        false);
        return;
    }
    TUniqueError error;
    TUniqueMappedFile mapped(g_mapped_file_new(file->c_str(), FALSE, error.put()));
    if (!mapped) {
        FinishWithStatus(request, 404, "Not Found");
        return;
    }
    TUniqueBytes bytes(g_mapped_file_get_bytes(mapped.get()));
    FinishWithBytes(request, bytes.get(), ruffle::ContentTypeFor(parsed->relative), false);
}

// The property's text in UTF-8, whole: a NUL character inside it is kept.
std::string StringProperty(JSCValue* object, const char* name) {
    TUniqueObject<JSCValue> value(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get()))
        return {};
    TUniqueBytes text(jsc_value_to_string_as_bytes(value.get()));
    if (!text)
        return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(text.get(), &size));
    return data ? std::string(data, size) : std::string();
}

// BCP 47 tags of the user's languages ("de_CH.UTF-8" -> "de-CH"); the engine dies without one.
std::vector<std::string> PreferredLanguages() {
    std::vector<std::string> tags;
    for (const char* const* name = g_get_language_names(); *name; ++name) {
        std::string tag = *name;
        tag = tag.substr(0, tag.find_first_of(".@"));
        if (tag.empty() || tag == "C" || tag == "POSIX")
            continue;
        for (char& c : tag)
            if (c == '_')
                c = '-';
        bool seen = false;
        for (const auto& t : tags)
            seen = seen || t == tag;
        if (!seen)
            tags.push_back(tag);
    }
    tags.push_back("en-US");
    return tags;
}

} // namespace

class TRuffleControl final : public IFlashControl {
public:
    explicit TRuffleControl(const TRuffleHost& host);
    ~TRuffleControl() override;

    void AttachToParent() override;
    void SetParent(GtkContainer* parent) { FHost.parent = parent; }
    void AlignClient() override;
    void SetMenu(bool full) override { FSession.SetMenu(full); }
    bool Menu() const override { return FSession.Menu(); }
    void SetBackgroundColor(std::int32_t rrggbb) override;
    void SetMovie(const std::u16string& path) override;
    std::optional<swf::TMovieInfo> MovieFacts() const override { return FMovieFacts; }
    void SetVariable(const std::u16string& name, const std::u16string& value) override {
        FSession.SetVariable(name, value);
    }
    void Play() override;
    void SetProcessMouseMessages(bool on) override { FSession.SetProcessMouseMessages(on); }
    void SetOnFSCommand(TFSCommandHandler handler) override { FOnFSCommand = std::move(handler); }
    // Files the movie hands the user (FileReference.save and the like).
    void SetOnDownload(TDownloadHandler handler) override { FOnDownload = std::move(handler); }

private:
    static void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) {
        return TRUE; // the browser's own menu never shows; the engine draws its own
    }
    static void OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                    gpointer self);
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer self);
    static gboolean OnLoadTimeout(gpointer self);
    static gboolean OnDrawCover(GtkWidget*, cairo_t* cr, gpointer self);
    static gboolean OnWindowVisibility(GtkWidget*, GdkEventVisibility* event, gpointer self);
    static void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean OnDecideDestination(WebKitDownload* download, gchar* suggestedName,
                                        gpointer self);

    void RunScript(const std::string& script);
    void LoadPage();
    // timedOut: the load did not start within its time, rather than the page reporting an error.
    void Failed(const std::string& why, bool timedOut = false);
    // The engine gave up on a movie that was playing (its crash panel is hidden).
    void Crashed(const std::string& why);
    // What the client area shows over the web view: a quiet cover with a spinner while the
    // first movie starts, nothing while it plays, a plain message when a movie cannot play.
    void ShowStarting();
    void ShowPlaying();
    void PressPlayer();
    void ShowProblem(const std::string& text);
    void WatchLoad();
    void OpenIfWebAddress(const std::string& uri);
    void Deliver(std::u16string command, std::u16string args);

    TRuffleHost FHost;
    TRuffleSession FSession;
    TSchemeRoots* FRoots = nullptr; // owned by FContext
    std::optional<swf::TMovieInfo> FMovieFacts;
    TFSCommandHandler FOnFSCommand;
    TDownloadHandler FOnDownload;
    TUniqueObject<WebKitWebContext> FContext;
    TUniqueObject<WebKitUserContentManager> FContent;
    TUniqueObject<WebKitWebView> FView;
    TUniqueObject<GtkWidget> FFrame; // a GtkOverlay: the web view under the widgets below
    GtkWidget* FCover = nullptr;     // owned by FFrame
    GtkWidget* FSpinner = nullptr;   // owned by FFrame
    GtkWidget* FMessage = nullptr;   // owned by FFrame
    GdkRGBA FCoverColor{1.0, 1.0, 1.0, 1.0};
    // The spinner's and the message's colour, light on a dark movie colour, dark on a light one.
    TUniqueObject<GtkCssProvider> FCoverInk{gtk_css_provider_new()};
    std::string FMovieName; // the current movie's file, as messages name it (UTF-8)
    // Downloads the movie started, each held until the control goes so its signal can be
    // disconnected.
    struct TDownload {
        TUniqueObject<WebKitDownload> download;
        TUniqueSignal decide;
    };
    std::vector<TDownload> FDownloads;
    // The window the control is in, held so that its signal can be disconnected when the
    // control goes after it.
    TUniqueObject<GtkWidget> FToplevel;
    std::vector<TUniqueSignal> FSignals;
    TUniqueSource FLoadTimer;
    unsigned FTimedGeneration = 0;
    bool FPageRequested = false; // our own load of the page is under way
    bool FAttached = false;
    // Commands that arrive while the handler runs (a save dialog is open) wait their turn, as
    // the movie would have waited for the handler.
    std::deque<std::pair<std::u16string, std::u16string>> FCommands;
    bool FDelivering = false;
};

TRuffleControl::TRuffleControl(const TRuffleHost& host)
    : FHost(host), FSession([this](const std::string& script) { RunScript(script); }) {
    if (const std::string missing = ruffle::EngineProblem(FHost.assetFolder); !missing.empty())
        throw std::runtime_error(missing);

    // Nothing of the page (cache, storage, cookies) outlives the process.
    FContext.reset(webkit_web_context_new_ephemeral());
    if (!FContext)
        throw std::runtime_error("WebKit cannot create a web context");
    // A small memory cache: without one (the document viewer model) the engine's scripts, which
    // WebKit fetches ahead while it reads the page, are fetched once more when the page runs
    // them, after the 14 MB WebAssembly build has taken the scheme. Responses of the scheme are
    // marked no-store, so neither that build nor a movie is kept in it.
    webkit_web_context_set_cache_model(FContext.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    std::vector<std::string> languages = PreferredLanguages();
    std::vector<const gchar*> tags;
    for (const auto& l : languages)
        tags.push_back(l.c_str());
    tags.push_back(nullptr);
    webkit_web_context_set_preferred_languages(FContext.get(), tags.data());

    // The system's fonts for the engine's device-font names, from the cache or made now.
    std::string why;
    const fs::path deviceFonts = ruffle::DeviceFontCollection(why);
    if (deviceFonts.empty())
        std::fprintf(stderr,
                     "malvesta: the system's fonts cannot be handed to the engine (%s); "
                     "device-font text shows only what the engine's own font has\n",
                     why.c_str());

    // The web process runs the movie's code: in WebKit's sandbox it sees little of the system
    // and none of the user's files. The engine's folder and the device fonts are let in, read
    // only, for the helper below; WebKit lets the helper's own folder in itself.
    std::error_code ec;
    fs::path engine = fs::canonical(FHost.assetFolder, ec);
    if (ec)
        engine = FHost.assetFolder;
    if (WebSandboxAvailable()) {
        webkit_web_context_set_sandbox_enabled(FContext.get(), TRUE);
        webkit_web_context_add_path_to_sandbox(FContext.get(), engine.c_str(), TRUE);
        if (!deviceFonts.empty())
            webkit_web_context_add_path_to_sandbox(FContext.get(), deviceFonts.c_str(), TRUE);
    }

    // The helper in the web process hands the page the engine's build and the device fonts
    // from their files; without it the page fetches them through the scheme.
    if (const fs::path extensions = WebExtensionFolder(); !extensions.empty()) {
        const fs::path build = engine / "ruffle" / MALVESTA_RUFFLE_WASM;
        const char* files[] = {build.c_str(), deviceFonts.c_str()};
        webkit_web_context_set_web_extensions_directory(FContext.get(), extensions.c_str());
        webkit_web_context_set_web_extensions_initialization_user_data(
            FContext.get(), g_variant_new_strv(files, std::size(files)));
    }

    // The context owns the roots from here on and frees them with itself.
    auto roots = std::make_unique<TSchemeRoots>(
        TSchemeRoots{FHost.assetFolder,
                     fs::path(FHost.contentFolder),
                     FHost.renderer.value_or(HasRenderNode() ? ruffle::TRenderer::WebGL
                                                             : ruffle::TRenderer::Canvas),
                     {},
                     {},
                     {}});
    FRoots = roots.get();
    if (!deviceFonts.empty()) {
        TUniqueMappedFile mapped(g_mapped_file_new(deviceFonts.c_str(), FALSE, nullptr));
        if (mapped)
            roots->deviceFonts.reset(g_mapped_file_get_bytes(mapped.get()));
    }
    webkit_web_context_register_uri_scheme(
        FContext.get(), ruffle::kScheme, OnSchemeRequest, roots.release(),
        [](gpointer p) { delete static_cast<TSchemeRoots*>(p); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(FContext.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, ruffle::kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ruffle::kScheme);

    FContent.reset(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler(FContent.get(), "malvesta");
    FSignals.emplace_back(FContent.get(),
                          g_signal_connect(FContent.get(), "script-message-received::malvesta",
                                           G_CALLBACK(OnMessage), this));

    TUniqueObject<WebKitSettings> settings(webkit_settings_new_with_settings(
        "enable-javascript", TRUE, "enable-webgl", TRUE, "enable-developer-extras", FALSE,
        "enable-write-console-messages-to-stdout", FALSE, "enable-page-cache", FALSE,
        "media-playback-requires-user-gesture", FALSE,
        // window.open from the movie reaches the create signal, which refuses it.
        "javascript-can-open-windows-automatically", TRUE, "allow-file-access-from-file-urls",
        FALSE, "allow-universal-access-from-file-urls", FALSE, nullptr));
    // A movie's sound starts with its first frame, as in the plug-in: WebKit's default holds
    // audio back until the user clicks. The engine also waits a fifth of a second before it
    // starts a movie whose audio is held.
    TUniqueObject<WebKitWebsitePolicies> policies(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    GtkWidget* view = GTK_WIDGET(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", FContext.get(), "user-content-manager", FContent.get(),
        "settings", settings.get(), "website-policies", policies.get(), nullptr));
    FView = SinkObject(WEBKIT_WEB_VIEW(view));
    if (!FView)
        throw std::runtime_error("WebKit cannot create a web view");

    FSignals.emplace_back(FView.get(), g_signal_connect(FView.get(), "decide-policy",
                                                        G_CALLBACK(OnDecidePolicy), this));
    FSignals.emplace_back(FView.get(),
                          g_signal_connect(FView.get(), "create", G_CALLBACK(OnCreate), this));
    FSignals.emplace_back(FView.get(), g_signal_connect(FView.get(), "context-menu",
                                                        G_CALLBACK(OnContextMenu), this));
    FSignals.emplace_back(FView.get(), g_signal_connect(FView.get(), "web-process-terminated",
                                                        G_CALLBACK(OnProcessTerminated), this));
    FSignals.emplace_back(
        FView.get(), g_signal_connect(FView.get(), "load-failed", G_CALLBACK(OnLoadFailed), this));
    FSignals.emplace_back(FContext.get(), g_signal_connect(FContext.get(), "download-started",
                                                           G_CALLBACK(OnDownloadStarted), this));

    FFrame = SinkObject(gtk_overlay_new());
    GtkOverlay* overlay = GTK_OVERLAY(FFrame.get());
    gtk_container_add(GTK_CONTAINER(overlay), view);
    FCover = gtk_drawing_area_new();
    FSignals.emplace_back(FCover, g_signal_connect(FCover, "draw", G_CALLBACK(OnDrawCover), this));
    gtk_overlay_add_overlay(overlay, FCover);
    FSpinner = gtk_spinner_new();
    gtk_widget_set_size_request(FSpinner, 24, 24);
    gtk_widget_set_halign(FSpinner, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(FSpinner, GTK_ALIGN_CENTER);
    gtk_overlay_add_overlay(overlay, FSpinner);
    FMessage = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(FMessage), TRUE);
    gtk_label_set_justify(GTK_LABEL(FMessage), GTK_JUSTIFY_CENTER);
    gtk_widget_set_halign(FMessage, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(FMessage, GTK_ALIGN_CENTER);
    g_object_set(FMessage, "margin", 16, nullptr);
    gtk_overlay_add_overlay(overlay, FMessage);
    for (GtkWidget* w : {FSpinner, FMessage})
        gtk_style_context_add_provider(gtk_widget_get_style_context(w),
                                       GTK_STYLE_PROVIDER(FCoverInk.get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    // The page starts loading now, so the engine is ready by the time the movie is set.
    LoadPage();
}

TRuffleControl::~TRuffleControl() {
    FLoadTimer.reset();
    FSignals.clear();
    FDownloads.clear(); // each disconnects its signal before it lets its download go
    if (FView) {
        webkit_web_view_stop_loading(FView.get());
        gtk_widget_destroy(GTK_WIDGET(FView.get()));
    }
    FView.reset();
    if (FFrame)
        gtk_widget_destroy(FFrame.get());
    FFrame.reset();
    if (FContent)
        webkit_user_content_manager_unregister_script_message_handler(FContent.get(), "malvesta");
}

void TRuffleControl::AttachToParent() {
    if (FAttached)
        return;
    if (!FHost.parent)
        throw std::runtime_error("The player control has no window");
    gtk_container_add(FHost.parent, FFrame.get());
    FAttached = true;
    // A window that other windows cover entirely takes its web view off the screen, as WebKit
    // does itself for a minimised one: the page then counts as hidden and the engine, which
    // draws from the page's animation frames, stops until the window shows again. A quiz that
    // waits for an answer behind another window costs next to nothing.
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(FHost.parent));
    if (GTK_IS_WINDOW(toplevel)) {
        FToplevel = RefObject(toplevel);
        gtk_widget_add_events(toplevel, GDK_VISIBILITY_NOTIFY_MASK);
        FSignals.emplace_back(toplevel, g_signal_connect(toplevel, "visibility-notify-event",
                                                         G_CALLBACK(OnWindowVisibility), this));
    }
}

gboolean TRuffleControl::OnWindowVisibility(GtkWidget*, GdkEventVisibility* event, gpointer self) {
    auto* control = static_cast<TRuffleControl*>(self);
    gtk_widget_set_child_visible(GTK_WIDGET(control->FView.get()),
                                 event->state != GDK_VISIBILITY_FULLY_OBSCURED);
    return FALSE;
}

void TRuffleControl::AlignClient() {
    GtkWidget* frame = FFrame.get();
    gtk_widget_set_hexpand(frame, TRUE);
    gtk_widget_set_vexpand(frame, TRUE);
    gtk_widget_set_halign(frame, GTK_ALIGN_FILL);
    gtk_widget_set_valign(frame, GTK_ALIGN_FILL);
    gtk_widget_show(frame);
    ShowStarting();
}

void TRuffleControl::ShowStarting() {
    gtk_widget_hide(FMessage);
    gtk_widget_show(FCover);
    gtk_widget_show(FSpinner);
    gtk_spinner_start(GTK_SPINNER(FSpinner));
}

void TRuffleControl::ShowPlaying() {
    gtk_spinner_stop(GTK_SPINNER(FSpinner));
    gtk_widget_hide(FSpinner);
    gtk_widget_hide(FMessage);
    gtk_widget_hide(FCover);
}

// One press of the left button at the view's top-left pixel, as the user's would come: the
// page has made it reach the player and not the movie.
void TRuffleControl::PressPlayer() {
    GtkWidget* view = GTK_WIDGET(FView.get());
    GdkWindow* window = gtk_widget_get_window(view);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
    if (!window || !seat)
        return;
    gtk_widget_grab_focus(view);
    gint rootX = 0, rootY = 0;
    gdk_window_get_root_coords(window, 1, 1, &rootX, &rootY);
    for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        const TUniqueEvent event(gdk_event_new(type));
        GdkEventButton& button = event.get()->button;
        button.window = GDK_WINDOW(g_object_ref(window)); // the event's own reference
        button.send_event = TRUE;
        button.time = GDK_CURRENT_TIME;
        button.x = 1;
        button.y = 1;
        button.x_root = rootX;
        button.y_root = rootY;
        button.button = 1;
        button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
        gdk_event_set_device(event.get(), gdk_seat_get_pointer(seat));
        gtk_widget_event(view, event.get());
    }
}

void TRuffleControl::ShowProblem(const std::string& text) {
    std::fprintf(stderr, "malvesta: %s\n", text.c_str());
    gtk_spinner_stop(GTK_SPINNER(FSpinner));
    gtk_widget_hide(FSpinner);
    gtk_label_set_text(GTK_LABEL(FMessage), text.c_str());
    gtk_widget_show(FCover);
    gtk_widget_show(FMessage);
}

gboolean TRuffleControl::OnDrawCover(GtkWidget*, cairo_t* cr, gpointer self) {
    const GdkRGBA& color = static_cast<TRuffleControl*>(self)->FCoverColor;
    gdk_cairo_set_source_rgba(cr, &color);
    cairo_paint(cr);
    return FALSE;
}

void TRuffleControl::SetBackgroundColor(std::int32_t rrggbb) {
    GdkRGBA rgba{((rrggbb >> 16) & 0xFF) / 255.0, ((rrggbb >> 8) & 0xFF) / 255.0,
                 (rrggbb & 0xFF) / 255.0, 1.0};
    webkit_web_view_set_background_color(FView.get(), &rgba);
    FCoverColor = rgba;
    const double luminance = 0.2126 * rgba.red + 0.7152 * rgba.green + 0.0722 * rgba.blue;
    gtk_css_provider_load_from_data(
        FCoverInk.get(), luminance < 0.5 ? "* { color: #ffffff; }" : "* { color: #2e3436; }", -1,
        nullptr);
    gtk_widget_queue_draw(FCover);
    FSession.SetBackgroundColor(rrggbb);
}

namespace {

// The movie file read once, before the engine sees it: its facts and its mapped bytes, which
// the engine is then served. The problem that keeps it from playing, or "" when nothing does.
std::string ReadMovieFile(const std::string& file, const std::string& name,
                          std::optional<swf::TMovieInfo>& facts, TUniqueBytes& bytes) {
    TUniqueError error;
    TUniqueMappedFile mapped(g_mapped_file_new(file.c_str(), FALSE, error.put()));
    if (!mapped)
        return name + " cannot be read (" + (error ? error.get()->message : "no reason given") +
               ")";
    const char* data = g_mapped_file_get_contents(mapped.get());
    const std::string_view contents(data ? data : "", g_mapped_file_get_length(mapped.get()));
    facts = swf::ReadMovieFacts(contents);
    bytes.reset(g_mapped_file_get_bytes(mapped.get()));
    return ruffle::MovieProblem(name, facts->check);
}

} // namespace

void TRuffleControl::SetMovie(const std::u16string& path) {
    const std::string file = FHost.codePage ? FHost.codePage->FromWide(path) : Utf16ToUtf8(path);
    auto url = ruffle::MovieUrl(FHost.contentFolder, file);
    if (!url)
        throw std::runtime_error("Cannot load \"" + file +
                                 "\": the movie is outside the quiz's content folder");
    // The engine's own page for a movie it cannot parse never shows: such a movie is not
    // handed to it.
    const std::string name = FileNameToUtf8(file);
    TUniqueBytes bytes;
    FMovieFacts.reset();
    if (const std::string problem = ReadMovieFile(file, name, FMovieFacts, bytes);
        !problem.empty()) {
        ShowProblem(problem);
        return;
    }
    if (const auto request = ruffle::ParseSchemeUri(*url)) {
        FRoots->movie = request->relative;
        FRoots->movieBytes = std::move(bytes);
    }
    FMovieName = name;
    FSession.SetMovieUrl(*url);
    WatchLoad();
}

void TRuffleControl::Play() {
    FSession.Play();
    WatchLoad();
}

void TRuffleControl::RunScript(const std::string& script) {
    webkit_web_view_evaluate_javascript(FView.get(), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void TRuffleControl::LoadPage() {
    FPageRequested = true;
    webkit_web_view_load_uri(FView.get(), ruffle::kPageUrl);
}

void TRuffleControl::WatchLoad() {
    if (!FSession.LoadPending() || FSession.LoadGeneration() == FTimedGeneration)
        return;
    FTimedGeneration = FSession.LoadGeneration();
    FLoadTimer.reset(g_timeout_add_seconds(kLoadTimeoutSeconds, OnLoadTimeout, this));
}

gboolean TRuffleControl::OnLoadTimeout(gpointer self) {
    auto* control = static_cast<TRuffleControl*>(self);
    control->FLoadTimer.release(); // the source removes itself
    if (control->FSession.LoadPending() &&
        control->FSession.LoadGeneration() == control->FTimedGeneration)
        control->Failed("", /*timedOut=*/true);
    return G_SOURCE_REMOVE;
}

void TRuffleControl::Failed(const std::string& why, bool timedOut) {
    const bool engineStarted = FSession.EngineStarted();
    switch (FSession.Failure()) {
    case TRuffleSession::TRecovery::None:
        break;
    case TRuffleSession::TRecovery::Reload:
        // About one start in a hundred dies inside the engine's WebAssembly; a second start
        // of the same page works.
        LoadPage();
        WatchLoad();
        break;
    case TRuffleSession::TRecovery::GiveUp:
        FLoadTimer.reset();
        ShowProblem(ruffle::GiveUpText(FMovieName, engineStarted, timedOut, why));
        break;
    }
}

void TRuffleControl::Crashed(const std::string& why) {
    // Before the movie has started, its error has already gone through Failed, which reloads
    // the page once or says what went wrong.
    if (FSession.LoadPending())
        return;
    ShowProblem(ruffle::EngineStoppedText(FMovieName, why));
}

void TRuffleControl::OpenIfWebAddress(const std::string& uri) {
    if (IsWebAddress(uri) && FHost.openExternal)
        FHost.openExternal(uri);
}

void TRuffleControl::OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer self) {
    auto* control = static_cast<TRuffleControl*>(self);
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (!message || !jsc_value_is_object(message))
        return;
    const std::string type = StringProperty(message, "type");
    if (type == "ready") {
        // The view is put on the screen only now, under the cover. From the page's commit to
        // its first layout the web process holds back drawing; a view drawn then makes WebKit
        // wait here for a drawing that cannot come, up to half a second each time, while the
        // page waits for this process to pass on its own bytes (one start in ten lost 0.5-1 s
        // so).
        gtk_widget_show(GTK_WIDGET(control->FView.get()));
        control->FSession.PageReady();
    } else if (type == "started") {
        control->FSession.EngineReady();
    } else if (type == "loaded") {
        control->FSession.MovieLoaded();
        control->FLoadTimer.reset();
        control->ShowPlaying();
        // The keyboard goes to the movie from the start, as in Flash Player's window.
        control->RunScript("malvesta.prepareKeyboard();");
    } else if (type == "press") {
        control->PressPlayer();
    } else if (type == "error") {
        control->Failed(StringProperty(message, "message"));
    } else if (type == "crash") {
        control->Crashed(StringProperty(message, "message"));
    } else if (type == "fscommand") {
        std::u16string command = Utf8ToUtf16(StringProperty(message, "command"));
        std::u16string args = Utf8ToUtf16(StringProperty(message, "args"));
        if (control->FHost.traceCommands)
            std::fprintf(stderr, "malvesta: %s\n", ruffle::CommandTrace(command, args).c_str());
        control->Deliver(std::move(command), std::move(args));
    }
}

void TRuffleControl::Deliver(std::u16string command, std::u16string args) {
    FCommands.emplace_back(std::move(command), std::move(args));
    if (FDelivering)
        return; // the running handler's loop takes it next
    FDelivering = true;
    while (!FCommands.empty()) {
        auto [c, a] = std::move(FCommands.front());
        FCommands.pop_front();
        // A copy: the handler may replace the control's handler while it runs (a close takes
        // it away, and the commands still waiting then go nowhere).
        TFSCommandHandler handler = FOnFSCommand;
        if (handler)
            handler(c, a);
    }
    FDelivering = false;
}

gboolean TRuffleControl::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
    auto* control = static_cast<TRuffleControl*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* raw = request ? webkit_uri_request_get_uri(request) : nullptr;
    const std::string uri = raw ? raw : "";
    // The view stays on the player page: only the loads of it that we started go ahead.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && control->FPageRequested &&
        uri == ruffle::kPageUrl) {
        control->FPageRequested = false;
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // The engine hands the user a file (FileReference.save) by following a link to the file's
    // bytes in the page: that becomes a download, whose destination the user picks.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        uri.starts_with(std::string("blob:") + ruffle::kOrigin + "/")) {
        webkit_policy_decision_download(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    control->OpenIfWebAddress(AddressOf(action));
    return TRUE;
}

GtkWidget* TRuffleControl::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    static_cast<TRuffleControl*>(self)->OpenIfWebAddress(AddressOf(action));
    return nullptr; // no second window
}

void TRuffleControl::OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                         gpointer self) {
    static_cast<TRuffleControl*>(self)->Failed("the web process ended");
}

gboolean TRuffleControl::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                      gpointer self) {
    // A navigation we refused reports itself as cancelled; that is no failure.
    if (error && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        return TRUE;
    if (error && g_error_matches(error, WEBKIT_POLICY_ERROR,
                                 WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return TRUE;
    static_cast<TRuffleControl*>(self)->Failed(error ? error->message : "the page did not load");
    return TRUE;
}

void TRuffleControl::OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto* control = static_cast<TRuffleControl*>(self);
    TDownload held{RefObject(download), {}};
    held.decide = TUniqueSignal(download, g_signal_connect(download, "decide-destination",
                                                           G_CALLBACK(OnDecideDestination), self));
    control->FDownloads.push_back(std::move(held));
}

gboolean TRuffleControl::OnDecideDestination(WebKitDownload* download, gchar* suggestedName,
                                             gpointer self) {
    auto* control = static_cast<TRuffleControl*>(self);
    // Never into a folder of WebKit's choosing: the user picks the file, or nothing is written.
    std::optional<std::string> chosen;
    if (const TDownloadHandler handler = control->FOnDownload)
        chosen = handler(suggestedName ? suggestedName : "");
    TUniqueChars uri(chosen ? g_filename_to_uri(chosen->c_str(), nullptr, nullptr) : nullptr);
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // The dialog has asked before replacing a file.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

namespace {

fs::path ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

} // namespace

fs::path WebExtensionFolder() {
    const fs::path folder = ProgramFolder();
    for (const fs::path& candidate :
         {folder / "web-extension", folder.parent_path() / "lib" / "malvesta" / "web-extension"}) {
        std::error_code ec;
        if (fs::is_regular_file(candidate / MALVESTA_WEB_EXTENSION_FILE, ec))
            return candidate;
    }
    return {};
}

fs::path DefaultAssetFolder() {
    return ruffle::DefaultEngineFolder(ProgramFolder());
}

void PrepareEngineEnvironment() {
    // The engine sets itself up (its script library, fonts, renderer) in WebAssembly code that
    // runs only once. JavaScriptCore hands WebAssembly functions that have run for a while to
    // its optimising compiler; during the set-up those compiles cost more than they bring (about
    // 6% of the time to the movie's first command). Raised thresholds leave that compiler to
    // code that stays hot while a movie plays. The web process inherits these options from our
    // environment; a value the user set stays.
    g_setenv("JSC_thresholdForOMGOptimizeAfterWarmUp", "2000000", FALSE);
    g_setenv("JSC_thresholdForOMGOptimizeSoon", "2000000", FALSE);
    // WebKit's DMA-BUF renderer hands the web process's frames over through a GPU's render
    // node. Without one (software rendering on a virtual display) it sets up EGL and probes for
    // buffer sharing in this process for nothing before the web process can start; the other
    // renderer draws the same with less memory. A choice the user made in the environment stays.
    if (!HasRenderNode())
        g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

TRuffleFactory::TRuffleFactory(TRuffleHost host) : FHost(std::move(host)) {}

TRuffleFactory::~TRuffleFactory() {
    FReleaseIdle.reset();
    FReleased.clear();
}

void TRuffleFactory::Prepare() {
    try {
        FPrepared = std::make_unique<TRuffleControl>(FHost);
    } catch (...) {
        FPrepareError = std::current_exception();
    }
}

void TRuffleFactory::SetParent(GtkContainer* parent) {
    FHost.parent = parent;
    if (FPrepared)
        FPrepared->SetParent(parent);
}

void TRuffleFactory::Release(std::unique_ptr<IFlashControl> control) {
    control->SetOnFSCommand(nullptr);
    control->SetOnDownload(nullptr);
    FReleased.push_back(std::move(control));
    if (!FReleaseIdle)
        FReleaseIdle.reset(g_idle_add(
            [](gpointer self) -> gboolean {
                auto* factory = static_cast<TRuffleFactory*>(self);
                factory->FReleaseIdle.release(); // the source removes itself
                factory->FReleased.clear();
                return G_SOURCE_REMOVE;
            },
            this));
}

std::unique_ptr<IFlashControl> TRuffleFactory::Create() {
    try {
        if (FPrepareError)
            std::rethrow_exception(std::exchange(FPrepareError, nullptr));
        if (FPrepared)
            return std::move(FPrepared);
        return std::make_unique<TRuffleControl>(FHost);
    } catch (const std::exception& e) {
        FFailure = e.what();
        throw;
    }
}

} // namespace malvesta::gtk
