#include "host/serve/RequestBody.h"

#include "host/Exchange.h"
#include "host/ExitCode.h"

namespace cs2host::serve {

namespace {

// The parser's error id of a number beyond the range of a double.
constexpr int kNumberOverflow = 406;

// Reads a text through to its end, building nothing, and keeps where it stops being JSON.
class SyntaxCheck : public nlohmann::json_sax<Json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& token, const Json::exception& error) override {
        mPosition = position;
        mToken = token.size();
        mOverflow = error.id == kNumberOverflow;
        return false;
    }

    // Why a text of size bytes is not JSON, and where.
    std::string why(std::size_t size) const {
        if (mPosition > size) return ": it ends too soon (after byte " + std::to_string(size) + ")";
        // The position of an overflow is the number's last byte.
        if (mOverflow) return ": a number too large (at byte " + std::to_string(mPosition + 1 - mToken) + ")";
        return " (at byte " + std::to_string(mPosition) + ")";
    }

private:
    std::size_t mPosition = 0;
    std::size_t mToken = 0;
    bool mOverflow = false;
};

}  // namespace

Json parseBody(const std::string& body, const std::string& source) {
    try {
        return parseDocument(body, source);
    } catch (const HostError&) {
        SyntaxCheck check;
        // JSON after all: the host's own checks refused it, in words of their own.
        if (Json::sax_parse(body, &check)) throw;
        throw HostError(Usage, source + " is not JSON" + check.why(body.size()));
    }
}

}  // namespace cs2host::serve
