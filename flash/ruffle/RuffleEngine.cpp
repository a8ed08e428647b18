/*
 * Builds the page that hosts the engine and the scripts sent to it, words the messages about a
 * movie that fails, and tracks a load through a session. A load starts as TLoadOptions, becomes
 * JSON in LoadJson and a malvesta.load call in LoadScript, and goes out through the session's Run.
 * PageCallMessage turns such a call into a JSON message, and ParsePageMessage reads the JSON that
 * comes from the page. The session remembers what it is told before the page is ready, and
 * PageReady then sends it. Failure decides from the reports received so far whether the page is
 * reloaded once or the movie given up.
 */
#include "flash/ruffle/RuffleEngine.h"

#include "codec/Hex.h"
#include "codec/Utf.h"
#include "flash/ruffle/DeviceFonts.h"
#include "flash/ruffle/RuffleScheme.h"

#include <stdexcept>

namespace malvesta::ruffle {

// The origin comes without a trailing slash, since each source appends its own path. With
// default-src 'none', a kind of resource not named here is refused, so a new kind needs its own
// entry. A source path ending in a slash covers what lies below it: scripts load from /app/ alone,
// while images, media, fonts and connections may use the whole origin.
std::string ContentSecurityPolicy(std::string_view pageOrigin) {
    const std::string origin(pageOrigin);
    return "default-src 'none'; "
           "script-src " +
           origin + "/app/ 'wasm-unsafe-eval'; " + //
           "connect-src " + origin + "/; " +       //
           "img-src " + origin + "/ blob: data:; " + "media-src " + origin + "/ blob: data:; " +
           "font-src " + origin + "/ data:; " +
           // The engine styles its own element; styles cannot run script.
           "style-src 'unsafe-inline'; "
           "worker-src 'none'; object-src 'none'; frame-src 'none'; "
           "base-uri 'none'; "
           // The engine follows an AVM2 movie's navigateToURL by submitting a form; the
           // navigation it starts goes to the desktop's browser, as a link's does.
           "form-action http: https:";
}

// An empty deviceFonts leaves the data-fonts attribute out altogether.
std::string PlayerPage(TRenderer renderer, std::string_view origin, std::string_view deviceFonts) {
    std::string fonts;
    if (!deviceFonts.empty()) {
        // Starts with the quote that ends data-renderer's value and leaves its own value open; the
        // quote and bracket that follow in the page text close whichever attribute came last.
        fonts = "\" data-fonts=\"";
        // The JSON is full of double quotes, which would end the attribute early, so they become
        // entities. Going character by character keeps the ampersand of an inserted entity from
        // being replaced again.
        for (char c : DeviceFontsJson(deviceFonts)) {
            if (c == '"')
                fonts += "&quot;";
            else if (c == '&')
                fonts += "&amp;";
            else
                fonts += c;
        }
    }
    // The three scripts carry neither async nor defer, so they run in this order: early.js before
    // the engine's script, player.js after both.
    return "<!DOCTYPE html>\n"
           "<html>\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
           ContentSecurityPolicy(origin) +
           "\">\n"
           "<title>Malvesta</title>\n"
           "<style>html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden;"
           "background:#ffffff}#stage,#stage>*{display:block;width:100%;height:100%}</style>\n"
           "</head>\n<body data-renderer=\"" +
           (renderer == TRenderer::Canvas ? "canvas" : "webgl") + fonts +
           "\">\n<div id=\"stage\"></div>\n"
           "<script src=\"early.js\"></script>\n"
           "<script src=\"ruffle/ruffle.js\"></script>\n"
           "<script src=\"player.js\"></script>\n"
           "</body>\n</html>\n";
}

// Works on UTF-16 units and yields plain ASCII, so the result survives any later change of
// encoding. A character outside the basic plane is two units and becomes two escapes, which JSON
// reads back as a surrogate pair; a lone surrogate passes through in the same way.
std::string JsonString(std::u16string_view text) {
    std::string out = "\"";
    for (char16_t c : text) {
        if (c == u'"' || c == u'\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\u";
            AppendHex(out, c, 4);
        }
    }
    out.push_back('"');
    return out;
}

// Expects a colour from 0 to 0xFFFFFF, which six digits can hold: 0x102030 gives #102030.
std::string CssColor(std::int32_t rgb) {
    std::string out = "#";
    AppendHex(out, static_cast<std::uint32_t>(rgb), 6);
    return out;
}

namespace {
// Keeps a trace on one line, with visible bounds for each text: quotes, backslashes and control
// characters are escaped, while other characters stay readable as UTF-8.
std::string QuotedForTrace(std::u16string_view text) {
    std::string out = "\"";
    for (const char c : Utf16ToUtf8(text)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The cast matters where char is signed: the bytes of a non-ASCII character would be
            // negative there, compare below 0x20 and be split into hex escapes.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                out += "\\x";
                AppendHex(out, static_cast<unsigned char>(c), 2);
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}
} // namespace

// An empty result means that the movie has no fault. The check's own message is used for a bad
// stream, whose case leaves the switch for the last return; a cut-off movie shows the byte counts
// instead.
std::string MovieProblem(std::string_view file, const swf::TMovieCheck& check) {
    const std::string name(file);
    switch (check.fault) {
    case swf::TMovieFault::None:
        return {};
    case swf::TMovieFault::NotAMovie:
        return name + " is not a Flash movie";
    case swf::TMovieFault::CutOff:
        return name + " is cut off (" + std::to_string(check.have) + " of " +
               std::to_string(check.want) + " bytes)";
    case swf::TMovieFault::BadStream:
        break;
    }
    return name + " cannot be read (" + check.message + ")";
}

std::string EngineStoppedText(std::string_view movie, std::string_view reason) {
    return std::string(movie) + " cannot play: the engine stopped (" + std::string(reason) + ")";
}

// The two flags choose among four texts. The reason in why appears when something failed; after a
// timeout it is ignored, as there is none to give.
std::string GiveUpText(std::string_view movie, bool engineStarted, bool timedOut,
                       std::string_view why) {
    const std::string name(movie);
    if (engineStarted)
        return timedOut ? name + " cannot play: the movie did not start in time"
                        : name + " cannot be read (" + std::string(why) + ")";
    return name + " cannot play: the engine did not start" +
           (timedOut ? std::string() : " (" + std::string(why) + ")");
}

std::string CommandTrace(std::u16string_view command, std::u16string_view args) {
    return "FSCommand " + QuotedForTrace(command) + " " + QuotedForTrace(args);
}

namespace {
// Widens char by char without decoding, so the text has to be ASCII, with other characters already
// percent-encoded in a URL.
std::u16string Widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}
} // namespace

// The URL, names and values go through JsonString because they can hold any character; the colour
// and the menu word are made here from fixed characters and need no escaping. One parameter x with
// value 1 gives "parameters":{"x":"1"}, and none gives an empty object.
std::string LoadJson(const TLoadOptions& options) {
    std::string json = "{\"url\":" + JsonString(Widen(options.url)) + ",\"parameters\":{";
    bool first = true;
    for (const auto& [name, value] : options.parameters) {
        if (!first)
            json += ',';
        json += JsonString(name) + ':' + JsonString(value);
        first = false;
    }
    json += "},\"backgroundColor\":\"" + CssColor(options.backgroundRgb) + "\",\"contextMenu\":\"" +
            (options.fullMenu ? "on" : "off") + "\"}";
    return json;
}

std::string LoadScript(const TLoadOptions& options) {
    return "malvesta.load(" + LoadJson(options) + ");";
}

// Takes a call apart by its text: malvesta.setMouse(true); gives the call setMouse with the
// argument true. The argument is copied unchanged, so it must already be one JSON value. A script
// of another form gives an empty string.
std::string PageCallMessage(std::string_view script) {
    constexpr std::string_view prefix = "malvesta.";
    constexpr std::string_view suffix = ");";
    // The prefix is compared first, which also rules out scripts too short for the subtraction in
    // the suffix test. The smallest size leaves room for one character besides the suffix.
    if (script.substr(0, prefix.size()) != prefix || script.size() < prefix.size() + 3 ||
        script.substr(script.size() - suffix.size()) != suffix)
        return {};
    const std::string_view call = script.substr(prefix.size());
    // The name ends at the first parenthesis, and the suffix is cut from the end, so parentheses
    // within the argument do no harm.
    const std::size_t open = call.find('(');
    if (open == std::string_view::npos || open == 0)
        return {};
    // Letters alone are allowed, so the name can stand between quotes in the message without
    // escaping.
    for (char c : call.substr(0, open))
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z'))
            return {};
    // For setMouse(true); the length is 15 and open is 8, which leaves 15 - 8 - 1 - 2 = 4
    // characters. It cannot go below zero, because the parenthesis found stands before the two
    // characters of the suffix.
    const std::string_view argument = call.substr(open + 1, call.size() - open - 1 - suffix.size());
    return "{\"call\":\"" + std::string(call.substr(0, open)) +
           "\",\"argument\":" + std::string(argument) + "}";
}

namespace {

// Reads one JSON value of a message, keeping strings and skipping everything else.
class TJsonReader {
public:
    // Holds a view, so the text must outlive the reader.
    explicit TJsonReader(std::u16string_view text) : FText(text) {}

