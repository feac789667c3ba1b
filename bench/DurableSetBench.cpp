// A durable write through the plug-in on the SQLite store against the disk's own durable
// write beside it: setText446, which returns once its commit is on the disk, against a
// 4 KiB block overwritten and synced with fdatasync in a file in the store's folder. Every
// set writes a text that differs from the stored one, as every block write does. And what the
// store's look at its files before each transaction adds to such a set.
#include "Suites.h"

#include <filesystem>
#include <memory>
#include <string>

#include "DiskWrite.h"
#include "Suite.h"
#include "persist/StoreFiles.h"

namespace cs2bench {

void registerDurableSetBenchmarks(BenchSession& session, const std::string& path) {
    kez::ctlrsvc::cs2::IRemAccess* const access = &session.remAccess();
    // Shared by the benchmarks' lambdas, which outlive this call; used by one thread at a time.
    const auto disk = std::make_shared<DiskWrite>(std::filesystem::path(path).parent_path().string());
    compareWithFloor(
        "sqlite/durableSetText446", "SQLite durable set against the disk", ratioAtMost(1.30, AllocationRule::Unchecked),
        [access] { access->setText446(kTexts[1]); }, [access](std::size_t i) { access->setText446(kTexts[i & 1]); },
        [disk](std::size_t i) { disk->write(i); });
    const auto files = std::make_shared<kez::ctlrsvc::persistlib::StoreFiles>(path);
    compareWithFloor(
        "sqlite/filesLook", "the store's look at its files, share of a durable set",
        ratioAtMost(0.02, AllocationRule::None), noSetup,
        [files](std::size_t) { benchmark::DoNotOptimize(files->look()); },
        [access](std::size_t i) { access->setText446(kTexts[i & 1]); });
}

}  // namespace cs2bench
