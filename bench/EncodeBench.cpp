// Encoding a 64 MB result text with our encoder and with OpenSSL's EVP_EncodeBlock, on the same
// bytes (the differential test checks that both give the same characters). Two pairs:
// - "Text": the whole job as the player does it, a fresh string of the encoded text per call
//   (EncodeText; OpenSSL writing into a fresh string of the same size);
// - "Block": the encoder alone, writing into one buffer reused by every call.
// A fresh 85 MB string costs its page faults in every call, so the Text pair measures the
// machine's memory as much as the encoders.

#include "codec/UBase64Codec.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace {

constexpr std::size_t kSize = 64 * 1024 * 1024;

const std::string& Input() {
    static const std::string input = [] {
        std::string bytes(kSize, '\0');
        std::mt19937_64 random(64);
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const std::uint64_t v = random();
            for (int k = 0; k < 8; ++k)
                bytes[i + k] = static_cast<char>(v >> (8 * k));
        }
        return bytes;
    }();
    return input;
}

std::size_t EncodedSize() {
    return 4 * ((kSize + 2) / 3);
}

int OpenSslEncode(const std::string& input, char* out) {
    return EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out),
                           reinterpret_cast<const unsigned char*>(input.data()),
                           static_cast<int>(input.size()));
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_EncodeText(benchmark::State& state) {
    const std::string& input = Input();
    for (auto _ : state) {
        std::string encoded = malvesta::EncodeText(input);
        benchmark::DoNotOptimize(encoded.data());
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_EncodeText)->Unit(benchmark::kMillisecond);

void BM_OpenSslEncodeText(benchmark::State& state) {
    const std::string& input = Input();
    for (auto _ : state) {
        std::string encoded(EncodedSize() + 1, '\0'); // OpenSSL adds a terminating NUL
        encoded.resize(static_cast<std::size_t>(OpenSslEncode(input, encoded.data())));
        benchmark::DoNotOptimize(encoded.data());
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_OpenSslEncodeText)->Unit(benchmark::kMillisecond);

void BM_EncodeBlock(benchmark::State& state) {
    const std::string& input = Input();
    std::string out(EncodedSize(), '\0');
    for (auto _ : state) {
        malvesta::EncodeBlock(input.data(), static_cast<std::int32_t>(input.size()), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_EncodeBlock)->Unit(benchmark::kMillisecond);

void BM_OpenSslEncodeBlock(benchmark::State& state) {
    const std::string& input = Input();
    std::string out(EncodedSize() + 1, '\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(OpenSslEncode(input, out.data()));
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_OpenSslEncodeBlock)->Unit(benchmark::kMillisecond);

} // namespace
