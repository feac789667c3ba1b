// The store client's handle to one node of the settings tree, held by value; copies refer
// to the same node. A handle works on the store that was current when its root was fetched.
// Handles may be used from several threads at once: the store serialises what it must.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Interfaces/PersistAttributeValue.h"
#include "KezExport.h"
#include "persist/StoreBackend.h"

namespace kez::ctlrsvc::persistlib {

// What this store does where the client contract leaves it open:
// - Reading an absent attribute (getAttributeValue, getBool, getString) raises StoreError
//   naming the node and the attribute; so does reading an attribute of another kind.
// - getResource of an absent child creates it, empty.
// - getRoot needs a registered client; RegisterPersistClient may be called several times,
//   and UnregisterPersistClient ends the most recent registration (none: it does nothing).
//   Handles already bound keep working after the client is unregistered.
// - detach unbinds the handle (it answers whether it was bound); any later operation on it
//   but assign and detach raises StoreError. The trailing int arguments are ignored.
class KEZ_EXPORT Resource {
public:
    // An unbound handle: assign to it before any other use.
    Resource() noexcept;
    Resource(const Resource& other);
    Resource& operator=(const Resource& other);
    virtual ~Resource();

    static void RegisterPersistClient(std::string name);
    static Resource getRoot();
    static void UnregisterPersistClient();

    virtual void assign(const Resource& other);
    virtual Resource getResource(std::int32_t id, std::int32_t flags) const;
    virtual bool hasAttribute(std::int32_t id) const;
    virtual RemAttributeValue getAttributeValue(std::int32_t id, std::int32_t flags) const;
    virtual bool getBool(std::int32_t id, std::int32_t flags) const;
    virtual std::string getString(std::int32_t id, std::int32_t flags) const;
    virtual void setAttributeValue(std::int32_t id, const RemAttributeValue& value, std::int32_t flags);
    virtual void setString(std::int32_t id, const std::string& text, std::int32_t flags);
    virtual void setBool(std::int32_t id, bool flag, std::int32_t flags);
    virtual bool detach();

    bool isBound() const noexcept { return mBackend != nullptr; }

private:
    Resource(std::shared_ptr<StoreBackend> backend, NodeKey key, std::int32_t id, bool isRoot) noexcept;
    // Records the call of operation on attribute id while a log is installed ("node=N id=I",
    // what written() gives, " flags=F" for a call that takes flags), then gives bound(operation).
    template <class Written>
    StoreBackend& call(const char* operation, std::int32_t id, std::optional<std::int32_t> flags,
                       Written written) const;
    StoreBackend& bound(const char* operation) const;
    std::string describe() const;

    std::shared_ptr<StoreBackend> mBackend;
    NodeKey mKey = 0;
    std::int32_t mId = 0;
    bool mIsRoot = false;
};

}  // namespace kez::ctlrsvc::persistlib
