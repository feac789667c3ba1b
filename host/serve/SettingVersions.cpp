#include "host/serve/SettingVersions.h"

#include "host/Settings.h"
#include "persist/StoreHistory.h"

namespace cs2host::serve {

namespace {

using kez::ctlrsvc::persistlib::HistoryQuery;
using kez::ctlrsvc::persistlib::readHistory;

// More records than this since the last look are not read one by one: each setting's newest
// is looked up instead, so that a look never holds more than this many records.
constexpr std::size_t kMostRecordsAtOnce = 256;

}  // namespace

std::int64_t SettingVersions::current(kez::ctlrsvc::persistlib::StoreBackend& store, std::int32_t attribute) {
    HistoryQuery query;
    query.attributes = {attribute};
    query.limit = 1;
    const auto newest = readHistory(store, query);
    return newest.empty() ? 0 : newest.front().id;
}

void SettingVersions::readAll(kez::ctlrsvc::persistlib::StoreBackend& store) {
    HistoryQuery query;
    query.limit = 1;
    const auto newest = readHistory(store, query);
    mNewest = newest.empty() ? 0 : newest.front().id;
    for (const Setting& setting : settings()) mVersions[setting.attribute] = current(store, setting.attribute);
    mRead = true;
}

bool SettingVersions::update(kez::ctlrsvc::persistlib::StoreBackend& store) {
    if (!mRead) {
        readAll(store);
        return true;
    }
    HistoryQuery query;
    query.afterId = mNewest;
    query.limit = kMostRecordsAtOnce;
    query.order = HistoryQuery::Order::OldestFirst;
    const auto added = readHistory(store, query);
    if (added.empty()) return false;
    if (added.size() == kMostRecordsAtOnce) {
        readAll(store);
        return true;
    }
    for (const auto& change : added) mVersions[change.attribute] = change.id;
    mNewest = added.back().id;
    return true;
}

std::int64_t SettingVersions::of(std::int32_t attribute) const {
    const auto found = mVersions.find(attribute);
    return found == mVersions.end() ? 0 : found->second;
}

}  // namespace cs2host::serve
