// Converter: a fixed two-way translation between two enumerations, built once from a list
// of pairs and only read afterwards, so any number of threads may use one at once. A value
// without an entry is reported to Assertion::fatal; a translation found allocates nothing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Interfaces/ColorComponent.h"
#include "lang/Assertion.h"

namespace kez::lang {

namespace conversion_detail {

inline constexpr std::size_t kMessageBufferSize = 8192;

template <class T, class = void>
struct HasStreamOutput : std::false_type {};
template <class T>
struct HasStreamOutput<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<const T&>())>>
    : std::true_type {};

// The fully qualified name of T, as the compiler spells it.
template <class T>
std::string_view typeName() {
    const std::string_view function = __PRETTY_FUNCTION__;
    const std::size_t start = function.find("T = ") + 4;
    const std::size_t end = function.find_first_of(";]", start);
    return function.substr(start, end - start);
}

// "kez::lang::Converter<enum From,enum To>::operation"
template <class From, class To>
std::string operationName(const char* operation) {
    std::string name = "kez::lang::Converter<enum ";
    name += typeName<From>();
    name += ",enum ";
    name += typeName<To>();
    name += ">::";
    name += operation;
    return name;
}

}  // namespace conversion_detail

// The value written through its stream output operator; an enumeration without one is
// written as its signed decimal number.
template <class T>
std::string toText(const T& value) {
    std::ostringstream out;
    if constexpr (conversion_detail::HasStreamOutput<T>::value)
        out << value;
    else
        out << static_cast<std::int32_t>(value);
    return out.str();
}

// The shared answer when a message cannot be formatted whole; built once, on first need.
inline const std::string& malformedMessage() {
    static const std::string text =
        "<malformed format string, incorrect number of arguments or msg doesn't fit in buffer>";
    return text;
}

// format with args, printf-style; a message that would have to be cut, or a format error,
// gives malformedMessage() instead.
template <class... Args>
std::string formatMessage(const char* format, Args... args) {
    const std::string& fallback = malformedMessage();
    char buffer[conversion_detail::kMessageBufferSize];
    const int needed = std::snprintf(buffer, sizeof buffer, format, args...);
    if (needed < 0 || static_cast<std::size_t>(needed) >= sizeof buffer) return fallback;
    return std::string(buffer);
}

// Checks condition inside a Converter; when it fails, reports the check as written here
// with the line of the check, and does not return.
#define KEZ_CONVERSION_CHECK(condition, operation, value) \
    if (!(condition)) fail(#condition, operation, __LINE__, value)

template <class From, class To>
class Converter {
    static_assert(std::is_enum_v<From> && std::is_enum_v<To>, "a Converter translates between enumerations");

public:
    // Reads each (first, second) pair once, in order; for a repeated key the earlier pair wins.
    template <class Iterator>
    Converter(Iterator first, Iterator last) {
        for (; first != last; ++first) {
            mConversion.emplace(first->first, first->second);
            mRConversion.emplace(first->second, first->first);
        }
    }

    To convert(From value) const {
        const auto index = mConversion.find(value);
        KEZ_CONVERSION_CHECK(index != mConversion.end(), "convert", value);
        return index->second;
    }

    From rconvert(To value) const {
        const auto index = mRConversion.find(value);
        KEZ_CONVERSION_CHECK(index != mRConversion.end(), "rconvert", value);
        return index->second;
    }

private:
    template <class Value>
    [[noreturn]] __attribute__((noinline, cold)) static void fail(const char* check, const char* operation, int line,
                                                                  Value value) {
        const std::string text = toText(value);
        const std::string format = std::string("Conversion from %s not found") + ": [" + check + "]";
        const std::string message = formatMessage(format.c_str(), text.c_str());
        Assertion::fatal(kez::ctlrsvc::kColorComponent, __FILE__, conversion_detail::operationName<From, To>(operation),
                         line, message);
        // The assertion service does not return; were one ever to, carrying on would read
        // past the map or invent a value, so the process ends here.
        std::abort();
    }

    std::map<From, To> mConversion;
    std::map<To, From> mRConversion;
};

#undef KEZ_CONVERSION_CHECK

}  // namespace kez::lang
