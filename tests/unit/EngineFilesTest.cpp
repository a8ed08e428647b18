// Where a program finds the engine's files, and what it says when they are not there.
#include "flash/ruffle/EngineFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace malvesta::ruffle;

class EngineFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        base = fs::temp_directory_path() / ("malvesta-engine-" + std::to_string(rd()));
        fs::create_directories(base / "prefix" / "bin");
        fs::create_directories(base / "build" / "app");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    static void Write(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "data";
    }
    // The files the player page needs: its script, the engine's script and a WebAssembly build.
    static void Engine(const fs::path& folder) {
        Write(folder / "player.js");
        Write(folder / "ruffle" / "ruffle.js");
        Write(folder / "ruffle" / "0123.wasm");
    }
    fs::path base;
};

TEST_F(EngineFiles, AFolderWithoutAnyOfItsPartsIsNamedAsMissing) {
    const fs::path folder = base / "engine";
    Engine(folder);
    EXPECT_EQ(EngineProblem(folder), "");
    for (const fs::path part : {"player.js", "ruffle/ruffle.js", "ruffle/0123.wasm"}) {
        Engine(folder);
        fs::remove(folder / part);
        EXPECT_EQ(EngineProblem(folder),
                  "the Ruffle engine's files are missing from " + folder.string())
            << part;
    }
    EXPECT_EQ(EngineProblem(base / "nowhere"),
              "the Ruffle engine's files are missing from " + (base / "nowhere").string());
}

TEST_F(EngineFiles, AnInstalledProgramLooksInItsShareFolderABuildTreeBesideItself) {
    const fs::path bin = base / "prefix" / "bin";
    const fs::path installed = base / "prefix" / "share" / "malvesta" / "engine";
    const fs::path tree = base / "build" / "app";
    // Neither holds the engine: the place it should have been.
    EXPECT_EQ(DefaultEngineFolder(bin), installed);
    EXPECT_EQ(DefaultEngineFolder(tree), tree / "engine");
    Engine(installed);
    EXPECT_EQ(DefaultEngineFolder(bin), installed);
    Engine(bin / "engine");
    EXPECT_EQ(DefaultEngineFolder(bin), bin / "engine"); // one beside the program comes first
}

} // namespace
