/*
 * Turns operations on a handle into calls on the store backend it shares, passing the node's key
 * along. getRoot makes a handle from the store's current backend, getResource derives handles for
 * children from it, and both copies and children hold a share of the same backend. Reads and
 * writes go through call, which logs first and checks the binding second, so with the log active a
 * refused call still has its line. Flags reach only the log, not the backend.
 */
#include "persist/Resource.h"

#include "calls/src/Recording.h"
#include "persist/PersistControl.h"
#include "persist/StoreError.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// What a call that writes nothing adds to its line in the call log.
const auto kNothing = [] { return std::string(); };

}  // namespace

Resource::Resource() noexcept {
    if (calls::active()) calls::recordQuietly("persist.Resource");
}

// Leaves no line of its own in the log: getRoot and getResource, which make handles through it,
// record themselves.
Resource::Resource(std::shared_ptr<StoreBackend> backend, NodeKey key, std::int32_t id, bool isRoot) noexcept
    : mBackend(std::move(backend)), mKey(key), mId(id), mIsRoot(isRoot) {}

Resource::Resource(const Resource& other)
    : mBackend(other.mBackend), mKey(other.mKey), mId(other.mId), mIsRoot(other.mIsRoot) {
    if (calls::active()) calls::recordQuietly("persist.Resource(copy)", "node=" + describe());
}

Resource& Resource::operator=(const Resource& other) {
    assign(other);
    return *this;
}

Resource::~Resource() {
    if (calls::active()) calls::recordQuietly("persist.~Resource", "node=" + describe());
}

// Gives the node's id without the path to it, so nodes with the same id under different parents
// read alike in the log. The root goes by its flag, as the id 0 that getRoot gives it could also
// be a child's.
std::string Resource::describe() const {
    if (!isBound()) return "none";
    return mIsRoot ? "root" : std::to_string(mId);
}

// Recording and the check for a handle not bound are kept out of line: without a log, the
// call of a bound handle pays a look at the log's flag and at the handle.
template <class Written>
StoreBackend& Resource::call(const char* operation, std::int32_t id, std::optional<std::int32_t> flags,
                             Written written) const {
    struct Log {
        [[gnu::cold, gnu::noinline]] static void record(const Resource& handle, const char* operation, std::int32_t id,
                                                        std::optional<std::int32_t> flags, Written& written) {
            // written runs only here, so a value's text is built only while the log is active. For
            // setBool(7, true, 2) on the root, args becomes "node=root id=7 flag=1 flags=2".
            std::string args = "node=" + handle.describe() + " id=" + std::to_string(id) + written();
            if (flags) args += " flags=" + std::to_string(*flags);
            calls::record(std::string("persist.") + operation, args);
        }
    };
    if (calls::active()) Log::record(*this, operation, id, flags, written);
    return isBound() ? *mBackend : bound(operation);
}

// call comes here only with an unbound handle, so from there this throws and does not return.
StoreBackend& Resource::bound(const char* operation) const {
    if (!isBound()) throw StoreError(std::string("persist: ") + operation + " on a handle that is not bound to a node");
    return *mBackend;
}

void Resource::RegisterPersistClient(std::string name) {
    if (calls::active()) calls::record("persist.RegisterPersistClient", "name=" + name);
    Store::registerClient(std::move(name));
}

Resource Resource::getRoot() {
    if (calls::active()) calls::record("persist.getRoot");
    if (Store::clients().empty()) throw StoreError("persist: getRoot needs a registered store client");
    std::shared_ptr<StoreBackend> backend = Store::current();
    // Read before backend is moved into the handle: within one argument list the move could come
    // first and leave a null pointer to call through.
    const NodeKey root = backend->rootKey();
    return Resource(std::move(backend), root, 0, true);
}

void Resource::UnregisterPersistClient() {
    if (calls::active()) calls::record("persist.UnregisterPersistClient");
    Store::unregisterClient();
}

void Resource::assign(const Resource& other) {
    // Logged before the fields change, so that node names what the handle is about to leave.
    if (calls::active()) calls::record("persist.assign", "node=" + describe() + " other=" + other.describe());
    mBackend = other.mBackend;
    mKey = other.mKey;
    mId = other.mId;
    mIsRoot = other.mIsRoot;
}

Resource Resource::getResource(std::int32_t id, std::int32_t flags) const {
    // With the memory backend, child adds the node when it is missing, so even this const call can
    // grow the tree.
    return Resource(mBackend, call("getResource", id, flags, kNothing).child(mKey, id), id, false);
}

bool Resource::hasAttribute(std::int32_t id) const {
    return call("hasAttribute", id, std::nullopt, kNothing).hasAttribute(mKey, id);
}

RemAttributeValue Resource::getAttributeValue(std::int32_t id, std::int32_t flags) const {
    return call("getAttributeValue", id, flags, kNothing).getRecord(mKey, id);
}

bool Resource::getBool(std::int32_t id, std::int32_t flags) const {
    return call("getBool", id, flags, kNothing).getBool(mKey, id);
}

std::string Resource::getString(std::int32_t id, std::int32_t flags) const {
    return call("getString", id, flags, kNothing).getString(mKey, id);
}

void Resource::setAttributeValue(std::int32_t id, const RemAttributeValue& value, std::int32_t flags) {
    // The lambda may hold value by reference because call runs it, if at all, before it returns.
    call("setAttributeValue", id, flags, [&value] {
        return " type=" + std::to_string(value.mValueType) + " value=" + std::to_string(value.mEnumValue) +
               " text=" + value.mText;
    }).setRecord(mKey, id, value);
}

void Resource::setString(std::int32_t id, const std::string& text, std::int32_t flags) {
    call("setString", id, flags, [&text] { return " text=" + text; }).setString(mKey, id, text);
}

void Resource::setBool(std::int32_t id, bool flag, std::int32_t flags) {
    call("setBool", id, flags, [flag] { return std::string(flag ? " flag=1" : " flag=0"); }).setBool(mKey, id, flag);
}

bool Resource::detach() {
    if (calls::active()) calls::record("persist.detach", "node=" + describe());
    // Taken before the fields are cleared, as is the log line, since both tell of the handle as it
    // was. Other handles keep their own share of the backend.
    const bool wasBound = isBound();
    mBackend.reset();
    mKey = 0;
    mId = 0;
    mIsRoot = false;
    return wasBound;
}

}  // namespace kez::ctlrsvc::persistlib
