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

    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {""}, {"a.exe", "b.exe"}, {"--fullscreen"}, {"-x"}}) {
        auto parsed = ParsePlayerArguments(args);
        EXPECT_EQ(parsed.kind, Kind::Error) << (args.empty() ? "(none)" : args[0]);
        EXPECT_FALSE(parsed.error.empty());
    }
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
