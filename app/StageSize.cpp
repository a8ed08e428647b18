#include "app/StageSize.h"

#include <cstdint>

namespace malvesta {

std::optional<Size> SwfStageSize(std::string_view body) {
    // A RECT: 5 bits giving the field width n, then Xmin, Xmax, Ymin, Ymax as n-bit signed
    // values in twips (1/20 pixel), most significant bit first.
    std::size_t bit = 0;
    auto read = [&](unsigned count) -> std::optional<std::uint32_t> {
        std::uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i, ++bit) {
            if (bit / 8 >= body.size())
                return std::nullopt;
            const auto byte = static_cast<unsigned char>(body[bit / 8]);
            value = (value << 1) | ((byte >> (7 - bit % 8)) & 1u);
        }
        return value;
    };
    const auto width = read(5);
    if (!width || *width == 0)
        return std::nullopt;
    std::int64_t field[4];
    for (auto& f : field) {
        const auto raw = read(*width);
        if (!raw)
            return std::nullopt;
        const std::int64_t sign = std::int64_t(1) << (*width - 1);
        f = (static_cast<std::int64_t>(*raw) ^ sign) - sign;
    }
    const std::int64_t w = (field[1] - field[0]) / 20;
    const std::int64_t h = (field[3] - field[2]) / 20;
    if (w <= 0 || h <= 0)
        return std::nullopt;
    return Size{static_cast<int>(w), static_cast<int>(h)};
}

} // namespace malvesta
