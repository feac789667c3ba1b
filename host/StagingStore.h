// The store under the plug-in while the host shows recorded values: every call passes to the
// store beneath, except that while a value is staged for an attribute, reads of that one
// attribute give the staged value, as the store would give it were it stored. So the plug-in
// translates a recorded value as it translates a stored one. Made by the host for the
// commands that show recorded values; used on the host's one thread.
#pragma once

#include <memory>
#include <optional>

#include "persist/StoreBackend.h"
#include "persist/StoreHistory.h"

namespace cs2host {

class StagingStore final : public kez::ctlrsvc::persistlib::StoreBackend {
public:
    using NodeKey = kez::ctlrsvc::persistlib::NodeKey;
    using RecordedValue = kez::ctlrsvc::persistlib::RecordedValue;
    using RemAttributeValue = kez::ctlrsvc::persistlib::RemAttributeValue;

    explicit StagingStore(std::shared_ptr<StoreBackend> beneath);

    // The store itself, which the history is read from and written through; StoreError while
    // there is none.
    StoreBackend& beneath() const;
    // Puts store, the same file opened anew, beneath in place of the one there; null closes
    // that one, and every call then raises StoreError until another is put there.
    void replaceBeneath(std::shared_ptr<StoreBackend> store) { mBeneath = std::move(store); }

    // While it lives, reads of one attribute give a staged value. One at a time.
    class Staged {
    public:
        ~Staged() { mStore.mStaged.reset(); }
        Staged(const Staged&) = delete;
        Staged& operator=(const Staged&) = delete;

    private:
        friend class StagingStore;
        explicit Staged(StagingStore& store) : mStore(store) {}
        StagingStore& mStore;
    };
    [[nodiscard]] Staged stage(NodeKey node, std::int32_t id, const RecordedValue& value);

    NodeKey rootKey() override;
    NodeKey child(NodeKey parent, std::int32_t id) override;
    bool hasAttribute(NodeKey node, std::int32_t id) override;
    RemAttributeValue getRecord(NodeKey node, std::int32_t id) override;
    bool getBool(NodeKey node, std::int32_t id) override;
    std::string getString(NodeKey node, std::int32_t id) override;
    void setRecord(NodeKey node, std::int32_t id, const RemAttributeValue& record) override;
    void setString(NodeKey node, std::int32_t id, const std::string& text) override;
    void setBool(NodeKey node, std::int32_t id, bool flag) override;
    void beginTransaction() override;
    void beginReadTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() noexcept override;

private:
    struct Stage {
        NodeKey node;
        std::int32_t id;
        RecordedValue value;
    };

    // The staged value when it is the attribute's, after checking that it is of kind, as
    // the store raises DamagedAttribute for one of another kind; null for another attribute.
    const RecordedValue* staged(NodeKey node, std::int32_t id, RecordedValue::Kind kind) const;

    std::shared_ptr<StoreBackend> mBeneath;
    std::optional<Stage> mStaged;
};

}  // namespace cs2host
