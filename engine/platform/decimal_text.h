// A double as fixed-point decimal text, the same bytes as printf's "%.3f" or "%f" for the values the log
// lines and the trace carry (times, positions, scale factors), without printf's arbitrary-precision path.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace eng {

// The room writeFixed needs: a sign, 18 digits, the point.
inline constexpr size_t kFixedTextRoom = 24;

// Writes v with `decimals` decimals (0 to 9) to out as printf's "%.<decimals>f" does in the default
// rounding mode (to nearest, ties to even, on the exact binary value) and answers the length; answers 0,
// writing nothing, when v is not finite or its scaled value reaches 10^18 (the caller asks printf).
inline size_t writeFixed(char* out, double v, int decimals) {
    static constexpr uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};
    constexpr uint64_t kLimit = 1000000000000000000ull;
    if (decimals < 0 || decimals > 9) return 0;
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const bool negative = (bits >> 63) != 0;
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    if (field == 0x7ff) return 0;
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    // v = mantissa * 2^exponent exactly.
    const uint64_t mantissa = field != 0 ? fraction | (uint64_t{1} << 52) : fraction;
    const int exponent = (field != 0 ? field : 1) - 1075;
    const uint64_t scale = kPow10[decimals];
    // mantissa * 10^decimals < 2^83: exact.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * scale;
    uint64_t n = 0;
    if (exponent >= 0) {
        if (mantissa != 0) {
            if (exponent >= 64 || (scaled >> (127 - exponent)) != 0) return 0;
            const unsigned __int128 whole = scaled << exponent;
            if (whole >= kLimit) return 0;
            n = static_cast<uint64_t>(whole);
        }
    } else if (-exponent < 128) {
        // Rounded to the nearest integer, a tie to the even one.
        const int shift = -exponent;
        const unsigned __int128 q = scaled >> shift;
        const unsigned __int128 rest = scaled - (q << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        unsigned __int128 rounded = q;
        if (rest > half || (rest == half && (q & 1) != 0)) ++rounded;
        if (rounded >= kLimit) return 0;
        n = static_cast<uint64_t>(rounded);
    }
    // else: below 2^-44 once scaled, which rounds to 0.

    // Digits from the right: the decimals, the point, at least one digit before it.
    char digits[kFixedTextRoom];
    char* const end = digits + sizeof digits;
    char* p = end;
    uint64_t whole = n / scale;
    uint64_t part = n % scale;
    for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + part % 10);
        part /= 10;
    }
    if (decimals > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    // printf keeps the sign of a negative value that rounds to zero, and of -0.
    if (negative) *--p = '-';
    const size_t length = static_cast<size_t>(end - p);
    for (size_t i = 0; i < length; ++i)
        out[i] = p[i];
    return length;
}

}  // namespace eng
