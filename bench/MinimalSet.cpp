// cs2_bench_set STORE TEXT: stores TEXT as text446 of the settings node of the store at
// STORE, through a connection set up as the store's are and the statements the store
// prepares (RawSqlite), and nothing else: the floor of `cs2-host set text446=TEXT` as a
// whole process. Exits 0 once the write is on the disk, 1 when it fails, 2 on misuse.
#include <cstdio>
#include <exception>

#include "RawSqlite.h"

namespace {

constexpr std::int32_t kTextAttribute = 446;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cs2_bench_set STORE TEXT\n");
        return 2;
    }
    try {
        cs2bench::RawSqlite store(argv[1]);
        store.upsertText(store.settingsNodeKey(), kTextAttribute, argv[2]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "cs2_bench_set: %s\n", failure.what());
        return 1;
    }
    return 0;
}
