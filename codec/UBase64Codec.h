#pragma once
// Base64 (RFC 4648 section 4) for quiz result files: no line breaks, "=" padding.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace malvesta {

std::int32_t EncodedLength(std::int32_t n);
// Encodes n bytes at input into the EncodedLength(n) characters at output.
void EncodeBlock(const void* input, std::int32_t n, char* output);
std::string EncodeText(std::string_view text);

class EBase64Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict decoding: throws EBase64Error for a character outside the alphabet, a length that is
// not a multiple of four, or padding anywhere but at the end.
std::string DecodeText(std::string_view base64);

} // namespace malvesta
