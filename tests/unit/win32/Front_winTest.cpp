// The Windows front's own helpers: system DLLs loaded on demand, the shell's folders, the
// executable's path and the save dialog's filter.

#include "platform/win32/Dialogs_win.h"
#include "platform/win32/ExecutablePath_win.h"
#include "platform/win32/Shell_win.h"
#include "platform/win32/SystemLibrary_win.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <string>

namespace malvesta::win {
namespace {

// The look-up must answer null both when the DLL is there without the export and when the DLL
// itself is missing. The last two rows of the table cover one case each.
TEST(SystemLibrary, LoadsSystemDllsOnDemandAndAnswersNothingForWhatIsNotThere) {
    using Fn = void (*)();
    struct Case {
        const wchar_t* dll;
        const char* function;
        bool found;
    };
    const Case cases[] = {
        {L"shell32.dll", "ShellExecuteW", true},
        {L"shell32.dll", "SHGetPathFromIDListW", true},
        {L"comdlg32.dll", "GetSaveFileNameW", true},
        {L"shell32.dll", "NoSuchFunctionAnywhere", false},
        {L"no-such-library.dll", "ShellExecuteW", false},
    };
    for (const Case& c : cases) {
        const bool found = SystemFunction<Fn>(c.dll, c.function) != nullptr;
        EXPECT_EQ(found, c.found) << c.function;
    }
    // Loaded, and kept: the module is the process's shell32 after the look-up.
    EXPECT_NE(SystemLibrary(L"shell32.dll"), nullptr);
    // GetModuleHandleW loads nothing and adds no reference, so an equal handle shows that the
    // module is already in the process.
    EXPECT_EQ(SystemLibrary(L"shell32.dll"), ::GetModuleHandleW(L"shell32.dll"));
}

TEST(AssemblyLibrary, LoadsTheCommonControlsByNameOnceAndKeepsThem) {
    HMODULE controls = AssemblyLibrary(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    EXPECT_NE(::GetProcAddress(controls, "InitCommonControlsEx"), nullptr);
    EXPECT_EQ(AssemblyLibrary(L"comctl32.dll"), controls);
    // Pinned: letting go of a reference of one's own does not unload it.
    ASSERT_EQ(::LoadLibraryW(L"comctl32.dll"), controls);
    ::FreeLibrary(controls);
    ::FreeLibrary(controls);
    // The first FreeLibrary undoes the LoadLibraryW above, and the second gives back one reference
    // more than this test took. The handle is still found only because AssemblyLibrary keeps the
    // module loaded.
    EXPECT_EQ(::GetModuleHandleW(L"comctl32.dll"), controls);
    EXPECT_EQ(AssemblyLibrary(L"no-such-library.dll"), nullptr);
}

TEST(WinShell, NamesBothSpecialFoldersAsAbsolutePaths) {
    TShellWin shell;
    for (TSpecialFolder folder : {TSpecialFolder::AppData, TSpecialFolder::Desktop}) {
        const std::string path = shell.SpecialFolderPath(folder);
        // The shortest accepted path is a drive root such as C:\, three characters long. Stopping
        // here also keeps substr below from throwing on an empty path.
        ASSERT_GE(path.size(), 3u);
        EXPECT_EQ(path.substr(1, 2), ":\\") << path;
    }
    EXPECT_NE(shell.SpecialFolderPath(TSpecialFolder::AppData),
              shell.SpecialFolderPath(TSpecialFolder::Desktop));
}

TEST(ExecutablePath, IsTheFullPathOfThisProgram) {
    const std::string path = ExecutablePath();
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path.substr(1, 2), ":\\") << path;
    // The expected name is that of the test program itself, so renaming the test binary means
    // changing this line.
    EXPECT_EQ(path.substr(path.find_last_of('\\') + 1), "malvesta_tests.exe");
}

TEST(DialogFilter, SeparatesEveryPartWithANulAndEndsWithTwo) {
    using namespace std::string_literals;
    // The s suffix builds the string from the literal's full length. Without it the expected text
    // would end at the first NUL.
    EXPECT_EQ(DialogFilter(L"Quiz Result Files(*.qresult)|*.qresult"),
              L"Quiz Result Files(*.qresult)\0*.qresult\0\0"s);
    // Only the bar separates parts; the semicolon joining two patterns stays as it is.
    EXPECT_EQ(DialogFilter(L"A|*.a|B|*.b;*.c"), L"A\0*.a\0B\0*.b;*.c\0\0"s);
}

} // namespace
} // namespace malvesta::win
