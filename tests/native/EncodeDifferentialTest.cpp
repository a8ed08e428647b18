// EncodeText against OpenSSL's encoder, for every length up to 4096 on random bytes.

#include "codec/UBase64Codec.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

namespace malvesta {
namespace {

std::string OpenSslEncode(const std::string& bytes) {
    // EVP_EncodeBlock ends its output with a NUL that its return value does not count, hence the
    // extra byte: 4 input bytes need 4 * 2 + 1 = 9.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

TEST(EncodeTextDifferential, MatchesOpenSslForEveryLengthUpTo4096) {
    // The fixed seed gives the same bytes on every run, so a reported length can be reproduced.
    std::mt19937_64 random(20261220);
    int mismatches = 0;
    // Five mismatches end the loop, which keeps a broken encoder from flooding the log.
    for (std::size_t n = 0; n <= 4096 && mismatches < 5; ++n) {
        std::string bytes(n, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        const std::string ours = EncodeText(bytes);
        const std::string theirs = OpenSslEncode(bytes);
        if (ours != theirs) {
            ++mismatches;
            ADD_FAILURE() << "length " << n << ": " << ours.substr(0, 64) << " vs "
                          << theirs.substr(0, 64);
        }
    }
}

TEST(EncodeTextDifferential, MatchesOpenSslOnEdgeBytes) {
    // The lengths leave remainders 1, 0 and 2 when divided by 3, so the runs end in two, no and
    // one padding characters.
    for (const std::string& bytes :
         {std::string(4096, '\0'), std::string(4095, '\xFF'), std::string(4094, '\x80')})
        EXPECT_EQ(EncodeText(bytes), OpenSslEncode(bytes)) << bytes.size();
}

} // namespace
} // namespace malvesta
