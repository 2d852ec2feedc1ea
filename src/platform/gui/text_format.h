#pragma once
// Number formatting for GUI texts, the way the device formats numbers: the value is first cut to
// the significant digits of its type (7 for float, 15 for double), then rounded half away from
// zero to the decimals asked for. Infinity reads "∞" (U+221E, UTF-8), minus infinity "-∞", not a
// number "NaN". A value that rounds to zero shows no minus sign. The decimal point is ".".
#include <initializer_list>
#include <string>
#include <string_view>

namespace bh {

// One argument of a composite format: a float, a double or a whole number.
struct FormatArg {
    enum class Kind { Float, Double, Int } kind;
    double value;
    long long whole;
    FormatArg(float v) : kind(Kind::Float), value(v), whole(0) {}
    FormatArg(double v) : kind(Kind::Double), value(v), whole(0) {}
    FormatArg(int v) : kind(Kind::Int), value(v), whole(v) {}
    FormatArg(long long v) : kind(Kind::Int), value(static_cast<double>(v)), whole(v) {}
};

class TextFormat {
public:
    // Appends `value` with a numeric format: "F<n>" (n decimals, "F" alone = 2), "D" (whole number),
    // or a custom pattern of '0' and '#' digits with an optional '.': "0.0", "0." and "0" (the '.'
    // with no digit after it gives a whole number), "#.##" (trailing zeros dropped). An empty format
    // gives the shortest exact text of the value's type ("G"). An unknown format is copied as text.
    static void AppendNumber(std::string& out, const FormatArg& value, std::string_view format);
    static std::string Number(const FormatArg& value, std::string_view format);

    // Composite format: "{0:0.0} ms ({1:0.} fps)". "{i}" or "{i:format}" picks argument i; "{{" and
    // "}}" are braces. An index with no argument is copied as written. `out` is overwritten; its
    // storage is reused, so a caller that keeps the string formats without allocating.
    static void Format(std::string& out, std::string_view pattern, std::initializer_list<FormatArg> args);
    static std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args);
};

}  // namespace bh
