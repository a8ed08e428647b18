#include "platform/FileSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace malvesta {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

// A fresh folder under the system's temporary folder for each test.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        root_ = fs::temp_directory_path() / ("malvesta-files-" + std::to_string(seed()));
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ignored;
#ifndef _WIN32
        ::chmod(root_.string().c_str(), 0700);
#endif
        fs::remove_all(root_, ignored);
    }

    std::string Path(const std::string& name) const {
        return (root_ / name).string();
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The message of the EFOpenError that reading path raises; empty when none is raised.
    std::string OpenErrorOf(const std::string& path) const {
        try {
            (void)files_->ReadFile(path);
        } catch (const EFOpenError& error) {
            return error.what();
        }
        return {};
    }

    fs::path root_;
    std::unique_ptr<IFileSystem> files_ = MakeSystemFileSystem();
};

// "Cannot open file "<full path>". <reason>", the reason without a closing period or break.
void ExpectOpenMessage(const std::string& message, const std::string& fullPath) {
    const std::string head = "Cannot open file \"" + fullPath + "\". ";
    ASSERT_THAT(message, StartsWith(head));
    const std::string reason = message.substr(head.size());
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
    EXPECT_NE(reason.back(), '.') << reason;
    EXPECT_NE(reason.back(), ' ') << reason;
}

TEST_F(Files, ExistenceOfFilesAndFolders) {
    Write(Path("file.txt"), "x");
    fs::create_directory(root_ / "folder");
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    struct Case {
        std::string path;
        bool directory;
        bool file;
    };
    const Case cases[] = {
        {Path("file.txt"), false, true},
        {Path("folder"), true, false},
        {Path("folder") + sep, true, false},
        {Path("missing"), false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files_->DirectoryExists(c.path), c.directory) << c.path;
        EXPECT_EQ(files_->FileExists(c.path), c.file) << c.path;
    }
}

TEST_F(Files, CreateFolderMakesOneLevel) {
    EXPECT_TRUE(files_->CreateFolder(Path("new")));
    EXPECT_TRUE(fs::is_directory(root_ / "new"));
    EXPECT_FALSE(files_->CreateFolder(Path("new")));            // exists already
    EXPECT_FALSE(files_->CreateFolder(Path("missing/deeper"))); // parent missing
    EXPECT_FALSE(fs::exists(root_ / "missing"));
}

TEST_F(Files, ReadFileReturnsTheExactBytes) {
    const std::string bytes("line\r\nnext\n\0\x1A\xFF end", 17);
    Write(Path("data.bin"), bytes);
    EXPECT_EQ(files_->ReadFile(Path("data.bin")), bytes);
    Write(Path("empty"), "");
    EXPECT_EQ(files_->ReadFile(Path("empty")), "");
}

TEST_F(Files, ReadFileOfAMissingFileNamesItsFullPathAndTheReason) {
    const std::string message = OpenErrorOf(Path("missing.xml"));
    ExpectOpenMessage(message, Path("missing.xml"));
#ifndef _WIN32
    EXPECT_EQ(message,
              "Cannot open file \"" + Path("missing.xml") + "\". No such file or directory");
#endif
}

TEST_F(Files, ReadFileExpandsARelativePath) {
    fs::create_directory(root_ / "sub");
    const fs::path previous = fs::current_path();
    fs::current_path(root_);
    const std::string message = OpenErrorOf((fs::path("sub") / ".." / "missing.xml").string());
    fs::current_path(previous);
    ExpectOpenMessage(message, (fs::canonical(root_) / "missing.xml").string());
}

TEST_F(Files, ReadFileOfAFolderFails) {
    fs::create_directory(root_ / "folder");
    ExpectOpenMessage(OpenErrorOf(Path("folder")), Path("folder"));
}

TEST_F(Files, WriteFileAtomicCreatesAndReplaces) {
    const std::string target = Path("result.qresult");
    ASSERT_TRUE(files_->WriteFileAtomic(target, "a longer first content"));
    EXPECT_EQ(Read(target), "a longer first content");
    ASSERT_TRUE(files_->WriteFileAtomic(target, std::string("YQ==\0", 5)));
    EXPECT_EQ(Read(target), std::string("YQ==\0", 5));
    ASSERT_TRUE(files_->WriteFileAtomic(target, ""));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(Names(), std::set<std::string>{"result.qresult"}); // no temporary file left
}

TEST_F(Files, WriteFileAtomicFailureKeepsTheOldStateAndLeavesNoTemporaryFile) {
    Write(Path("kept.txt"), "old");
    fs::create_directory(root_ / "folder");
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    const std::string cases[] = {
        Path("missing") + sep + "r.qresult", // folder missing
        Path("folder"),                      // the target is a folder
        Path("folder") + sep,                // a folder's path, no file name
    };
    for (const std::string& target : cases) {
        EXPECT_FALSE(files_->WriteFileAtomic(target, "new")) << target;
        EXPECT_EQ(Names(), (std::set<std::string>{"folder", "kept.txt"})) << target;
        EXPECT_TRUE(fs::is_empty(root_ / "folder")) << target;
    }
    EXPECT_EQ(Read(Path("kept.txt")), "old");
}

#ifdef _WIN32
// Another program's open file, with the sharing it allows.
struct OpenFile {
    OpenFile(const std::string& path, DWORD access, DWORD share)
        : handle(::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OpenFile() {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    HANDLE handle;
};

TEST_F(Files, ReadFileFailsWhileAnotherHoldsTheFileOpenForWriting) {
    Write(Path("trust.cfg"), "line\r\n");
    {
        OpenFile writer(Path("trust.cfg"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_NE(writer.handle, INVALID_HANDLE_VALUE);
        ExpectOpenMessage(OpenErrorOf(Path("trust.cfg")), Path("trust.cfg"));
    }
    {
        OpenFile reader(Path("trust.cfg"), GENERIC_READ, FILE_SHARE_READ);
        ASSERT_NE(reader.handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(files_->ReadFile(Path("trust.cfg")), "line\r\n");
    }
}

TEST_F(Files, WriteFileAtomicFailsOverAFileHeldOpenWithoutSharing) {
    Write(Path("locked.qresult"), "old");
    {
        OpenFile holder(Path("locked.qresult"), GENERIC_READ | GENERIC_WRITE, 0);
        ASSERT_NE(holder.handle, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(files_->WriteFileAtomic(Path("locked.qresult"), "new"));
        EXPECT_EQ(Names(), std::set<std::string>{"locked.qresult"});
    }
    EXPECT_EQ(Read(Path("locked.qresult")), "old");
}
#else
TEST_F(Files, WriteFileAtomicFailsInAFolderWithoutWriteRights) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "write rights are not enforced for root";
    Write(Path("kept.txt"), "old");
    ::chmod(root_.string().c_str(), 0500);
    EXPECT_FALSE(files_->WriteFileAtomic(Path("kept.txt"), "new"));
    ::chmod(root_.string().c_str(), 0700);
    EXPECT_EQ(Read(Path("kept.txt")), "old");
    EXPECT_EQ(Names(), std::set<std::string>{"kept.txt"});
}

TEST_F(Files, WriteFileAtomicKeepsTheTargetsPermissions) {
    Write(Path("r.qresult"), "old");
    ::chmod(Path("r.qresult").c_str(), 0640);
    ASSERT_TRUE(files_->WriteFileAtomic(Path("r.qresult"), "new"));
    struct stat st {};
    ASSERT_EQ(::stat(Path("r.qresult").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
#endif

} // namespace
} // namespace malvesta
