/*
 * Runs the JSON library's SAX parser over the text with a handler that builds no document. Each
 * opening bracket pushes a set of names and each closing one pops it, so the largest stack size is
 * the depth, and a name that cannot be inserted into the top set is a repeat.
 */
#include "DocumentShape.h"

#include <cstddef>
#include <set>
#include <vector>

#include "host/Json.h"

namespace cs2fuzz {

namespace {

using cs2host::Json;

// Counts the levels as they open and keeps the member names of each open object.
class ShapeReader : public nlohmann::json_sax<Json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        // Names count per object: {"a":{"a":1}} repeats nothing, {"a":1,"a":2} does. Once set, the
        // flag stays set and later names are no longer stored.
        mRepeats = mRepeats || !mNames.back().insert(name).second;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    int depth() const { return mDepth; }
    bool repeats() const { return mRepeats; }

private:
    bool open() {
        // Arrays push a set too, which stays empty, so that each close pops its own level: [{}]
        // reaches depth 2.
        mNames.emplace_back();
        if (static_cast<int>(mNames.size()) > mDepth) mDepth = static_cast<int>(mNames.size());
        return true;
    }
    bool close() {
        mNames.pop_back();
        return true;
    }

    std::vector<std::set<std::string>> mNames;
    int mDepth = 0;
    bool mRepeats = false;
};

}  // namespace

DocumentShape shapeOf(const std::string& text) {
    ShapeReader reader;
    const bool json = Json::sax_parse(text, &reader);
    return DocumentShape{json, reader.depth(), reader.repeats(), text.find('\0') != std::string::npos};
}

}  // namespace cs2fuzz
