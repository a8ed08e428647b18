/*
 * Checks how a package's folder and files are named after its executable, and when such a package
 * counts as complete. The naming is tested as plain text with paths that need not exist. The
 * completeness check runs against real files: each layout is built in a temporary folder, its
 * paths are derived in the host's own path style, and the system file system is asked about them.
 */
#include "app/PackagePaths.h"

#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace malvesta {
namespace {

// The first two fields are the input and the rest the expected result. The style picks the
// separators: a backslash or a colon ends the folder in a Windows path, only a slash in a POSIX
// one.
struct PathCase {
    const char* executable;
    TPathStyle style;
    const char* folder;
    const char* fileName;
    // The file name less its last four characters. A name of three or fewer is kept whole: "abcd"
    // gives an empty name, "abc" stays "abc".
    const char* packageName;
    // Folder, package name and a closing separator, simply joined. An empty package name therefore
    // leaves two separators in a row.
    const char* contentFolder;
    const char* settingsFile;
    const char* movieFile;
};

TEST(DerivePackagePaths, FactsFromTheExecutablePath) {
    // The row with slashes in a Windows path shows the joining. The split falls at the colon, so
    // the file name is "/q/Quiz1.exe" and the package name "/q/Quiz1". The content folder becomes
    // "C:/q/Quiz1\", and the movie repeats the package name behind it.
    const PathCase cases[] = {
        {"C:\\Quizzes\\Quiz1.exe", TPathStyle::Windows, "C:\\Quizzes\\", "Quiz1.exe", "Quiz1",
         "C:\\Quizzes\\Quiz1\\", "C:\\Quizzes\\Quiz1\\standalone.xml",
         "C:\\Quizzes\\Quiz1\\Quiz1.swf"},
        // A drive-relative path: the folder ends at the colon.
        {"C:Quiz1.exe", TPathStyle::Windows, "C:", "Quiz1.exe", "Quiz1", "C:Quiz1\\",
         "C:Quiz1\\standalone.xml", "C:Quiz1\\Quiz1.swf"},
        {"\\\\server\\share\\Final Test.EXE", TPathStyle::Windows, "\\\\server\\share\\",
         "Final Test.EXE", "Final Test", "\\\\server\\share\\Final Test\\",
         "\\\\server\\share\\Final Test\\standalone.xml",
         "\\\\server\\share\\Final Test\\Final Test.swf"},
        // The last four characters go, whatever they are.
        {"D:\\q\\Quiz.v2.exe", TPathStyle::Windows, "D:\\q\\", "Quiz.v2.exe", "Quiz.v2",
         "D:\\q\\Quiz.v2\\", "D:\\q\\Quiz.v2\\standalone.xml", "D:\\q\\Quiz.v2\\Quiz.v2.swf"},
        {"D:\\q\\player", TPathStyle::Windows, "D:\\q\\", "player", "pl", "D:\\q\\pl\\",
         "D:\\q\\pl\\standalone.xml", "D:\\q\\pl\\pl.swf"},
        {"D:\\q\\abcd", TPathStyle::Windows, "D:\\q\\", "abcd", "", "D:\\q\\\\",
         "D:\\q\\\\standalone.xml", "D:\\q\\\\.swf"},
        {"D:\\q\\abc", TPathStyle::Windows, "D:\\q\\", "abc", "abc", "D:\\q\\abc\\",
         "D:\\q\\abc\\standalone.xml", "D:\\q\\abc\\abc.swf"},
        {"Quiz1.exe", TPathStyle::Windows, "", "Quiz1.exe", "Quiz1", "Quiz1\\",
         "Quiz1\\standalone.xml", "Quiz1\\Quiz1.swf"},
        // A slash is no folder separator in a Windows path.
        {"C:/q/Quiz1.exe", TPathStyle::Windows, "C:", "/q/Quiz1.exe", "/q/Quiz1", "C:/q/Quiz1\\",
         "C:/q/Quiz1\\standalone.xml", "C:/q/Quiz1\\/q/Quiz1.swf"},
        {"/opt/quizzes/Quiz1.exe", TPathStyle::Posix, "/opt/quizzes/", "Quiz1.exe", "Quiz1",
         "/opt/quizzes/Quiz1/", "/opt/quizzes/Quiz1/standalone.xml",
         "/opt/quizzes/Quiz1/Quiz1.swf"},
        // Backslashes and colons are ordinary characters of a POSIX name.
        {"/opt/a:b\\Quiz1.exe", TPathStyle::Posix, "/opt/", "a:b\\Quiz1.exe", "a:b\\Quiz1",
         "/opt/a:b\\Quiz1/", "/opt/a:b\\Quiz1/standalone.xml", "/opt/a:b\\Quiz1/a:b\\Quiz1.swf"},
        {"/Q.exe", TPathStyle::Posix, "/", "Q.exe", "Q", "/Q/", "/Q/standalone.xml", "/Q/Q.swf"},
        {"", TPathStyle::Posix, "", "", "", "/", "/standalone.xml", "/.swf"},
    };
    for (const PathCase& c : cases) {
        const TPackagePaths p = DerivePackagePaths(c.executable, c.style);
        // Adds the executable to the message of any check that fails below, since the checks do
        // not name their row.
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(p.executablePath, c.executable);
        EXPECT_EQ(p.executableFolder, c.folder);
        EXPECT_EQ(p.fileName, c.fileName);
        EXPECT_EQ(p.packageName, c.packageName);
        EXPECT_EQ(p.contentFolder, c.contentFolder);
        EXPECT_EQ(p.settingsFile, c.settingsFile);
        EXPECT_EQ(p.movieFile, c.movieFile);
    }
}

#ifdef _WIN32
// Must match the separators that std::filesystem writes on this system, or the derived folder
// would be cut at the wrong place.
constexpr TPathStyle kNativeStyle = TPathStyle::Windows;
#else
constexpr TPathStyle kNativeStyle = TPathStyle::Posix;
#endif

// A folder of its own under the system's temporary folder, removed afterwards.
class PackageFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // A random number in the name keeps test runs that happen at the same time out of each
        // other's folders.
        std::random_device seed;
        root_ =
            std::filesystem::temp_directory_path() / ("malvesta-paths-" + std::to_string(seed()));
        std::filesystem::create_directories(root_);
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a file that cannot be deleted does not
        // fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // The stream is a temporary and closes at the end of the statement, so the file is on disk
    // before the next line runs. The parent folder must exist already, as a failed open goes
    // unnoticed.
    static void Touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

