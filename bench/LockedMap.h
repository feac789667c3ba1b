// The plainest thread-safe store there is, the mixed-load rows' external floor: a std::map
// from attribute id to text or flag behind one std::shared_mutex, shared by the threads of a
// benchmark. Reads raise std::out_of_range for an id never written.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <variant>

namespace cs2bench {

class LockedMap {
public:
    std::string getString(std::int32_t id) const { return read<std::string>(id); }
    bool getBool(std::int32_t id) const { return read<bool>(id); }
    // Over a text, assigns in place, reusing its storage.
    void setString(std::int32_t id, const std::string& text) { write(id, text); }
    void setBool(std::int32_t id, bool flag) { write(id, flag); }

private:
    template <class T>
    T read(std::int32_t id) const {
        const std::shared_lock<std::shared_mutex> lock(mMutex);
        return std::get<T>(mValues.at(id));
    }
    template <class T>
    void write(std::int32_t id, const T& value) {
        const std::unique_lock<std::shared_mutex> lock(mMutex);
        mValues[id] = value;
    }

    mutable std::shared_mutex mMutex;
    std::map<std::int32_t, std::variant<std::string, bool>> mValues;
};

}  // namespace cs2bench
