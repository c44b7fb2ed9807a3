// std::from_chars for double and the shortest std::to_chars for float and double, for a C++ library that has
// neither (libc++ before 14, as Debian's emscripten 3.1.6 brings: the web build). Included, in place of
// <charconv>, by whatever reads or writes a floating-point number with them; elsewhere it is <charconv>.
//
// from_chars reads what the standard's general format reads: an optional '-', then digits with an optional
// point and exponent, or inf, infinity and nan (any case); no '+', no spaces, no hexadecimal. A value beyond
// a double is result_out_of_range with the value left as it was.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

namespace std {

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto startsWith = [&](const char* at, const char* word) {
        for (; *word; ++word, ++at)
            if (at == last || lower(*at) != *word) return false;
        return true;
    };
    const char* end = p;
    bool special = false;
    if (startsWith(p, "infinity")) {
        end = p + 8;
        special = true;
    } else if (startsWith(p, "inf")) {
        end = p + 3;
        special = true;
    } else if (startsWith(p, "nan")) {
        end = p + 3;
        special = true;
        if (end != last && *end == '(') {
            const char* q = end + 1;
            while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_'))
                ++q;
            if (q != last && *q == ')') end = q + 1;
        }
    } else {
        const char* q = p;
        int digits = 0;
        while (q != last && *q >= '0' && *q <= '9') {
            ++q;
            ++digits;
        }
        if (q != last && *q == '.') {
            ++q;
            while (q != last && *q >= '0' && *q <= '9') {
                ++q;
                ++digits;
            }
        }
        if (digits == 0) return {first, errc::invalid_argument};
        end = q;
        if (q != last && (*q == 'e' || *q == 'E')) {
            const char* r = q + 1;
            if (r != last && (*r == '+' || *r == '-')) ++r;
            if (r != last && *r >= '0' && *r <= '9') {
                while (r != last && *r >= '0' && *r <= '9')
                    ++r;
                end = r;
            }
        }
    }
    const string text(first, end);
    errno = 0;
    char* stop = nullptr;
    const double parsed = strtod(text.c_str(), &stop);
    if (stop != text.c_str() + text.size()) return {first, errc::invalid_argument};
    if (!special && errno == ERANGE && (parsed == 0 || isinf(parsed)))
        return {end, errc::result_out_of_range};
    value = parsed;
    return {end, errc{}};
}

// The shortest text that reads back as the same value (a float or a double), in fixed or scientific
// notation, whichever is shorter (fixed on a tie), as the standard's shortest form.
template <typename Real>
inline to_chars_result shortest_to_chars(char* first, char* last, Real value) {
    constexpr int kMostDigits = sizeof(Real) == sizeof(float) ? 9 : 17;
    string out;
    if (isnan(value)) {
        out = signbit(value) ? "-nan" : "nan";
    } else if (isinf(value)) {
        out = value < 0 ? "-inf" : "inf";
    } else if (value == 0) {
        out = signbit(value) ? "-0" : "0";
    } else {
        char buffer[64];
        int precision = 1;
        for (; precision < kMostDigits; ++precision) {
            snprintf(buffer, sizeof buffer, "%.*e", precision - 1, static_cast<double>(value));
            const Real back = sizeof(Real) == sizeof(float) ? static_cast<Real>(strtof(buffer, nullptr))
                                                            : static_cast<Real>(strtod(buffer, nullptr));
            if (back == value) break;
        }
        snprintf(buffer, sizeof buffer, "%.*e", precision - 1, static_cast<double>(value));
        // buffer: [-]d[.ddd]e[+-]xx
        string text(buffer);
        const bool negative = text[0] == '-';
        if (negative) text.erase(0, 1);
        const size_t e = text.find('e');
        const int exponent = atoi(text.c_str() + e + 1);
        string digits = text.substr(0, e);
        if (digits.size() > 1) digits.erase(1, 1);  // the point
        string scientific = digits.substr(0, 1);
        if (digits.size() > 1) scientific += "." + digits.substr(1);
        char tail[16];
        snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
        scientific += tail;
        string fixed;
        const int n = static_cast<int>(digits.size());
        if (exponent < 0) {
            fixed = "0." + string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else if (exponent + 1 >= n) {
            fixed = digits + string(static_cast<size_t>(exponent + 1 - n), '0');
        } else {
            fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                    digits.substr(static_cast<size_t>(exponent + 1));
        }
        out = (negative ? "-" : "") + (fixed.size() <= scientific.size() ? fixed : scientific);
    }
    if (out.size() > static_cast<size_t>(last - first)) return {last, errc::value_too_large};
    for (char c : out)
        *first++ = c;
    return {first, errc{}};
}

inline to_chars_result to_chars(char* first, char* last, float value) {
    return shortest_to_chars(first, last, value);
}

inline to_chars_result to_chars(char* first, char* last, double value) {
    return shortest_to_chars(first, last, value);
}

}  // namespace std

#endif
