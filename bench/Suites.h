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
// The enumerated and the text get against GSettings' on its memory backend.
void registerGSettingsBenchmarks(BenchSession& session);
// Reads from 1, 2, 4 and 8 threads at once.
void registerThreadScalingBenchmarks(BenchSession& session);
// Reads mixed with writes from 1, 8 and 15 threads at once, on the store and on a locked std::map.
void registerMixedLoadBenchmarks(BenchSession& session);
// A text get and set on the SQLite store at path against the store's statements run directly.
void registerSqliteBenchmarks(BenchSession& session, const std::string& path);
// cs2-host get, as a whole process, against the sqlite3 shell reading the same value at path
// (the store is made there first when there is none); cs2-host --version against sqlite3's.
void registerHostBenchmarks(const std::string& path);
// A durable set through the plug-in on the SQLite store at path against the disk's own
// durable write beside it.
void registerDurableSetBenchmarks(BenchSession& session, const std::string& path);
// cs2-host set and get as whole processes, on scratch stores of their own: the set against
// a program that makes the same write and nothing else, the get on a store holding a 1 MiB
// text against the same on a store of short texts.
void registerStoreProcessBenchmarks();
// cs2-host get on a store of some 150 MB against the same on a small store, whole processes:
// as owner and as a reader who may not write, with the log and index beside it and without.
void registerLargeStoreBenchmarks();
// The settings page (cs2-host serve) on loopback: GETs of its data from 8 connections against
// the same library's hello handler, a save of 7 settings against the same 7 written through
// session's plug-in in one transaction, its resident set after 10,000 requests.
void registerServeBenchmarks(BenchSession& session);
// cs2-host watch's time from a commit to its line against the commit and a bound of 20 ms;
// cs2-host history --limit 100 on a store of 10,000 changes against cs2-host get, whole processes.
void registerHistoryBenchmarks();

}  // namespace cs2bench
