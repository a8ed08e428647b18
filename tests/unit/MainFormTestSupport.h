#pragma once
// A main window over fakes, for the tests of its handlers.

#include "Fakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace malvesta::fake {

inline const std::string kAppData = "C:\\Users\\ann\\AppData\\Roaming";
inline const std::string kTrustFile =
    "C:\\Users\\ann\\AppData\\Roaming\\Macromedia\\Flash Player\\#Security\\FlashPlayerTrust\\"
    "vosker.cfg";

// The settings of a typical package: My quiz, 800 x 600, white, windowed,
// trust registration on.
inline std::string ExampleSettings(const std::string& fullscreen = "no",
                                   const std::string& color = "16777215") {
    return SettingsXml({{"caption", "My quiz"},
                        {"width", "800"},
                        {"height", "600"},
                        {"color", color},
                        {"fullscreen", fullscreen},
                        {"LocalWithNetworking", "Yes"}});
}

class MainFormTest : public testing::Test {
protected:
    FakeEnvironment env;
    std::unique_ptr<TMainForm> form;

    void SetUp() override {
        env.files.AddFolder(kAppData);
        env.files.AddFolder("C:\\Users\\ann\\Desktop");
    }

    void Create() {
        form = std::make_unique<TMainForm>(env.Platform(), env.errors);
        form->FormCreate();
    }
    // Created from the example package, with the log cleared afterwards.
    void CreateExample(const std::string& fullscreen = "no") {
        env.AddPackage(ExampleSettings(fullscreen));
        Create();
        ASSERT_TRUE(env.errors.shown.empty()) << env.errors.shown.front();
        ASSERT_NE(form->Flash(), nullptr);
        env.log.Clear();
    }
    // The calls of the window, the control, the shell, the dialogs, the error report and the
    // file writes, leaving out reads and existence checks.
    std::vector<std::string> Visible() const {
        std::vector<std::string> out;
        for (const std::string& call : env.log.calls)
            if (!call.starts_with("Files.ReadFile") && !call.starts_with("Files.CreateFolder"))
                out.push_back(call);
        return out;
    }
};

} // namespace malvesta::fake
