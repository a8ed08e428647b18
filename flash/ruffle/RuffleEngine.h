#pragma once
// The engine that takes the player control's place on Linux: Ruffle's web build in a web view.
// This is its portable half: the page and its policy, and the session that turns the control's
// calls into the page's loads. The web view itself lives in flash/gtk/Ruffle_gtk.cpp.

#include "flash/ruffle/RuffleScheme.h"
#include "swf/SwfReader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace malvesta::ruffle {

// The page's Content-Security-Policy: only the asset folder's scripts run; no inline script,
// no javascript: address, no eval (WebAssembly compilation is allowed for the engine); fetches
// stay on our scheme.
// origin is the page's own (kOrigin, or kInterceptOrigin in WebView2).
std::string ContentSecurityPolicy(std::string_view origin = kOrigin);
// How the engine draws: WebGL where a GPU does the work; Canvas 2D on a software rasteriser,
// where WebGL would first load a shader compiler and compile every shader on the CPU.
enum class TRenderer { WebGL, Canvas };

// The player page. It holds no script of its own: Ruffle's and ours come from the asset folder.
// Its body names the renderer for our script (data-renderer="webgl" or "canvas") and, when the
// host has device fonts made from the system's fonts at deviceFonts (an address below origin),
// them too (data-fonts: DeviceFontsJson).
std::string PlayerPage(TRenderer renderer, std::string_view origin = kOrigin,
                       std::string_view deviceFonts = {});

// A JSON string literal of UTF-16 text: pure ASCII, every other character (including a lone
// surrogate) written as a \u escape, so the page receives exactly these code units.
std::string JsonString(std::u16string_view text);
// "#rrggbb" of a 0xRRGGBB value; the highest byte is dropped.
std::string CssColor(std::int32_t rgb);

// What keeps a movie from playing, as the window and standard error say it: "FILE is not a
// Flash movie", "FILE is cut off (N of M bytes)", "FILE cannot be read (why)". Empty when the
// check found no fault. file is the name as it should appear (UTF-8).
std::string MovieProblem(std::string_view file, const swf::TMovieCheck& check);
// What the player says when the engine stops a movie it was playing: the movie's name and the
// engine's reason.
std::string EngineStoppedText(std::string_view movie, std::string_view reason);
// What the player says when a load is given up: before the engine was up, "the engine did not
// start" (with the page's reason, unless the load timed out); after, the movie did not start in
// time or could not be read.
std::string GiveUpText(std::string_view movie, bool engineStarted, bool timedOut,
                       std::string_view why);

// The line --trace-commands writes for a command from the movie, as UTF-8:
// FSCommand "save" "Score: 3\nName: Zoë". Quotes, backslashes and control characters are
// escaped, so one command is one line.
std::string CommandTrace(std::u16string_view command, std::u16string_view args);

struct TLoadOptions {
    std::string url;
    // Movie variables, in the order first set; they reach the movie as its load parameters.
    std::vector<std::pair<std::u16string, std::u16string>> parameters;
    std::int32_t backgroundRgb = 0xFFFFFF;
    bool fullMenu = true;
};
// The options of a load as the page's malvesta.load takes them: {"url", "parameters",
// "backgroundColor", "contextMenu"}.
std::string LoadJson(const TLoadOptions& options);
// The page call that loads a movie: malvesta.load({...}).
std::string LoadScript(const TLoadOptions& options);

// A page call of the session (malvesta.NAME(ARGUMENT);) as the message a host that posts
// messages to the page sends instead of running script: {"call":"NAME","argument":ARGUMENT}.
// Empty for anything that is not such a call.
std::string PageCallMessage(std::string_view script);

// A message the page posted ({type: ready|started|loaded|error|fscommand, ...}), read from its
// JSON text: the string members the protocol knows, each decoded to UTF-16. Members of other
// kinds are skipped. Nothing when the text is not one JSON object.
struct TPageMessage {
    std::u16string type;
    std::u16string message; // "error"
    std::u16string command; // "fscommand"
    std::u16string args;    // "fscommand"
};
std::optional<TPageMessage> ParsePageMessage(std::u16string_view json);

// Ruffle has no way to set a variable of a running movie, so variables set before Play travel
// with the load. Setting Movie before Play only records it; Play (once the page is ready) loads
// it; a Movie set while playing loads at once, without the earlier variables, as another movie
// loaded into the control would start without them.
class TRuffleSession {
public:
    using TRunScript = std::function<void(const std::string& script)>;

    enum class TRecovery {
        None,   // nothing to do: the movie had loaded, or no load was under way
        Reload, // the engine failed to start: reload the page once; PageReady then sends the
                // same load again
        GiveUp, // the one reload did not help either, or the engine started and the movie
                // failed (EngineStarted says which)
    };

    explicit TRuffleSession(TRunScript run) : FRun(std::move(run)) {}

    void SetMenu(bool full) { FMenu = full; }
    bool Menu() const { return FMenu; }
    void SetBackgroundColor(std::int32_t rgb);
    // A served address (MovieUrl); the front maps the control's path to it.
    void SetMovieUrl(std::string url);
    // Throws std::runtime_error once the movie plays.
    void SetVariable(const std::u16string& name, const std::u16string& value);
    void Play();
    void SetProcessMouseMessages(bool on);

    // The page's script is running and can take loads.
    void PageReady();
    // The engine has been made for the last load and fetches its movie.
    void EngineReady();
    // The movie of the last load has started.
    void MovieLoaded();
    // The page reported an error, or the last load timed out. Only a failure before the
    // engine is up reloads the page; a movie the engine took and could not start stays failed.
    TRecovery Failure();

    bool EngineStarted() const { return FEngineStarted; }
    // The load under way or done (empty before Play), and the mouse switch.
    const TLoadOptions& CurrentLoad() const { return FCurrent; }
    bool ProcessMouseMessages() const { return FMouse; }

    bool Playing() const { return FPlaying; }
    // Counts the loads sent; a load timer remembers the value it was started for.
    unsigned LoadGeneration() const { return FGeneration; }
    bool LoadPending() const { return FGeneration > 0 && !FLoaded; }

private:
    void SendLoad();
    void Run(const std::string& script);

    TRunScript FRun;
    bool FMenu = true;
    std::int32_t FBackground = 0xFFFFFF;
    std::string FMovie;
    std::vector<std::pair<std::u16string, std::u16string>> FVariables;
    bool FPlaying = false;
    bool FPageReady = false;
    bool FMouse = true;
    TLoadOptions FCurrent; // the load under way or done, sent again after a reload
    bool FHaveLoad = false;
    bool FLoaded = false;
    bool FReloaded = false;      // the current load has had its one reload
    bool FEngineStarted = false; // the engine is up for the current load
    unsigned FGeneration = 0;
};

} // namespace malvesta::ruffle
