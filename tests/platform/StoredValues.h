// The three kinds of attribute value as one type, and the two faces that reach a node of a
// store (a Resource, or a backend node addressed as a Resource addresses it), so that one
// test drives both faces alike. Plain values; a BackendNode is owned by the test using it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <variant>

#include "Interfaces/PersistAttributeValue.h"
#include "persist/StoreBackend.h"

namespace platformtest {

using kez::ctlrsvc::persistlib::NodeKey;
using kez::ctlrsvc::persistlib::RemAttributeValue;
using kez::ctlrsvc::persistlib::StoreBackend;

// A text, a flag or a value record, in the order the store names its kinds.
using StoredValue = std::variant<std::string, bool, RemAttributeValue>;

// The value as one line, every part a read must give back shown (a record's type code,
// enumeration value and name), so that a comparison of two shows all that differs.
std::string shown(const StoredValue& value);

// Node key of backend, offering the operations of a Resource that tests use.
class BackendNode {
public:
    BackendNode(StoreBackend& backend, NodeKey key) : mBackend(backend), mKey(key) {}

    bool hasAttribute(std::int32_t id) const { return mBackend.hasAttribute(mKey, id); }
    std::string getString(std::int32_t id, std::int32_t) const { return mBackend.getString(mKey, id); }
    bool getBool(std::int32_t id, std::int32_t) const { return mBackend.getBool(mKey, id); }
    RemAttributeValue getAttributeValue(std::int32_t id, std::int32_t) const { return mBackend.getRecord(mKey, id); }
    void setString(std::int32_t id, const std::string& text, std::int32_t) { mBackend.setString(mKey, id, text); }
    void setBool(std::int32_t id, bool flag, std::int32_t) { mBackend.setBool(mKey, id, flag); }
    void setAttributeValue(std::int32_t id, const RemAttributeValue& record, std::int32_t) {
        mBackend.setRecord(mKey, id, record);
    }

private:
    StoreBackend& mBackend;
    NodeKey mKey;
};

template <class... Calls>
struct Overloaded : Calls... {
    using Calls::operator()...;
};
template <class... Calls>
Overloaded(Calls...) -> Overloaded<Calls...>;

// Writes value as attribute id of face with the write of its kind.
template <class Face>
void write(Face& face, std::int32_t id, const StoredValue& value) {
    std::visit(Overloaded{[&](const std::string& text) { face.setString(id, text, 0); },
                          [&](bool flag) { face.setBool(id, flag, 0); },
                          [&](const RemAttributeValue& record) { face.setAttributeValue(id, record, 0); }},
               value);
}

// Reads attribute id of face with the read of the kind that like holds.
template <class Face>
StoredValue readLike(const Face& face, std::int32_t id, const StoredValue& like) {
    return std::visit(
        Overloaded{[&](const std::string&) -> StoredValue { return face.getString(id, 0); },
                   [&](bool) -> StoredValue { return face.getBool(id, 0); },
                   [&](const RemAttributeValue&) -> StoredValue { return face.getAttributeValue(id, 0); }},
        like);
}

// What reading attribute id of face like gives, shown; or what the read raised, so that a
// failed read shows beside the value expected and the test goes on.
template <class Face>
std::string shownRead(const Face& face, std::int32_t id, const StoredValue& like) {
    try {
        return shown(readLike(face, id, like));
    } catch (const std::exception& error) {
        return std::string("raised: ") + error.what();
    }
}

}  // namespace platformtest
