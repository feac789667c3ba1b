#include "JsonShape.h"

#include <set>
#include <vector>

#include "Json.h"

namespace cs2host {

namespace {

// The parser's error id of a number beyond the range of a double.
constexpr int kNumberOverflow = 406;

// Counts the levels as they open, keeps the member names of each open object, and where the
// text stops being JSON.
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
        mShape.repeatsMember = mShape.repeatsMember || !mNames.back().insert(name).second;
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token, const Json::exception& error) override {
        mShape.errorAt = position;
        mShape.errorToken = token.size();
        mShape.overflow = error.id == kNumberOverflow;
        return false;
    }

    JsonShape& shape() { return mShape; }

private:
    bool open() {
        mNames.emplace_back();
        if (static_cast<int>(mNames.size()) > mShape.depth) mShape.depth = static_cast<int>(mNames.size());
        return true;
    }
    bool close() {
        mNames.pop_back();
        return true;
    }

    std::vector<std::set<std::string>> mNames;
    JsonShape mShape;
};

}  // namespace

JsonShape shapeOf(const std::string& text) {
    ShapeReader reader;
    reader.shape().json = Json::sax_parse(text, &reader);
    return reader.shape();
}

}  // namespace cs2host