    std::filesystem::path root_;
};

TEST_F(PackageFolder, CompleteOnlyWithFolderSettingsAndMovie) {
    // Each layout after the first spoils one thing. The last two have the right names but the
    // wrong kind of entry, so a check for mere existence would accept them.
    enum Layout { Complete, NoMovie, NoSettings, NoFolder, FolderIsFile, SettingsIsFolder };
    const std::pair<Layout, bool> cases[] = {
        {Complete, true},  {NoMovie, false},      {NoSettings, false},
        {NoFolder, false}, {FolderIsFile, false}, {SettingsIsFolder, false},
    };
    const auto files = MakeSystemFileSystem();
    int index = 0;
    for (const auto& [layout, complete] : cases) {
        // A folder for each layout, so files left by one cannot complete the next.
        const std::filesystem::path base = root_ / std::to_string(index++);
        std::filesystem::create_directories(base);
        // Present in every layout, so the executable is never what decides the result.
        Touch(base / "Quiz1.exe");
        const std::filesystem::path content = base / "Quiz1";
        if (layout == FolderIsFile) {
            Touch(content);
        } else if (layout != NoFolder) {
            std::filesystem::create_directory(content);
            // The movie is still written below for this layout, which leaves the kind of the
            // settings entry as the only thing wrong.
            if (layout == SettingsIsFolder)
                std::filesystem::create_directory(content / "standalone.xml");
            else if (layout != NoSettings)
                Touch(content / "standalone.xml");
            if (layout != NoMovie)
                Touch(content / "Quiz1.swf");
        }
        const TPackagePaths paths = DerivePackagePaths((base / "Quiz1.exe").string(), kNativeStyle);
        // The layout prints as its number, counted from 0, so "layout 4" is FolderIsFile.
        EXPECT_EQ(IsPackageComplete(paths, *files), complete) << "layout " << layout;
    }
}

} // namespace
} // namespace malvesta
