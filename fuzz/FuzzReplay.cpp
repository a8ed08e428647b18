// Runs the fuzz target over every file of a corpus folder, for builds without libFuzzer.
// Usage: settings_fuzz_replay|swf_fuzz_replay <folder>... (Unix paths are accepted on Windows too,
// as drive Z:).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Each folder named on the command line is listed, sorted and fed file by file to the linked
// target in this one process. The target's return value is ignored, so a finding has to end the
// process itself, for instance by abort.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::filesystem::path CorpusPath(std::string arg) {
#ifdef _WIN32
    // Only a leading slash triggers the rewrite: "/tmp/c" becomes "Z:\tmp\c", while relative paths
    // pass unchanged.
    if (!arg.empty() && arg[0] == '/') {
        std::replace(arg.begin(), arg.end(), '/', '\\');
        arg = "Z:" + arg;
    }
#endif
    return std::filesystem::path(arg);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>...\n", argv[0]);
        return 2;
    }
    std::size_t runs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path folder = CorpusPath(argv[i]);
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        // A folder that cannot be opened yields an end iterator, so the loop above is skipped and
        // the error surfaces here.
        if (error) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[i], error.message().c_str());
            return 1;
        }
        // Directory order is unspecified; sorting keeps runs repeatable.
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            // A failed open sets failbit, which keeps an unopened file from running as empty
            // input.
            if (!in.good() && !in.eof()) {
                std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
                return 1;
            }
            std::printf("%s\n", file.filename().string().c_str());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            ++runs;
        }
    }
    std::printf("%zu inputs ran\n", runs);
    // Folders without regular files count as failure.
    return runs > 0 ? 0 : 1;
}
