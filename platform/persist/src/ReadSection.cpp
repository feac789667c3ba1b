#include "persist/src/ReadSection.h"

#include "persist/src/ReaderFence.h"

namespace kez::ctlrsvc::persistlib {

namespace {

// Set once the thread's mark is given back; constant-initialised, so usable to the thread's end.
thread_local bool tEnded = false;

ReaderMark* freeMark() {
    for (ReaderMark* mark = ReadSection::sMarks.load(std::memory_order_acquire); mark != nullptr; mark = mark->next) {
        bool expected = false;
        if (mark->taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) return mark;
    }
    return nullptr;
}

ReaderMark* newMark() {
    auto* mark = new ReaderMark;
    mark->light = readersFenceLightly();
    mark->next = ReadSection::sMarks.load(std::memory_order_relaxed);
    while (!ReadSection::sMarks.compare_exchange_weak(mark->next, mark, std::memory_order_release,
                                                      std::memory_order_relaxed)) {
    }
    return mark;
}

}  // namespace

// Gives the thread's mark back when the thread ends, idle, for a thread that starts later.
struct ReadSection::MarkLease {
    ReaderMark* mark;
    ~MarkLease() {
        tEnded = true;
        tMark = nullptr;
        mark->taken.store(false, std::memory_order_release);
    }
};

ReaderMark& ReadSection::takeMark() {
    ReaderMark* mark = freeMark();
    if (mark == nullptr) mark = newMark();
    // A thread that reads again after its lease ended (from a later thread-local destructor)
    // keeps the mark it takes then.
    if (!tEnded) static thread_local const MarkLease lease{mark};
    tMark = mark;
    return *mark;
}

}  // namespace kez::ctlrsvc::persistlib
