#pragma once
// Bounds-checked reading of a movie's bytes. Every read that would pass the end of its range
// throws ESwfShort; no length read from the movie is used before it is checked against the
// bytes there are.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace malvesta::swf {

class ESwfShort : public std::runtime_error {
public:
    ESwfShort() : std::runtime_error("runs past the end of its data") {}
};

class TSwfBytes {
public:
    explicit TSwfBytes(std::string_view bytes, std::size_t base = 0) : FBytes(bytes), FBase(base) {}

    std::size_t Offset() const { return FPos; }
    // The offset in the whole movie, for messages.
    std::size_t Where() const { return FBase + FPos; }
    std::size_t Left() const { return FBytes.size() - FPos; }
    bool AtEnd() const { return FPos >= FBytes.size(); }

    std::uint8_t U8() {
        Need(1);
        FBitCount = 0;
        return static_cast<std::uint8_t>(FBytes[FPos++]);
    }
    std::uint16_t U16() {
        const std::uint16_t low = U8();
        return static_cast<std::uint16_t>(low | (U8() << 8));
    }
    std::uint32_t U32() {
        const std::uint32_t low = U16();
        return low | (static_cast<std::uint32_t>(U16()) << 16);
    }
    // A variable-length unsigned integer of up to five bytes (the ABC's u30 and u32).
    std::uint32_t VarU32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 5; ++i) {
            const std::uint8_t b = U8();
            value |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80))
                break;
        }
        return value;
    }
    std::int32_t S24() {
        const std::uint32_t low = U16();
        std::uint32_t value = low | (static_cast<std::uint32_t>(U8()) << 16);
        if (value & 0x800000)
            value |= 0xFF000000u;
        return static_cast<std::int32_t>(value);
    }
    std::string_view Bytes(std::uint64_t n) {
        Need(n);
        FBitCount = 0;
        const std::string_view out = FBytes.substr(FPos, static_cast<std::size_t>(n));
        FPos += static_cast<std::size_t>(n);
        return out;
    }
    void Skip(std::uint64_t n) { Bytes(n); }
    // A NUL-terminated string (the NUL is read and not returned).
    std::string_view CString() {
        const std::size_t end = FBytes.find('\0', FPos);
        if (end == std::string_view::npos)
            throw ESwfShort();
        const std::string_view out = FBytes.substr(FPos, end - FPos);
        FPos = end + 1;
        FBitCount = 0;
        return out;
    }
    // Bit fields, most significant bit first, starting at the next whole byte after a
    // byte-sized read.
    std::uint32_t Bits(unsigned n) {
        std::uint32_t value = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (FBitCount == 0) {
                Need(1);
                FBitByte = static_cast<std::uint8_t>(FBytes[FPos++]);
                FBitCount = 8;
            }
            --FBitCount;
            value = (value << 1) | ((FBitByte >> FBitCount) & 1u);
        }
        return value;
    }
    std::int32_t SignedBits(unsigned n) {
        const std::uint32_t value = Bits(n);
        if (n == 0 || n > 32)
            return 0;
        if (n < 32 && (value & (1u << (n - 1))))
            return static_cast<std::int32_t>(value | ~((1u << n) - 1));
        return static_cast<std::int32_t>(value);
    }
    void AlignBits() { FBitCount = 0; }

private:
    void Need(std::uint64_t n) const {
        if (n > FBytes.size() - FPos)
            throw ESwfShort();
    }

    std::string_view FBytes;
    std::size_t FBase;
    std::size_t FPos = 0;
    std::uint8_t FBitByte = 0;
    unsigned FBitCount = 0;
};

} // namespace malvesta::swf
