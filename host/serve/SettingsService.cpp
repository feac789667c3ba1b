#include "host/serve/SettingsService.h"

#include "host/ChangeLine.h"
#include "host/ChangeOutput.h"
#include "host/ExitCode.h"
#include "host/RecordedReader.h"
#include "host/Settings.h"
#include "host/TakeBack.h"
#include "host/serve/PageData.h"
#include "persist/PersistControl.h"
#include "persist/StoreHistory.h"

namespace cs2host::serve {

namespace {

using kez::ctlrsvc::persistlib::HistoryQuery;
using kez::ctlrsvc::persistlib::readHistory;
using kez::ctlrsvc::persistlib::RecordedValue;
using kez::ctlrsvc::persistlib::StoreFiles;
using kez::ctlrsvc::persistlib::StoreTransaction;

constexpr std::chrono::seconds kLongestKept{1};
constexpr const char* kNoSettingsNode =
    "the store had no settings node when serve began, so nothing was written: \"cs2-host reset --all\" makes it "
    "(with the factory settings); then restart serve";

// 0 stands for an empty history; the query's default order puts the newest record first.
std::int64_t newestId(kez::ctlrsvc::persistlib::StoreBackend& store) {
    HistoryQuery newest;
    newest.limit = 1;
    const auto changes = readHistory(store, newest);
    return changes.empty() ? 0 : changes.front().id;
}

// The change through and every one after it, oldest first.
std::vector<kez::ctlrsvc::persistlib::Change> changesFrom(kez::ctlrsvc::persistlib::StoreBackend& store,
                                                          std::int64_t through) {
    HistoryQuery query;
    // afterId leaves out the id it names, so for through 12 the query asks for ids after 11 and 12
    // itself comes first.
    query.afterId = through - 1;
    query.order = HistoryQuery::Order::OldestFirst;
    return readHistory(store, query);
}

// A value of a change as the page lists it: each text in it longer than a line by its start
// and its length, as history shows it, so that the answer of the newest changes stays small
// whatever texts they hold.
void shortenTexts(Json& value) {
    if (value.is_string()) value = shortened(value.get<std::string>());
    if (value.is_structured())
        for (Json& member : value) shortenTexts(member);
}

// Why step cannot be taken back, or nothing when it can.
std::string refusal(RecordedReader& reader, const Setting* setting, const std::string& name, const TakeBackStep& step,
                    const RecordedValue& now) {
    // Checked before the absent case, so a value that no longer matches the history is reported as
    // such whatever it would go back to.
    if (now != step.now)
        return name + " is " + shownRecorded(reader, setting, now) + " now, where the history says " +
               shownRecorded(reader, setting, step.now) + ": it was changed without being recorded";
    if (step.back.kind == RecordedValue::Kind::Absent)
        return name + ": change " + std::to_string(step.oldestId) +
               " made it where it was absent, and a store cannot make it absent again";
    return {};
}

}  // namespace

SettingsService::SettingsService(kez::ctlrsvc::cs2::IRemAccess& access, std::shared_ptr<StagingStore> store,
                                 std::string storePath)
    : mAccess(access),
      mStore(std::move(store)),
      mStorePath(std::move(storePath)),
      mSettingsNode(RecordedReader(mAccess, *mStore).settingsNode()),
      mPageFiles(mStorePath) {}

void SettingsService::openForWriting() {
    if (mWriting) return;
    kez::ctlrsvc::persistlib::openForWriting(recorded());
    mWriting = true;
}

void SettingsService::requireSettingsNode() {
    if (RecordedReader(mAccess, *mStore).settingsNode() != mSettingsNode) throw HostError(Failure, kNoSettingsNode);
}

void SettingsService::readPage() {
    std::vector<Reading> readings;
    for (const Setting& setting : settings()) readings.push_back(readSetting(mAccess, setting));
    auto page = std::make_shared<const std::string>(dumpJson(serve::pageData(mStorePath, readings, mVersions)));
    mReadAt = Clock::now();
    const std::lock_guard<std::mutex> lock(mPageMutex);
    mPage = std::move(page);
    mPageFiles = StoreFiles(mStorePath);
}

void SettingsService::forgetPage() {
    const std::lock_guard<std::mutex> lock(mPageMutex);
    // Drops this reference only: a caller still sending the old text keeps it alive through its
    // own.
    mPage.reset();
}

std::shared_ptr<const std::string> SettingsService::keptPage() {
    const std::lock_guard<std::mutex> lock(mPageMutex);
    return mPage;
}

std::shared_ptr<const std::string> SettingsService::pageData() {
    if (auto kept = keptPage()) return kept;
    return refresh();
}

std::shared_ptr<const std::string> SettingsService::shownPageData() {
    {
        const std::lock_guard<std::mutex> lock(mPageMutex);
        // As telling as the store's own look, without a transaction.
        if (mPage && mPageFiles.look() == StoreFiles::Change::None) return mPage;
    }
    return refresh();
}

bool SettingsService::followStore() {
    {
        const std::lock_guard<std::mutex> lock(mPageMutex);
        if (mPageFiles.look() == StoreFiles::Change::None) return false;
    }
    // Another store's history: its ids say nothing of the versions kept so far.
    mVersions = SettingVersions();
    return true;
}

std::shared_ptr<const std::string> SettingsService::refresh() {
    const std::lock_guard<std::mutex> lock(mMutex);
    // The versions first and the values after, in one state of the store: a version never
    // comes from a later state than its value.
    StoreTransaction snapshot(mStore, StoreTransaction::Kind::Reading);
    const bool followed = followStore();
    const bool newRecords = mVersions.update(recorded());
    if (followed || newRecords || !keptPage() || Clock::now() - mReadAt >= kLongestKept) readPage();
    snapshot.commit();
    return keptPage();
}

SaveOutcome SettingsService::save(const std::vector<Edit>& edits, const std::string& command) {
    const std::lock_guard<std::mutex> lock(mMutex);
    kez::ctlrsvc::persistlib::setChangeCommand(command);
    // The write lock is taken at once, so nothing changes between the versions' check and
    // the writes; the store looks at its files before it begins. The versions then include this transaction's
    // records: where it does not commit, they are forgotten, since its ids will be given again.
    openForWriting();
    StoreTransaction transaction(mStore);
    requireSettingsNode();
    followStore();
    struct Forgotten {
        SettingVersions& versions;
        bool committed = false;
        ~Forgotten() {
            if (!committed) versions = SettingVersions();
        }
    } forgotten{mVersions};
    mVersions.update(recorded());
    SaveOutcome outcome;
    for (const Edit& edit : edits) {
        const std::int64_t version = mVersions.of(edit.setting->attribute);
        if (version != edit.version)
            outcome.conflicts.push_back(
                Conflict{edit.setting, edit.value, readSetting(mAccess, *edit.setting), version});
    }
    if (!outcome.conflicts.empty()) return outcome;
    // A value the store holds already is neither written nor recorded: a setting changed where
    // its version did.
    for (const Edit& edit : edits) edit.setting->write(mAccess, edit.value);
    mVersions.update(recorded());
    for (const Edit& edit : edits) {
        const std::int64_t version = mVersions.of(edit.setting->attribute);
        outcome.versions.emplace_back(edit.setting, version);
        outcome.changed += version != edit.version ? 1 : 0;
    }
    transaction.commit();
    forgotten.committed = true;
    forgetPage();
    return outcome;
}

Json SettingsService::history() {
    const std::lock_guard<std::mutex> lock(mMutex);
    StoreTransaction snapshot(mStore, StoreTransaction::Kind::Reading);
    HistoryQuery query;
    query.limit = kShownChanges;
    RecordedReader reader(mAccess, *mStore);
    Json changes = Json::array();
    for (const auto& change : readHistory(recorded(), query)) {
        Json listed = historyJson(reader, change);
        shortenTexts(listed["before"]);
        shortenTexts(listed["after"]);
        changes.push_back(std::move(listed));
    }
    snapshot.commit();
    const std::int64_t newest = changes.empty() ? 0 : changes.front().at("id").get<std::int64_t>();
    return Json{{"newest", newest}, {"changes", std::move(changes)}};
}

UndoOutcome SettingsService::undo(std::int64_t through, std::int64_t newestSeen, const std::string& command) {
    const std::lock_guard<std::mutex> lock(mMutex);
    kez::ctlrsvc::persistlib::setChangeCommand(command);
    openForWriting();
    StoreTransaction transaction(mStore);
    requireSettingsNode();
    kez::ctlrsvc::persistlib::StoreBackend& store = recorded();
    const std::int64_t newest = newestId(store);
    if (newest != newestSeen)
        return {UndoOutcome::Kind::Stale,
                "nothing was written: changes were made since the page showed the history (the newest is now " +
                    std::to_string(newest) + "); look at them before you undo",
                {}};
    const auto from = changesFrom(store, through);
    if (from.empty() || from.front().id != through)
        return {UndoOutcome::Kind::Refused, "the history no longer holds change " + std::to_string(through), {}};
    const TakeBackTarget target{TakeBackTarget::Kind::LastChanges, static_cast<std::int64_t>(from.size())};
    const std::vector<TakeBackStep> steps = takeBackSteps(changesTakenBack(from, target));
    RecordedReader reader(mAccess, *mStore);
    UndoOutcome outcome{UndoOutcome::Kind::Done, {}, {}};
    for (const TakeBackStep& step : steps) {
        const Setting* setting = reader.settingOf(step.node, step.attribute);
        const std::string name = recordedName(setting, step.nodeId, step.attribute);
        const RecordedValue now = kez::ctlrsvc::persistlib::readRecorded(store, step.node, step.attribute);
        const std::string refused = refusal(reader, setting, name, step, now);
        if (!refused.empty()) return {UndoOutcome::Kind::Refused, "nothing was written: " + refused, {}};
        if (now == step.back) continue;
        std::string line =
            settingChangeLine(name, shownRecorded(reader, setting, now), shownRecorded(reader, setting, step.back));
        line.pop_back();
        outcome.lines.push_back(std::move(line));
    }
    for (const TakeBackStep& step : steps)
        kez::ctlrsvc::persistlib::writeRecorded(store, step.node, step.attribute, step.back);
    transaction.commit();
    forgetPage();
    return outcome;
}

}  // namespace cs2host::serve
