#include "persist/src/SqliteBackend.h"

#include <filesystem>

#include "persist/src/LockHolder.h"
#include "persist/src/SqliteFileCheck.h"

namespace kez::ctlrsvc::persistlib {

namespace {

constexpr const char* kNothingWritten = ": nothing was written; open the store anew (restart this program)";
constexpr const char* kUnfoldedWrites =
    ", and this program's last writes are in its own log, which another program's log has replaced: they cannot "
    "be put beside that program's writes; nothing was written. Restart this program";
constexpr const char* kOtherKeys =
    " and the store now there keeps the settings under other keys; nothing was written. Restart this program";

constexpr NodeKey kNoNode = 0;
// A log no longer than its header holds no frame.
constexpr std::uintmax_t kLogHeaderBytes = 32;

constexpr const char* kNoTransaction = " has no transaction open to commit: opening it anew failed";

}  // namespace

SqliteBackend::SqliteBackend(const std::string& path, StoreAccess access)
    : mPath(path),
      mAccess(access),
      mFiles(path),
      mSession(std::make_unique<SqliteSession>(path, access)),
      mCreated(mSession->created()) {
    if (mAccess == StoreAccess::Writing) mFiles = StoreFiles(mPath);
}

SqliteSession& SqliteBackend::session() {
    if (!mSession) {
        openAnew(mFiles.look());
    } else if (!mSession->inTransaction()) {
        const StoreFiles::Change change = mFiles.look();
        if (change != StoreFiles::Change::None) openAnew(change);
    }
    return *mSession;
}

void SqliteBackend::openAnew(StoreFiles::Change change) {
    using Change = StoreFiles::Change;
    if (change == Change::StoreRemoved || (change == Change::SecondName && mAccess == StoreAccess::Writing))
        throw StoreFilesChanged(mFiles.described(change) + kNothingWritten);
    bool folded = false;
    if (mSession && mSession->writes()) {
        // This program's acknowledged writes may still be in its log only. Where no other log
        // took the place of that one, they are folded into the file it opened, which nobody
        // else has written through another log; where one did, they can be left only if the
        // file holds them already, or folded where that log holds nothing and no other
        // program has the index (its log moved back over the one made since, say). Where only
        // the index is another, the log at its place holds them, as it does for everyone.
        if (change != Change::LogReplaced || (!mFiles.logAtItsPlace() && logTakenByNone())) {
            mSession->foldLogWhole();
            folded = true;
        } else if (!mFiles.logAtItsPlace() && !mSession->logFolded()) {
            throw StoreFilesChanged(mFiles.described(change) + kUnfoldedWrites);
        }
    }
    // Closed first: SQLite shares one index among the connections of a process to a file, and
    // a new one would go on with the index that has no name.
    mSession.reset();
    StoreFiles found(mPath);
    mSession = std::make_unique<SqliteSession>(mPath, mAccess, folded);
    mFiles = mAccess == StoreAccess::Writing ? StoreFiles(mPath) : std::move(found);
    for (const auto& [key, place] : mChildren)
        if (mSession->child(place.first, place.second) != key)
            throw StoreFilesChanged(mFiles.described(change) + kOtherKeys);
}

bool SqliteBackend::logTakenByNone() const {
    // SQLite keeps the log and index beside the file a link leads to.
    std::error_code unknown;
    const std::string real = std::filesystem::canonical(mPath, unknown).string();
    const auto size = std::filesystem::file_size(real + kLogSuffix, unknown);
    return !unknown && size <= kLogHeaderBytes && !indexHolder(real);
}

void SqliteBackend::openForWriting() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mAccess == StoreAccess::Writing) return;
    mAccess = StoreAccess::Writing;
    try {
        openAnew(mFiles.look());
    } catch (...) {
        // An older store that cannot be changed over, say: it is read on as it was.
        mAccess = StoreAccess::Reading;
        if (!mSession) mSession = std::make_unique<SqliteSession>(mPath, mAccess);
        throw;
    }
}

SqliteConnection& SqliteBackend::connection() {
    std::lock_guard<std::mutex> lock(mMutex);
    return session().connection();
}

void SqliteBackend::checkWhole() {
    std::lock_guard<std::mutex> lock(mMutex);
    session().checkWhole();
}

std::vector<Change> SqliteBackend::readHistory(const HistoryQuery& query) {
    std::lock_guard<std::mutex> lock(mMutex);
    return session().readHistory(query);
}

RecordedValue SqliteBackend::readStored(NodeKey node, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mMutex);
    return session().readStored(node, id);
}

NodeKey SqliteBackend::rootKey() { return SqliteSession::rootKey(); }

NodeKey SqliteBackend::child(NodeKey parent, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mMutex);
    const NodeKey key = session().child(parent, id);
    // A node a reader finds missing holds no key that a store opened anew must keep.
    if (key != kNoNode) mChildren.emplace(key, std::make_pair(parent, id));
    return key;
}

bool SqliteBackend::hasAttribute(NodeKey node, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mMutex);
    return session().hasAttribute(node, id);
}

RemAttributeValue SqliteBackend::getRecord(NodeKey node, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mMutex);
    return session().getRecord(node, id);
}

bool SqliteBackend::getBool(NodeKey node, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mMutex);
    return session().getBool(node, id);
}

std::string SqliteBackend::getString(NodeKey node, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mMutex);
    return session().getString(node, id);
}

void SqliteBackend::setRecord(NodeKey node, std::int32_t id, const RemAttributeValue& record) {
    std::lock_guard<std::mutex> lock(mMutex);
    session().setRecord(node, id, record);
}

void SqliteBackend::setString(NodeKey node, std::int32_t id, const std::string& text) {
    std::lock_guard<std::mutex> lock(mMutex);
    session().setString(node, id, text);
}

void SqliteBackend::setBool(NodeKey node, std::int32_t id, bool flag) {
    std::lock_guard<std::mutex> lock(mMutex);
    session().setBool(node, id, flag);
}

void SqliteBackend::beginTransaction() {
    std::lock_guard<std::mutex> lock(mMutex);
    session().beginTransaction();
}

void SqliteBackend::beginReadTransaction() {
    std::lock_guard<std::mutex> lock(mMutex);
    session().beginReadTransaction();
}

void SqliteBackend::commitTransaction() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mSession) throw StoreError(storeNamed(mPath) + kNoTransaction);
    mSession->commitTransaction();
}

void SqliteBackend::rollbackTransaction() noexcept {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mSession) mSession->rollbackTransaction();
}

}  // namespace kez::ctlrsvc::persistlib
