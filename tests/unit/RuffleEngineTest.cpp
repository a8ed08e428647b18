// The Ruffle engine's portable half: page policy, load scripts and the load session.
#include "flash/ruffle/RuffleEngine.h"

#include "codec/Utf.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace malvesta::ruffle;
using malvesta::Utf16ToUtf8;

namespace {
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
} // namespace

TEST(RufflePage, PolicyBlocksInlineScriptAndEval) {
    std::string csp = ContentSecurityPolicy();
    auto scriptSrc = csp.substr(csp.find("script-src"));
    scriptSrc = scriptSrc.substr(0, scriptSrc.find(';'));
    EXPECT_EQ(scriptSrc, "script-src malvesta://player/app/ 'wasm-unsafe-eval'");
    EXPECT_EQ(csp.find("'unsafe-eval'"), std::string::npos);
    EXPECT_EQ(Count(csp, "'unsafe-inline'"), 1u); // styles only
    EXPECT_NE(csp.find("style-src 'unsafe-inline'"), std::string::npos);
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(csp.find("object-src 'none'"), std::string::npos);
}

TEST(RufflePage, PageCarriesThePolicyAndNoInlineScript) {
    std::string page = PlayerPage(TRenderer::WebGL);
    EXPECT_NE(page.find("http-equiv=\"Content-Security-Policy\" content=\"" +
                        ContentSecurityPolicy() + "\""),
              std::string::npos);
    // Every script element has a src and an empty body.
    EXPECT_EQ(Count(page, "<script"), 3u);
    EXPECT_EQ(Count(page, "<script src=\""), 3u);
    EXPECT_EQ(Count(page, "\"></script>"), 3u);
    // The early fetch must be in place before the engine's script asks for its WebAssembly.
    EXPECT_LT(page.find("\"early.js\""), page.find("ruffle/ruffle.js"));
    EXPECT_LT(page.find("ruffle/ruffle.js"), page.find("player.js"));
    EXPECT_EQ(page.find("on"
                        "load="),
              std::string::npos);
}

TEST(RufflePage, BodyNamesTheRendererAndTheDeviceFonts) {
    EXPECT_NE(PlayerPage(TRenderer::WebGL).find("<body data-renderer=\"webgl\">"),
              std::string::npos);
    EXPECT_NE(PlayerPage(TRenderer::Canvas).find("<body data-renderer=\"canvas\">"),
              std::string::npos);
    // The fonts as the page's script reads them: the JSON of DeviceFontsJson in the attribute.
    const std::string page =
        PlayerPage(TRenderer::Canvas, kOrigin, "malvesta://player/app/fonts/device.ttc");
    EXPECT_NE(page.find("<body data-renderer=\"canvas\" data-fonts=\"{&quot;sources&quot;:"
                        "[&quot;malvesta://player/app/fonts/device.ttc&quot;],&quot;defaults&quot;:"
                        "{&quot;sans&quot;:[&quot;Malvesta Device Sans&quot;],&quot;serif&quot;:"
                        "[&quot;Malvesta Device Serif&quot;],&quot;typewriter&quot;:"
                        "[&quot;Malvesta Device Typewriter&quot;]}}\">"),
              std::string::npos);
}

