// The Linux player's command line: which package a path names, and what it lacks.
#include "app/PlayerArguments.h"

#include "Fakes.h"

#include <gtest/gtest.h>

using namespace malvesta;

TEST(PlayerArguments, OnePackageOrHelp) {
    using Kind = PlayerArguments::Kind;
    auto run = ParsePlayerArguments({"samples/Quiz1.exe"});
    EXPECT_EQ(run.kind, Kind::Run);
    EXPECT_EQ(run.package, "samples/Quiz1.exe");

    EXPECT_EQ(ParsePlayerArguments({"--help"}).kind, Kind::Help);
    EXPECT_EQ(ParsePlayerArguments({"a.exe", "-h"}).kind, Kind::Help);

    const struct {
        std::vector<std::string> args;
        const char* error;
    } errors[] = {
        {{}, "no quiz package given"},
        {{""}, "give exactly one quiz package"},
        {{"a.exe", "b.exe"}, "give exactly one quiz package"},
        {{"--fullscreen"}, "unknown option --fullscreen"},
        // An unknown option is named whatever else the line holds.
        {{"-v", "Quiz1.exe"}, "unknown option -v"},
        {{"Quiz1.exe", "-v"}, "unknown option -v"},
        {{"a.exe", "--code-page"}, "--code-page needs a name"},
    };
    for (const auto& e : errors) {
        auto parsed = ParsePlayerArguments(e.args);
        EXPECT_EQ(parsed.kind, Kind::Error) << e.error;
        EXPECT_EQ(parsed.error, e.error);
    }
}

TEST(PlayerArguments, OptionsBeforeOrAfterThePackage) {
    using Kind = PlayerArguments::Kind;
    auto parsed = ParsePlayerArguments({"--trace-commands", "Quiz1.exe", "--code-page", "1251"});
    EXPECT_EQ(parsed.kind, Kind::Run);
    EXPECT_EQ(parsed.package, "Quiz1.exe");
    EXPECT_TRUE(parsed.traceCommands);
    EXPECT_EQ(parsed.codePage, "1251");

    parsed = ParsePlayerArguments({"--code-page=CP1250", "Quiz1"});
    EXPECT_EQ(parsed.codePage, "CP1250");
    EXPECT_FALSE(parsed.traceCommands);

    // After "--" everything is the package, and "-" alone is a name too.
    parsed = ParsePlayerArguments({"--", "-v"});
    EXPECT_EQ(parsed.kind, Kind::Run);
    EXPECT_EQ(parsed.package, "-v");
    EXPECT_EQ(ParsePlayerArguments({"-"}).package, "-");
}

TEST(PlayerArguments, ExecutablePathIsAbsoluteAndAFolderStandsForItsExecutable) {
    fake::CallLog log;
    fake::FakeFileSystem files(log);
    files.AddFolder("/home/u/pub/Quiz1");

    struct Case {
        const char* argument;
        const char* expected;
    } cases[] = {
        {"Quiz1.exe", "/home/u/pub/Quiz1.exe"},
        {"./Quiz1.exe", "/home/u/pub/Quiz1.exe"},
        {"../pub//Quiz1.exe", "/home/u/pub/Quiz1.exe"},
        {"/other/Q.exe", "/other/Q.exe"},
        {"Quiz1", "/home/u/pub/Quiz1.exe"},
        {"Quiz1/", "/home/u/pub/Quiz1.exe"},
        {"/home/u/pub/./Quiz1", "/home/u/pub/Quiz1.exe"},
        {"Missing", "/home/u/pub/Missing"}, // not a folder: taken as the executable's name
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackageExecutablePath(c.argument, "/home/u/pub", files), c.expected)
            << c.argument;

    // The same facts the Windows player derives from its own path.
    auto paths =
        DerivePackagePaths(PackageExecutablePath("Quiz1", "/home/u/pub", files), PathStyle::Posix);
    EXPECT_EQ(paths.contentFolder, "/home/u/pub/Quiz1/");
    EXPECT_EQ(paths.movieFile, "/home/u/pub/Quiz1/Quiz1.swf");
}

TEST(PlayerArguments, MissingPartsAreNamed) {
    fake::CallLog log;
    fake::FakeFileSystem files(log);
    auto paths = DerivePackagePaths("/pub/Quiz1.exe", PathStyle::Posix);

    EXPECT_EQ(MissingPackageParts(paths, files), "the quiz folder /pub/Quiz1/ does not exist\n");

    files.AddFolder("/pub/Quiz1");
    EXPECT_EQ(MissingPackageParts(paths, files),
              "the settings file /pub/Quiz1/standalone.xml does not exist\n"
              "the movie /pub/Quiz1/Quiz1.swf does not exist\n");

    files.AddFile("/pub/Quiz1/standalone.xml", "<a/>");
    EXPECT_EQ(MissingPackageParts(paths, files), "the movie /pub/Quiz1/Quiz1.swf does not exist\n");

    files.AddFile("/pub/Quiz1/Quiz1.swf", "FWS");
    EXPECT_EQ(MissingPackageParts(paths, files), "");
}
