/*
 * Turns numbers into text by working on decimal digits instead of on the binary value. Format
 * walks a composite pattern and hands each placeholder to AppendNumber, which deals with NaN and
 * infinity, picks the notation from the format string and has ToDigits split the value into sign,
 * digits and exponent. AppendFixed then rounds those digits with RoundTo and writes them out,
 * while AppendGeneral chooses between fixed and exponent notation. No state is kept between calls;
 * results are appended to the caller's string.
 */
#include "platform/gui/text_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bh {
namespace {

constexpr std::string_view kInfinity = "\xE2\x88\x9E";  // U+221E

// A finite value as decimal digits: value = 0.d1d2d3... x 10^(exponent + 1), no trailing zeros.
struct Digits {
    char d[32];
    int count = 0;     // 0 for zero
    int exponent = 0;  // the power of ten of the first digit
    bool negative = false;
};

// Trailing zeros are dropped and the exponent keeps the size: 1500 becomes digits 15 with exponent
// 3. Zero has no digits and exponent 0. The value must be finite, which AppendNumber sees to
// beforehand.
Digits ToDigits(const FormatArg& a) {
    Digits r;
    if (a.kind == FormatArg::Kind::Int) {
        char buf[32];
        // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude
        // does not fit the signed type.
        unsigned long long mag =
            a.whole < 0 ? 0ull - static_cast<unsigned long long>(a.whole) : static_cast<unsigned long long>(a.whole);
        int n = std::snprintf(buf, sizeof buf, "%llu", mag);
        r.negative = a.whole < 0;
        r.exponent = n - 1;
        for (int i = 0; i < n; ++i) r.d[r.count++] = buf[i];
    } else {
        // Cutting to the type's own precision hides binary noise: 0.1f, held as 0.10000000149,
        // prints as 1.000000e-01 and leaves the single digit 1.
        int significant = a.kind == FormatArg::Kind::Float ? 7 : 15;
        char buf[48];
        // "d.dddddde+XX", correctly rounded to the type's significant digits.
        std::snprintf(buf, sizeof buf, "%.*e", significant - 1, a.value);
        const char* p = buf;
        if (*p == '-') {
            r.negative = true;
            ++p;
        }
        // Collects digits only, so whatever decimal separator the C locale makes snprintf write is
        // skipped.
        for (; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') r.d[r.count++] = *p;
        r.exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    }
    while (r.count > 0 && r.d[r.count - 1] == '0') --r.count;
    if (r.count == 0) r.exponent = 0;
    return r;
}

// Rounds half away from zero so that no digit below 10^-decimals is left.
void RoundTo(Digits& x, int decimals) {
    // For 2.345 and 2 decimals: exponent 0 gives keep = 3, the digit at index 3 is 5, so 234 goes
    // up to 235.
    int keep = x.exponent + 1 + decimals;  // digits that stay
    if (keep >= x.count) return;
    // The first digit lies at least two places below the last decimal kept, so the value is under
    // a tenth of a unit there and becomes zero: 0.004 at 1 decimal gives keep = -1.
    if (keep < 0) {
        x.count = 0;
        x.exponent = 0;
        return;
    }
    bool up = x.d[keep] >= '5';
    x.count = keep;
    if (up) {
        // Carries through trailing nines. With keep = 0 there is no digit to raise and the carry
        // itself becomes the result: 0.06 at 1 decimal turns into digit 1 with exponent -1, which
        // is 0.1.
        int i = keep - 1;
        while (i >= 0 && x.d[i] == '9') {
            x.d[i] = '0';
            --i;
        }
        if (i >= 0) {
            x.d[i]++;
        } else {
            // 9.99 -> 10.0: one more leading digit.
            for (int j = x.count; j > 0; --j) x.d[j] = x.d[j - 1];
            x.d[0] = '1';
            x.count++;
            x.exponent++;
            if (keep == 0) x.count = 1;
        }
    }
    while (x.count > 0 && x.d[x.count - 1] == '0') --x.count;
    if (x.count == 0) x.exponent = 0;
}

char DigitAt(const Digits& x, int power) {  // the digit at 10^power
    int i = x.exponent - power;
    // Places outside the stored digits read as 0, which gives back the trailing zeros that were
    // dropped and the zeros after the point in 0.05.
    return i >= 0 && i < x.count ? x.d[i] : '0';
}

// Fixed notation with `minInt` integer digits at least and between minDec and maxDec decimals.
void AppendFixed(std::string& out, Digits x, int minInt, int minDec, int maxDec) {
    RoundTo(x, maxDec);
    // The sign is decided after rounding, so -0.04 at 1 decimal reads "0.0".
    if (x.negative && x.count > 0) out += '-';
    // A value below 1 has no integer digits of its own; minInt then decides whether a 0 is
    // written. 0.5 gives "0.5" with minInt 1 and ".5" with minInt 0.
    int top = x.count > 0 && x.exponent >= 0 ? x.exponent : -1;
    if (top < minInt - 1) top = minInt - 1;
    for (int p = top; p >= 0; --p) out += DigitAt(x, p);
    int decimals = maxDec;
    while (decimals > minDec && DigitAt(x, -decimals) == '0') --decimals;
    if (decimals > 0) {
        out += '.';
        for (int p = 1; p <= decimals; ++p) out += DigitAt(x, -p);
    }
}

// The general format: fixed notation for moderate exponents, else d.ddE+XX.
void AppendGeneral(std::string& out, const FormatArg& a) {
    Digits x = ToDigits(a);
    if (x.count == 0) {
        out += '0';
        return;
    }
    int significant = a.kind == FormatArg::Kind::Float ? 7 : a.kind == FormatArg::Kind::Double ? 15 : 19;
    if (x.exponent >= -5 && x.exponent < significant) {
        // Asks for just the decimals the digits need: 1234.5 has 5 digits and exponent 3, so 5 - 1
        // - 3 = 1. Whole numbers come out negative here and use 0.
        AppendFixed(out, x, 1, 0, x.count - 1 - x.exponent > 0 ? x.count - 1 - x.exponent : 0);
        return;
    }
    if (x.negative) out += '-';
    out += x.d[0];
    if (x.count > 1) {
        out += '.';
        out.append(x.d + 1, static_cast<size_t>(x.count - 1));
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "E%c%02d", x.exponent < 0 ? '-' : '+', std::abs(x.exponent));
    out += buf;
}

bool ParseCount(std::string_view s, int* n) {
    if (s.empty()) return false;
    int v = 0;
    for (char c : s) {
        // The test on v comes before the next digit is added, so results stay within 0 to 999 and
        // cannot overflow. *n is left alone on failure.
        if (c < '0' || c > '9' || v > 99) return false;
        v = v * 10 + (c - '0');
    }
    *n = v;
    return true;
}

}  // namespace

void TextFormat::AppendNumber(std::string& out, const FormatArg& a, std::string_view format) {
    if (a.kind != FormatArg::Kind::Int) {
        if (std::isnan(a.value)) {
            out += "NaN";
            return;
        }
        if (std::isinf(a.value)) {
            if (a.value < 0) out += '-';
            out += kInfinity;
            return;
        }
    }
    if (format.empty() || format == "G" || format == "g") {
        AppendGeneral(out, a);
        return;
    }
    char kind = format[0];
    int n = 0;
    if ((kind == 'F' || kind == 'f' || kind == 'N' || kind == 'n') &&
        (format.size() == 1 || ParseCount(format.substr(1), &n))) {
        if (format.size() == 1) n = 2;
        AppendFixed(out, ToDigits(a), 1, n, n);
        return;
    }
    if ((kind == 'D' || kind == 'd') && (format.size() == 1 || ParseCount(format.substr(1), &n))) {
        // The count is a minimum of integer digits: 7 with "D3" gives "007".
        AppendFixed(out, ToDigits(a), n > 0 ? n : 1, 0, 0);
        return;
    }
    // Custom pattern: literal prefix, digits ('0' required, '#' optional), '.', digits, literal suffix.
    size_t first = format.find_first_of("0#.");
    if (first == std::string_view::npos) {
        out += format;
        return;
    }
    size_t last = format.find_last_of("0#.");
    std::string_view body = format.substr(first, last - first + 1);
    // Other text between the first and last placeholder means this is no number pattern, so the
    // format is copied whole. Text before or after them is kept around the number: "0.0 ms" has
    // the suffix " ms".
    for (char c : body)
        if (c != '0' && c != '#' && c != '.' && c != ',') {
            out += format;
            return;
        }
    size_t dot = body.find('.');
    std::string_view intPart = body.substr(0, dot);
    std::string_view decPart = dot == std::string_view::npos ? std::string_view{} : body.substr(dot + 1);
    int minInt = 0, minDec = 0, maxDec = 0;
    for (char c : intPart) minInt += c == '0' ? 1 : 0;
    for (size_t i = 0; i < decPart.size(); ++i) {
        // The last '0' sets the decimals always shown, the last placeholder of either kind the
        // most allowed. "0.0#" gives 1 and 2: 2 reads "2.0" and 2.456 reads "2.46".
        if (decPart[i] == '0') minDec = static_cast<int>(i) + 1;
        if (decPart[i] == '0' || decPart[i] == '#') maxDec = static_cast<int>(i) + 1;
    }
    out += format.substr(0, first);
    AppendFixed(out, ToDigits(a), minInt, minDec, maxDec);
    out += format.substr(last + 1);
}

std::string TextFormat::Number(const FormatArg& value, std::string_view format) {
    std::string s;
    AppendNumber(s, value, format);
    return s;
}

// "{0:0.0} ms ({1:0.} fps)" with 16.66 and 60.2 gives "16.7 ms (60 fps)". The pattern must not
// point into out, which is cleared before the pattern is read.
void TextFormat::Format(std::string& out, std::string_view pattern, std::initializer_list<FormatArg> args) {
    out.clear();
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        size_t close = pattern.find('}', i);
        // A brace that is never closed is no placeholder: the rest of the pattern is copied as it
        // stands.
        if (close == std::string_view::npos) {
            out += pattern.substr(i);
            return;
        }
        std::string_view spec = pattern.substr(i + 1, close - i - 1);
        size_t colon = spec.find(':');
        int index = -1;
        if (!ParseCount(spec.substr(0, colon), &index) || index >= static_cast<int>(args.size())) {
            out += pattern.substr(i, close - i + 1);
        } else {
            AppendNumber(out, args.begin()[index],
                         colon == std::string_view::npos ? std::string_view{} : spec.substr(colon + 1));
        }
        i = close;
    }
}

std::string TextFormat::Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
    std::string s;
    Format(s, pattern, args);
    return s;
}

}  // namespace bh