    // Reads a whole message, which must be one object with nothing but blanks after it. Unknown
    // names are passed over, a repeated name keeps its last string, and a known name with a value
    // that is no string leaves its field as it was. On false, out may be partly filled.
    bool Object(TPageMessage& out) {
        Blank();
        if (!Take(u'{'))
            return false;
        Blank();
        if (Take(u'}'))
            return End();
        while (true) {
            // Fresh for each member, because String appends to what it is given.
            std::u16string name, value;
            Blank();
            if (!String(name))
                return false;
            Blank();
            if (!Take(u':'))
                return false;
            Blank();
            if (Peek() == u'"') {
                if (!String(value))
                    return false;
                if (name == u"type")
                    out.type = std::move(value);
                else if (name == u"message")
                    out.message = std::move(value);
                else if (name == u"command")
                    out.command = std::move(value);
                else if (name == u"args")
                    out.args = std::move(value);
            } else if (!Skip()) {
                return false;
            }
            Blank();
            if (Take(u'}'))
                return End();
            // After a comma the loop demands another name, so a trailing comma before the closing
            // brace fails.
            if (!Take(u','))
                return false;
        }
    }

private:
    // Gives a null character at the end of the text, so callers can compare without a bounds check
    // of their own.
    char16_t Peek() const { return FAt < FText.size() ? FText[FAt] : u'\0'; }
    bool Take(char16_t c) {
        // The position is tested as well, since a null from Peek may stand for the end rather than
        // for a character.
        if (Peek() != c || FAt >= FText.size())
            return false;
        ++FAt;
        return true;
    }
    void Blank() {
        while (FAt < FText.size() && (FText[FAt] == u' ' || FText[FAt] == u'\t' ||
                                      FText[FAt] == u'\n' || FText[FAt] == u'\r'))
            ++FAt;
    }
    bool End() {
        Blank();
        return FAt == FText.size();
    }
    static int Hex(char16_t c) {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }
    // Appends the unescaped text and leaves FAt just past the closing quote. Raw control
    // characters, unknown escapes and a text that ends before the quote all fail.
    bool String(std::u16string& out) {
        if (!Take(u'"'))
            return false;
        while (FAt < FText.size()) {
            const char16_t c = FText[FAt++];
            if (c == u'"')
                return true;
            if (c < 0x20)
                return false;
            if (c != u'\\') {
                out.push_back(c);
                continue;
            }
            if (FAt >= FText.size())
                return false;
            const char16_t e = FText[FAt++];
            switch (e) {
            case u'"':
            case u'\\':
            case u'/':
                out.push_back(e);
                break;
            case u'b':
                out.push_back(u'\b');
                break;
            case u'f':
                out.push_back(u'\f');
                break;
            case u'n':
                out.push_back(u'\n');
                break;
            case u'r':
                out.push_back(u'\r');
                break;
            case u't':
                out.push_back(u'\t');
                break;
            case u'u': {
                // Makes sure that four digits remain, so the loop below can read them without
                // further checks.
                if (FAt + 4 > FText.size())
                    return false;
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = Hex(FText[FAt++]);
                    if (h < 0)
                        return false;
                    unit = unit * 16 + h;
                }
                // Each escape is one UTF-16 unit, so the two halves of a surrogate pair join up
                // again simply by being appended in turn. For 0041 the sum runs 0, 0, 4, 65, the
                // letter A.
                out.push_back(static_cast<char16_t>(unit));
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }
    // A number, literal, array or object: its extent, with strings inside read as strings.
    bool Skip() {
        // Counts the open brackets instead of recursing, so deep nesting costs no stack. For
        // [1,[2]] it runs 1, 2, 1, 0 and the loop ends; a plain number or literal leaves it at 0
        // and ends after one pass.
        int depth = 0;
        std::u16string ignored;
        do {
            Blank();
            const char16_t c = Peek();
            if (c == u'"') {
                ignored.clear();
                if (!String(ignored))
                    return false;
            } else if (c == u'{' || c == u'[') {
                ++depth;
                ++FAt;
            } else if (c == u'}' || c == u']') {
                if (depth == 0)
                    return false;
                --depth;
                ++FAt;
            } else if (c == u',' || c == u':') {
                // At depth 0 the value itself is still to come, so a comma or colon here means
                // that it is missing, as in {"a":,"b":1}.
                if (depth == 0)
                    return false;
                ++FAt;
            } else if ((c >= u'0' && c <= u'9') || c == u'-' || (c >= u'a' && c <= u'z')) {
                const std::size_t from = FAt;
                while (FAt < FText.size() &&
                       ((FText[FAt] >= u'0' && FText[FAt] <= u'9') || FText[FAt] == u'-' ||
                        FText[FAt] == u'+' || FText[FAt] == u'.' ||
                        (FText[FAt] >= u'a' && FText[FAt] <= u'z') || FText[FAt] == u'E'))
                    ++FAt;
                if (FAt == from)
                    return false;
            } else {
                return false;
            }
        } while (depth > 0);
        return true;
    }

    std::u16string_view FText;
    std::size_t FAt = 0;
};

} // namespace

// Fills a local message and returns it only after a complete read, so a caller never sees the
// fields of a half-read one.
std::optional<TPageMessage> ParsePageMessage(std::u16string_view json) {
    TPageMessage message;
    if (!TJsonReader(json).Object(message))
        return std::nullopt;
    return message;
}

// Without a runner the script is dropped, not queued; whatever has to reach the page later is kept
// in the session's fields.
void TRuffleSession::Run(const std::string& script) {
    if (FRun)
        FRun(script);
}

void TRuffleSession::SetBackgroundColor(std::int32_t rgb) {
    // The mask keeps the colour within the six digits of CssColor: -1 becomes 0xFFFFFF.
    FBackground = rgb & 0xFFFFFF;
    if (FPageReady)
        Run("malvesta.setBackground(\"" + CssColor(FBackground) + "\");");
}

// Before Play this just stores the address. While playing it loads the new movie at once, without
// the variables set for the first one, and gives it a reload of its own by clearing FReloaded.
void TRuffleSession::SetMovieUrl(std::string url) {
    FMovie = std::move(url);
    if (!FPlaying)
        return;
    FCurrent = TLoadOptions{FMovie, {}, FBackground, FMenu};
    FReloaded = false;
    SendLoad();
}

// Throws once playing, because the variables travel with the load. Setting a name again replaces
// its value in place, so each name is sent once and keeps its first position.
void TRuffleSession::SetVariable(const std::u16string& name, const std::u16string& value) {
    if (FPlaying)
        throw std::runtime_error("The movie is already playing; its variables cannot be set");
    for (auto& variable : FVariables) {
        if (variable.first == name) {
            variable.second = value;
            return;
        }
    }
    FVariables.emplace_back(name, value);
}

// Without a movie this returns before FPlaying is set, so Play can be called again once there is
// an address. A second call while playing does nothing.
void TRuffleSession::Play() {
    if (FPlaying || FMovie.empty())
        return;
    FPlaying = true;
    // A copy of the settings, so that PageReady can send the same load again after a reload.
    FCurrent = TLoadOptions{FMovie, FVariables, FBackground, FMenu};
    FReloaded = false;
    SendLoad();
}

void TRuffleSession::SetProcessMouseMessages(bool on) {
    FMouse = on;
    if (FPageReady)
        Run(std::string("malvesta.setMouse(") + (on ? "true" : "false") + ");");
}

// Resets the reports before the script runs, so that what the page answers counts for this load.
// If the page is not ready, the load stays pending and PageReady sends it.
void TRuffleSession::SendLoad() {
    FHaveLoad = true;
    FLoaded = false;
    FEngineStarted = false; // each load makes the engine afresh
    ++FGeneration;
    if (FPageReady)
        Run(LoadScript(FCurrent));
}

// Called for the first page and again after a reload. Background and mouse state go first, so they
// are in place when the movie loads. The load follows unless it has already succeeded, which
// covers one requested too early as well as one lost with the old page.
void TRuffleSession::PageReady() {
    FPageReady = true;
    Run("malvesta.setBackground(\"" + CssColor(FBackground) + "\");");
    Run(std::string("malvesta.setMouse(") + (FMouse ? "true" : "false") + ");");
    if (FHaveLoad && !FLoaded)
        Run(LoadScript(FCurrent));
}

// Reports that come before the first load are ignored here and in MovieLoaded, as there is no load
// for them to belong to.
void TRuffleSession::EngineReady() {
    if (FHaveLoad)
        FEngineStarted = true;
}

void TRuffleSession::MovieLoaded() {
    if (FHaveLoad)
        FLoaded = true;
}

// A failure counts while a load is pending. If the engine had not started, the first one gives
// Reload and a second gives GiveUp; once the engine has started, the first already gives GiveUp.
TRuffleSession::TRecovery TRuffleSession::Failure() {
    if (!FHaveLoad || FLoaded)
        return TRecovery::None;
    if (FReloaded || FEngineStarted)
        return TRecovery::GiveUp;
    FReloaded = true;
    // Holds scripts back until the reloaded page calls PageReady, which sends the pending load
    // again. The new generation sets this attempt apart from the one that failed.
    FPageReady = false;
    ++FGeneration;
    return TRecovery::Reload;
}

} // namespace malvesta::ruffle
