// The memory store read by several threads while others replace the same attributes with
// values of other lengths and kinds, roll transactions back, and make children: each read
// gives a whole value that a write gave, each id one child, and what writers replace is freed
// as they go, whatever the interleaving. Meant to run under ThreadSanitizer and
// AddressSanitizer too (reads of freed values).
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "persist/PersistControl.h"
#include "persist/StoreError.h"

namespace platformtest {
namespace {

using kez::ctlrsvc::persistlib::DamagedAttribute;
using kez::ctlrsvc::persistlib::NodeKey;
using kez::ctlrsvc::persistlib::openMemoryStore;
using kez::ctlrsvc::persistlib::StoreBackend;

constexpr int kReaders = 4;
constexpr int kWriters = 2;
constexpr int kRounds = 3000;
constexpr std::int32_t kNodeId = 5;
// Written only as a text, and as a text or a flag.
constexpr std::int32_t kText = 1;
constexpr std::int32_t kTextOrFlag = 2;

// Empty, inside a string's own buffer, on the heap, and large.
const std::string kTexts[] = {"", "short", std::string(100, 'a'), std::string(70000, 'b')};
constexpr int kTextCount = sizeof kTexts / sizeof kTexts[0];

bool isWritten(const std::string& text) {
    return std::find(std::begin(kTexts), std::end(kTexts), text) != std::end(kTexts);
}

// Runs each job on a thread of its own, all at once, and waits for them.
void runTogether(const std::vector<std::function<void()>>& jobs) {
    std::vector<std::thread> threads;
    for (const auto& job : jobs) threads.emplace_back(job);
    for (std::thread& thread : threads) thread.join();
}

// Whether attribute id reads as one of the texts written, or as the flag written to it
// (inside a rolled-back transaction, kText briefly holds false), whatever kind it holds.
bool readsAWrittenValue(StoreBackend& store, NodeKey node, std::int32_t id, bool flag) {
    for (;;) {
        try {
            return isWritten(store.getString(node, id));
        } catch (const DamagedAttribute&) {
        }
        try {
            return store.getBool(node, id) == flag;
        } catch (const DamagedAttribute&) {
        }
    }
}

// Writer 0 also writes inside transactions that it rolls back, which puts back older values.
void writeRounds(StoreBackend& store, NodeKey node, int writer) {
    for (int round = 0; round < kRounds; ++round) {
        const std::string& text = kTexts[(round + writer) % kTextCount];
        store.setString(node, kText, text);
        if (round % 2 == 0)
            store.setString(node, kTextOrFlag, text);
        else
            store.setBool(node, kTextOrFlag, true);
        if (writer == 0 && round % 16 == 0) {
            store.beginTransaction();
            store.setString(node, kText, kTexts[round % kTextCount]);
            store.setBool(node, kText, false);
            store.rollbackTransaction();
        }
    }
}

TEST(MemoryStoreConcurrency, ReadsGiveWholeWrittenValuesWhileWritersReplaceThem) {
    const auto store = openMemoryStore();
    const NodeKey node = store->child(store->rootKey(), kNodeId);
    store->setString(node, kText, kTexts[0]);
    store->setString(node, kTextOrFlag, kTexts[0]);
    std::atomic<int> writersLeft{kWriters};
    std::atomic<int> wrongReads{0};
    std::atomic<int> reads{0};
    // The writers start once every reader reads.
    std::atomic<int> readersReading{0};
    std::vector<std::function<void()>> jobs;
    for (int writer = 0; writer < kWriters; ++writer)
        jobs.emplace_back([&, writer] {
            while (readersReading.load() < kReaders) std::this_thread::yield();
            writeRounds(*store, node, writer);
            --writersLeft;
        });
    for (int reader = 0; reader < kReaders; ++reader)
        jobs.emplace_back([&] {
            ++readersReading;
            try {
                while (writersLeft.load() > 0) {
                    if (!readsAWrittenValue(*store, node, kText, false)) ++wrongReads;
                    if (!readsAWrittenValue(*store, node, kTextOrFlag, true)) ++wrongReads;
                    ++reads;
                }
            } catch (...) {
                ++wrongReads;
            }
        });
    runTogether(jobs);

    EXPECT_EQ(wrongReads.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_TRUE(isWritten(store->getString(node, kText)));
    EXPECT_TRUE(store->getBool(node, kTextOrFlag));
}

TEST(MemoryStoreConcurrency, ThreadsMakingTheSameChildrenAtOnceGetOneChildPerId) {
    constexpr int kThreads = 4;
    constexpr std::int32_t kChildren = 300;
    const auto store = openMemoryStore();
    std::vector<std::vector<NodeKey>> keys(kThreads, std::vector<NodeKey>(kChildren));
    std::vector<std::function<void()>> jobs;
    // Half the threads from the first id on, half from the last, each writing into what it made.
    for (int t = 0; t < kThreads; ++t)
        jobs.emplace_back([&, t] {
            for (std::int32_t i = 0; i < kChildren; ++i) {
                const std::int32_t id = t % 2 == 0 ? i : kChildren - 1 - i;
                keys[t][id] = store->child(store->rootKey(), id);
                store->setBool(keys[t][id], t, true);
            }
        });
    runTogether(jobs);

    std::vector<NodeKey> distinct = keys[0];
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(keys[t], keys[0]);
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(store->getBool(keys[0][kChildren - 1], t));
}

// The memory this process holds in RAM.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// AddressSanitizer holds freed memory back (256 MiB of it), so a bound on what the process
// holds tells nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreedMemoryIsReused = false;
#else
constexpr bool kFreedMemoryIsReused = true;
#endif

// Writers replace a large text far more often than the bound holds copies of it, while readers
// copy it: what is replaced must be freed on the way.
TEST(MemoryStoreConcurrency, WhatWritersReplaceIsFreedWhileReadersRead) {
    constexpr std::size_t kTextBytes = std::size_t{64} << 10;
    constexpr int kWritesEach = 4096;
    constexpr std::size_t kBound = std::size_t{256} << 20;
    const std::string texts[] = {std::string(kTextBytes, 'c'), std::string(kTextBytes, 'd')};
    const auto store = openMemoryStore();
    const NodeKey node = store->child(store->rootKey(), kNodeId);
    store->setString(node, kText, texts[0]);
    const std::size_t before = residentBytes();
    std::atomic<std::size_t> mostGrown{0};
    std::atomic<int> writersLeft{kWriters};
    std::atomic<int> wrongReads{0};
    std::vector<std::function<void()>> jobs;
    for (int writer = 0; writer < kWriters; ++writer)
        jobs.emplace_back([&] {
            // A writer stops early once the bound is passed, so that a fault costs no more memory.
            for (int round = 0; round < kWritesEach && mostGrown.load() <= kBound; ++round) {
                store->setString(node, kText, texts[round % 2]);
                if (round % 256 != 0) continue;
                const std::size_t now = residentBytes();
                const std::size_t grown = now > before ? now - before : 0;
                std::size_t most = mostGrown.load();
                while (grown > most && !mostGrown.compare_exchange_weak(most, grown)) {
                }
            }
            --writersLeft;
        });
    for (int reader = 0; reader < kReaders; ++reader)
        jobs.emplace_back([&] {
            while (writersLeft.load() > 0) {
                const std::string text = store->getString(node, kText);
                if (text != texts[0] && text != texts[1]) ++wrongReads;
            }
        });
    runTogether(jobs);

    EXPECT_EQ(wrongReads.load(), 0);
    if (kFreedMemoryIsReused) {
        EXPECT_LE(mostGrown.load(), kBound);
    }
}

}  // namespace
}  // namespace platformtest
