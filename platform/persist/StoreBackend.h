// Where a store keeps its tree: the operations every backend (memory, SQLite) offers to
// Resource, addressed by the backend's own node keys. Each backend is thread-safe.
// Reads of an absent attribute, or of one of another kind, raise StoreError.
#pragma once

#include <cstdint>
#include <string>

#include "Interfaces/PersistAttributeValue.h"
#include "KezExport.h"

namespace kez::ctlrsvc::persistlib {

using NodeKey = std::int64_t;

class KEZ_EXPORT StoreBackend {
public:
    virtual ~StoreBackend() = default;

    virtual NodeKey rootKey() = 0;
    // The child id of parent, created empty when absent.
    virtual NodeKey child(NodeKey parent, std::int32_t id) = 0;

    virtual bool hasAttribute(NodeKey node, std::int32_t id) = 0;
    virtual RemAttributeValue getRecord(NodeKey node, std::int32_t id) = 0;
    virtual bool getBool(NodeKey node, std::int32_t id) = 0;
    virtual std::string getString(NodeKey node, std::int32_t id) = 0;

    // Each write replaces whatever the attribute held, whatever its kind.
    virtual void setRecord(NodeKey node, std::int32_t id, const RemAttributeValue& record) = 0;
    virtual void setString(NodeKey node, std::int32_t id, const std::string& text) = 0;
    virtual void setBool(NodeKey node, std::int32_t id, bool flag) = 0;

    // Groups writes so that they land together or not at all; not nested.
    virtual void beginTransaction() = 0;
    // Groups reads so that they see one state of the store, whatever other processes
    // commit meanwhile; ended by commitTransaction or rollbackTransaction. Not nested.
    virtual void beginReadTransaction() = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() noexcept = 0;
};

}  // namespace kez::ctlrsvc::persistlib
