// The benchmark groups, each registered by main on the session it measures, just before it runs.
#pragma once

#include <string>

#include "BenchSession.h"

namespace cs2bench {

// Each kind of IRemAccess operation on the memory store against the same store calls made directly.
void registerMemoryStoreBenchmarks(BenchSession& session);
// convert and rconvert of a table against a switch and a bare std::map on the same mapping.
void registerConversionBenchmarks();
// An untraced value record against its three parts: name lookup, name copy, trace_enabled.
void registerRecordBenchmarks();
// Reads from 1, 2, 4 and 8 threads at once.
void registerThreadScalingBenchmarks(BenchSession& session);
// A text get and set on the SQLite store at path against the store's statements run directly.
void registerSqliteBenchmarks(BenchSession& session, const std::string& path);
// cs2-host get, as a whole process, against the sqlite3 shell reading the same value at path
// (the store is made there first when there is none).
void registerHostBenchmarks(const std::string& path);
// A durable set through the plug-in on the SQLite store at path against the disk's own
// durable write beside it.
void registerDurableSetBenchmarks(BenchSession& session, const std::string& path);
// cs2-host set and get as whole processes, on scratch stores of their own: the set against
// a program that makes the same write and nothing else, the get on a store holding a 1 MiB
// text against the same on a store of short texts.
void registerStoreProcessBenchmarks();

}  // namespace cs2bench