TEST(RuffleProblems, AGivenUpLoadSaysWhichPartFailed) {
    struct TCase {
        bool engineStarted, timedOut;
        const char* expected;
    };
    const TCase cases[] = {
        {false, false, "quiz.swf cannot play: the engine did not start (out of memory)"},
        {false, true, "quiz.swf cannot play: the engine did not start"},
        {true, false, "quiz.swf cannot be read (out of memory)"},
        {true, true, "quiz.swf cannot play: the movie did not start in time"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GiveUpText("quiz.swf", c.engineStarted, c.timedOut, "out of memory"), c.expected)
            << c.engineStarted << c.timedOut;
}

TEST(RuffleLoad, JsonKeepsEveryCodeUnit) {
    EXPECT_EQ(JsonString(u"2.00"), "\"2.00\"");
    EXPECT_EQ(JsonString(u"a\"b\\c\n</script>"), "\"a\\\"b\\\\c\\u000a</script>\"");
    EXPECT_EQ(JsonString(u"\u00e9\u2028\U0001F600"), "\"\\u00e9\\u2028\\ud83d\\ude00\"");
    EXPECT_EQ(JsonString(std::u16string(1, char16_t(0xD800))), "\"\\ud800\"");
    EXPECT_EQ(JsonString(std::u16string(1, u'\0')), "\"\\u0000\"");
}

TEST(RuffleLoad, ScriptCarriesUrlVariablesColourAndMenu) {
    TLoadOptions options{"malvesta://player/movie/Quiz1.swf",
                         {{u"varw", u"2.00"}, {u"n\u00e9", u"x"}},
                         0x0A0B0C,
                         false};
    EXPECT_EQ(LoadScript(options),
              "malvesta.load({\"url\":\"malvesta://player/movie/Quiz1.swf\",\"parameters\":"
              "{\"varw\":\"2.00\",\"n\\u00e9\":\"x\"},\"backgroundColor\":\"#0a0b0c\","
              "\"contextMenu\":\"off\"});");
    options.fullMenu = true;
    options.parameters.clear();
    options.backgroundRgb = static_cast<std::int32_t>(0xFFFF0000u);
    EXPECT_EQ(LoadScript(options),
              "malvesta.load({\"url\":\"malvesta://player/movie/Quiz1.swf\",\"parameters\":{},"
              "\"backgroundColor\":\"#ff0000\",\"contextMenu\":\"on\"});");
}

class RuffleSessionTest : public ::testing::Test {
protected:
    std::vector<std::string> scripts;
    TRuffleSession session{[this](const std::string& s) { scripts.push_back(s); }};

    std::vector<std::string> Loads() const {
        std::vector<std::string> loads;
        for (const auto& s : scripts)
            if (s.rfind("malvesta.load(", 0) == 0)
                loads.push_back(s);
        return loads;
    }
    static std::string Load(const std::string& url, const std::string& params, const char* bg,
                            const char* menu) {
        return "malvesta.load({\"url\":\"" + url + "\",\"parameters\":{" + params +
               "},\"backgroundColor\":\"" + bg + "\",\"contextMenu\":\"" + menu + "\"});";
    }
};

TEST_F(RuffleSessionTest, VariablesSetBeforePlayTravelWithTheLoad) {
    session.SetMenu(false);
    session.SetBackgroundColor(0x336699);
    session.SetMovieUrl("malvesta://player/movie/Quiz1.swf");
    session.SetVariable(u"varw", u"1.00");
    session.SetVariable(u"other", u"x");
    session.SetVariable(u"varw", u"2.00"); // the last value wins, in the first place
    EXPECT_TRUE(Loads().empty());          // nothing loads before Play
    session.Play();
    EXPECT_TRUE(Loads().empty()); // the page is not ready yet
    EXPECT_TRUE(session.LoadPending());
    session.PageReady();
    ASSERT_EQ(Loads().size(), 1u);
    EXPECT_EQ(Loads()[0], Load("malvesta://player/movie/Quiz1.swf",
                               "\"varw\":\"2.00\",\"other\":\"x\"", "#336699", "off"));
    EXPECT_FALSE(session.Menu());
    session.MovieLoaded();
    EXPECT_FALSE(session.LoadPending());
    EXPECT_THROW(session.SetVariable(u"varw", u"3.00"), std::runtime_error);
}

TEST_F(RuffleSessionTest, AnotherMovieWhilePlayingLoadsAtOnceWithoutTheVariables) {
    session.PageReady();
    session.SetMovieUrl("malvesta://player/movie/a.swf");
    session.SetVariable(u"varw", u"2.00");
    session.Play();
    session.MovieLoaded();
    session.SetBackgroundColor(0xFFFFFF);
    session.SetMovieUrl("malvesta://player/movie/b.swf");
    ASSERT_EQ(Loads().size(), 2u);
    EXPECT_EQ(Loads()[1], Load("malvesta://player/movie/b.swf", "", "#ffffff", "on"));
    EXPECT_TRUE(session.LoadPending());
    session.Play(); // already playing: no third load
    EXPECT_EQ(Loads().size(), 2u);
}

TEST_F(RuffleSessionTest, PlayWithoutAMovieDoesNothing) {
    session.PageReady();
    session.Play();
    EXPECT_TRUE(Loads().empty());
    EXPECT_FALSE(session.Playing());
    EXPECT_EQ(session.Failure(), TRuffleSession::TRecovery::None);
}

TEST_F(RuffleSessionTest, AFailureBeforeTheMovieLoadedReloadsOnceAndResendsTheSameLoad) {
    session.SetMovieUrl("malvesta://player/movie/Quiz1.swf");
    session.SetVariable(u"varw", u"2.00");
    session.Play();
    session.PageReady();
    unsigned generation = session.LoadGeneration();
    EXPECT_EQ(session.Failure(), TRuffleSession::TRecovery::Reload);
    EXPECT_NE(session.LoadGeneration(), generation); // a timer of the first try is stale
    EXPECT_EQ(Loads().size(), 1u);                   // nothing is sent to the dying page
    session.PageReady();
    ASSERT_EQ(Loads().size(), 2u);
    EXPECT_EQ(Loads()[1], Loads()[0]);
    EXPECT_EQ(session.Failure(), TRuffleSession::TRecovery::GiveUp);
}

TEST_F(RuffleSessionTest, AMovieTheEngineTookAndCouldNotStartIsNotReloaded) {
    session.SetMovieUrl("malvesta://player/movie/Quiz1.swf");
    session.Play();
    session.PageReady();
    session.EngineReady();
    EXPECT_TRUE(session.EngineStarted());
    EXPECT_EQ(session.Failure(), TRuffleSession::TRecovery::GiveUp);
    EXPECT_EQ(Loads().size(), 1u);
    // The next movie makes the engine afresh, and a failure before it is up reloads again.
    session.SetMovieUrl("malvesta://player/movie/b.swf");
    EXPECT_FALSE(session.EngineStarted());
    EXPECT_EQ(session.Failure(), TRuffleSession::TRecovery::Reload);
}

TEST(RuffleMovieProblem, NamesTheFileAndTheCause) {
    using malvesta::swf::TMovieCheck;
    using malvesta::swf::TMovieFault;
    EXPECT_EQ(MovieProblem("/q/Q.swf", TMovieCheck{}), "");
    EXPECT_EQ(
        MovieProblem("/q/Q.swf", TMovieCheck{TMovieFault::NotAMovie, 0, 0, "unknown signature"}),
        "/q/Q.swf is not a Flash movie");
    EXPECT_EQ(MovieProblem("/q/Q.swf", TMovieCheck{TMovieFault::CutOff, 1200, 4096, "cut off"}),
              "/q/Q.swf is cut off (1200 of 4096 bytes)");
    EXPECT_EQ(MovieProblem("/q/Q.swf",
                           TMovieCheck{TMovieFault::BadStream, 10, 99, "bad compressed stream"}),
              "/q/Q.swf cannot be read (bad compressed stream)");
}

TEST_F(RuffleSessionTest, FailuresAfterTheMovieLoadedAreLeftAlone) {
    session.SetMovieUrl("malvesta://player/movie/Quiz1.swf");
    session.Play();
    session.PageReady();
    session.MovieLoaded();
    EXPECT_EQ(session.Failure(), TRuffleSession::TRecovery::None);
    // A later movie gets its own reload.
    session.SetMovieUrl("malvesta://player/movie/b.swf");
    EXPECT_EQ(session.Failure(), TRuffleSession::TRecovery::Reload);
}

TEST_F(RuffleSessionTest, PageSettingsAreSentOnceTheScriptRuns) {
    session.SetBackgroundColor(0x010203);
    session.SetProcessMouseMessages(false);
    EXPECT_TRUE(scripts.empty());
    session.PageReady();
    EXPECT_EQ(scripts, (std::vector<std::string>{"malvesta.setBackground(\"#010203\");",
                                                 "malvesta.setMouse(false);"}));
    session.SetProcessMouseMessages(true);
    EXPECT_EQ(scripts.back(), "malvesta.setMouse(true);");
}

TEST(RuffleTrace, OneLinePerCommandInUtf8) {
    EXPECT_EQ(CommandTrace(u"save", u"abc"), "FSCommand \"save\" \"abc\"");
    EXPECT_EQ(
        CommandTrace(u"save", u"Score: 3\r\nName: \"Zo\u00EB\"\t\\ \u20AC\x01"),
        "FSCommand \"save\" \"Score: 3\\r\\nName: \\\"Zo\xC3\xAB\\\"\\t\\\\ \xE2\x82\xAC\\x01\"");
    EXPECT_EQ(CommandTrace(u"", u""), "FSCommand \"\" \"\"");
}

TEST(RufflePageMessages, SessionCallsBecomeMessagesForAHostThatPostsThem) {
    const std::pair<std::string, std::string> cases[] = {
        {"malvesta.setBackground(\"#0a0b0c\");",
         "{\"call\":\"setBackground\",\"argument\":\"#0a0b0c\"}"},
        {"malvesta.setMouse(false);", "{\"call\":\"setMouse\",\"argument\":false}"},
        {LoadScript({"https://malvesta.invalid/movie/Quiz1.swf", {{u"varw", u"2.00"}}, 0xFF, true}),
         "{\"call\":\"load\",\"argument\":{\"url\":\"https://malvesta.invalid/movie/Quiz1.swf\","
         "\"parameters\":{\"varw\":\"2.00\"},\"backgroundColor\":\"#0000ff\","
         "\"contextMenu\":\"on\"}}"},
        {"alert(1);", ""},
        {"malvesta.load", ""},
        {"malvesta.x.y(1);", ""},
        {"malvesta.(1);", ""},
    };
    for (const auto& [script, message] : cases)
        EXPECT_EQ(PageCallMessage(script), message) << script;
}

TEST(RufflePageMessages, ThePagesMessagesAreReadWithTheirStringsDecoded) {
    auto m = ParsePageMessage(u" {\"type\":\"fscommand\", \"command\":\"save\",\"args\":\"Score: "
                              u"7\\n\\u00e9\\\"\\\\\\/\","
                              u"\"extra\":[1,{\"type\":\"nested\"},-2.5e3,true,null]} ");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, u"fscommand") << "a nested object's member is not the message's";
    EXPECT_EQ(m->command, u"save");
    EXPECT_EQ(m->args, u"Score: 7\n\u00e9\"\\/");
    m = ParsePageMessage(u"{\"type\":\"error\",\"message\":\"\\ud83d\\ude00 boom\"}");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->message, u"\U0001F600 boom");
    m = ParsePageMessage(u"{}");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, u"");
    const char16_t* refused[] = {
        u"",
        u"\"ready\"",
        u"{\"type\":\"ready\"",
        u"{\"type\":\"ready\"} x",
        u"[1]",
        u"{\"type\":\"a\u0001\"}",
        u"{\"type\":\"\\x41\"}",
        u"{type:\"ready\"}",
        u"{\"a\":}",
        u"{\"a\":1,}",
        u"{\"a\":\"\\u12\"}",
    };
    for (const char16_t* json : refused)
        EXPECT_FALSE(ParsePageMessage(json)) << Utf16ToUtf8(json);
}

TEST(RufflePage, AnInterceptedOriginIsThePagesOnlySource) {
    const std::string page = PlayerPage(TRenderer::Canvas, kInterceptOrigin);
    EXPECT_NE(page.find("script-src https://malvesta.invalid/app/ 'wasm-unsafe-eval'; "
                        "connect-src https://malvesta.invalid/;"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("malvesta://"), std::string::npos) << page;
}
