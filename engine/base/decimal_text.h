// A double as fixed-point decimal text, the same bytes as printf's "%.3f" or "%f" for the values the log
// lines and the trace carry (times, positions, scale factors), without printf's arbitrary-precision path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace eng {

// The room writeFixed needs: a sign, 18 digits, the point.
inline constexpr size_t kFixedTextRoom = 24;

// Writes v with `decimals` decimals (0 to 9) to out as printf's "%.<decimals>f" does in the default
// rounding mode (to nearest, ties to even, on the exact binary value) and answers the length; answers 0,
// writing nothing, when v is not finite or its scaled value reaches 10^18 (the caller asks printf).
inline size_t writeFixed(char* out, double v, int decimals) {
    // 10^0 to 10^17.
    static constexpr std::array<uint64_t, 18> kPow10 = [] {
        std::array<uint64_t, 18> powers{};
        uint64_t power = 1;
        for (uint64_t& p : powers) {
            p = power;
            power *= 10;
        }
        return powers;
    }();
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    constexpr uint64_t kLimit = 1000000000000000000ull;
    if (decimals < 0 || decimals > 9) return 0;
    // memcpy rather than std::bit_cast: the browser build's C++ library has no bit_cast yet.
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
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
    if (exponent < 0 && exponent > -64 && (scaled >> 64) == 0) {
        // The usual case (a time, a position), in 64 bits: rounded to the nearest integer, a tie to the
        // even one.
        const int shift = -exponent;
        const uint64_t low = static_cast<uint64_t>(scaled);
        const uint64_t q = low >> shift;
        const uint64_t rest = low & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        n = q + (rest > half || (rest == half && (q & 1) != 0) ? 1 : 0);
        if (n >= kLimit) return 0;
    } else if (exponent >= 0) {
        if (mantissa != 0) {
            if (exponent >= 64 || (scaled >> (127 - exponent)) != 0) return 0;
            const unsigned __int128 whole = scaled << exponent;
            if (whole >= kLimit) return 0;
            n = static_cast<uint64_t>(whole);
        }
    } else if (-exponent < 128) {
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

    // Writes the count last digits of value ending at end, two at a time.
    const auto digitsBefore = [](char* end, uint64_t value, int count) {
        for (; count >= 2; count -= 2) {
            const char* pair = kPairs + 2 * (value % 100);
            *--end = pair[1];
            *--end = pair[0];
            value /= 100;
        }
        if (count != 0) *--end = static_cast<char>('0' + value % 10);
    };
    const uint64_t whole = n / scale;
    int wholeDigits = 1;
    while (wholeDigits < 18 && whole >= kPow10[wholeDigits])
        ++wholeDigits;
    char* p = out;
    // printf keeps the sign of a negative value that rounds to zero, and of -0.
    if (negative) *p++ = '-';
    p += wholeDigits;
    digitsBefore(p, whole, wholeDigits);
    if (decimals > 0) {
        *p++ = '.';
        p += decimals;
        digitsBefore(p, n % scale, decimals);
    }
    return static_cast<size_t>(p - out);
}

}  // namespace eng
