/*
 * Constant tables tie each argument and option of a command to the Request member it fills, and
 * four small functions read from an entry what kind it is. The member's type carries most of the
 * meaning: bool makes a flag, unsigned a number, a string one value and a vector of strings a
 * list. Entries that several commands share are defined once and copied into each table. Order
 * inside a table matters, since an entry's excludes may only name one that stands before it. The
 * lists at the end are how the rest of the program reaches the tables.
 */
#include "CommandOptions.h"

#include <type_traits>

namespace cs2host {

namespace {

// These names are constants because some serve twice, as an entry's own name and as another
// entry's excludes; one spelling keeps the two the same.
constexpr const char* kJson = "--json";
constexpr const char* kName = "NAME";
constexpr const char* kFile = "FILE";
constexpr const char* kPath = "PATH";
constexpr const char* kQuietName = "--quiet";

// The one setting that get and describe take.
constexpr CommandOption kSettingName{kName, "The setting", &Request::arguments, true, true};
constexpr CommandOption kQuiet{kQuietName, "Print no line for each change", &Request::quiet};

// The fields are filled by position: name, help, member, required, single, excludes, least, most,
// value. An entry that sets only value must therefore spell out the defaults before it, while a
// flag can stop after its member.
constexpr CommandOption kGlobal[] = {
    {"--store", "The settings store file", &Request::store, false, false, nullptr, 0, 0, kPath},
    {"--plugin", "The plug-in library (default: lib/ beside the program's bin/)", &Request::plugin, false, false,
     nullptr, 0, 0, kPath},
    {"--trace", "Trace at level 3 to standard error", &Request::trace},
    {"--verbose", "Say on standard error which store is used", &Request::verbose}};
constexpr CommandOption kShow[] = {{kJson, "As one JSON document", &Request::json}};
// --value excludes --json, so it has to stay below it.
constexpr CommandOption kGet[] = {
    kSettingName,
    {kJson, "As a JSON object", &Request::json},
    {"--value", "The value alone, as export writes it", &Request::value, false, false, kJson}};
// Required and not single, with a vector behind it: one or more assignments can follow, as in "set
// A=1 B=2".
constexpr CommandOption kSet[] = {{"NAME=VALUE", "The settings and their new values", &Request::arguments, true},
                                  kQuiet};
constexpr CommandOption kDescribe[] = {kSettingName};
// NAME is not marked required here, since --all can take its place; the two exclude each other.
constexpr CommandOption kReset[] = {
    {kName, "The settings", &Request::arguments}, {"--all", "All twenty", &Request::all, false, false, kName}, kQuiet};
constexpr CommandOption kExport[] = {
    {kFile, "Where to (default: standard output)", &Request::file},
    {"--force", "Replace FILE also when it is not a settings document", &Request::force}};
// --json excludes --quiet, so kQuiet must stay above it.
constexpr CommandOption kImport[] = {
    {kFile, "A document written by export (-: standard input)", &Request::file, true},
    {"--dry-run", "Only show what would change", &Request::dryRun},
    kQuiet,
    {kJson, "Say in one JSON document what changed", &Request::json, false, false, kQuietName}};
// A most other than 0 switches the range on: 1 to 1000000 here, so 0 cycles are out of range.
constexpr CommandOption kLifecycle[] = {
    {"--cycles", "How often (default 1)", &Request::cycles, false, false, nullptr, 1, 1000000}};
constexpr CommandOption kBackup[] = {
    {kFile, "The backup file to write", &Request::file, true},
    {"--force", "Replace FILE also when it is not a backup (never a store)", &Request::force}};
constexpr CommandOption kRestoreBackup[] = {{kFile, "A backup written by backup", &Request::file, true}};
constexpr CommandOption kServe[] = {
    {"--listen", "Where to serve (default 127.0.0.1:8631; another than loopback needs TLS)", &Request::listen, false,
     false, nullptr, 0, 0, "ADDR:PORT"},
    {"--tls-cert", "The server's certificate chain (PEM): serve over HTTPS", &Request::tlsCert, false, false, nullptr,
     0, 0, kPath},
    {"--tls-key", "The certificate's private key (PEM)", &Request::tlsKey, false, false, nullptr, 0, 0, kPath}};
constexpr CommandOption kPasswd[] = {
    {"--password-stdin", "Read it once from standard input, not twice from the terminal", &Request::passwordStdin}};

// What history, watch, undo and restore share.
constexpr CommandOption kChangedSettings{kName, "Only the changes of these settings", &Request::arguments};
constexpr CommandOption kChangesAsJson{kJson, "One JSON object a change, a line each", &Request::json};
constexpr CommandOption kTakeBackDryRun{"--dry-run", "Only show what would be put back", &Request::dryRun};

constexpr CommandOption kHistory[] = {
    kChangedSettings,
    {"--since",
     "Only the changes made at or after TIME: a date and time, local or with an offset (2026-12-24, "
     "\"2026-12-24 10:00\", 2026-12-24T10:00:00+01:00), or how long ago (90m, 2h, 3d)",
     &Request::time},
    {"--limit", "Only the newest N", &Request::limit, false, false, nullptr, 1, 1000000000},
    kChangesAsJson};
constexpr CommandOption kWatch[] = {
    kChangedSettings, kChangesAsJson, {"--once", "End after the first change", &Request::once}};
constexpr CommandOption kUndo[] = {
    {"N", "How many changes, each of one setting (default 1)", &Request::count, false, true, nullptr, 1, 1000000},
    kTakeBackDryRun,
    kQuiet};
// Neither --to nor --at is required by its entry; --at excludes --to and so comes second.
constexpr CommandOption kRestore[] = {
    {"--to", "Every setting as it was right after the change of this id", &Request::changeId},
    {"--at", "Every setting as it was at this TIME (as history --since takes it)", &Request::time, false, false,
     "--to"},
    kTakeBackDryRun,
    kQuiet};

}  // namespace

// Only the first character decides: "--json" is an option, "NAME=VALUE" an argument. An argument's
// name must therefore never begin with a dash.
bool isArgument(const CommandOption& option) { return option.name[0] != '-'; }

// Holds for arguments too, as none of them is bound to a bool.
bool takesValue(const CommandOption& option) { return !std::holds_alternative<bool Request::*>(option.member); }

// single is what tells get from reset: both bind NAME to the vector Request::arguments, but
// kSettingName sets single and so gives false, while reset's NAME gives true.
bool repeats(const CommandOption& option) {
    return std::holds_alternative<std::vector<std::string> Request::*>(option.member) && !option.single;
}

// An explicit value wins, so --store gives "PATH"; --limit, an unsigned without one, gives "N". A
// flag would come out as "VALUE", so ask takesValue first.
const char* valueOf(const CommandOption& option) {
    if (option.value != nullptr) return option.value;
    return std::holds_alternative<unsigned Request::*>(option.member) ? "N" : "VALUE";
}

// A const at namespace scope is private to its source file by default; the extern declarations in
// the header are what let other files link to these lists.
const CommandOptions kGlobalOptions = kGlobal;
const CommandOptions kShowOptions = kShow;
const CommandOptions kGetOptions = kGet;
const CommandOptions kSetOptions = kSet;
const CommandOptions kDescribeOptions = kDescribe;
const CommandOptions kResetOptions = kReset;
const CommandOptions kExportOptions = kExport;
const CommandOptions kImportOptions = kImport;
const CommandOptions kLifecycleOptions = kLifecycle;
// Empty on purpose: a Command holds its options by reference, so a command without any still needs
// a list to refer to.
const CommandOptions kCheckOptions{};
const CommandOptions kHistoryOptions = kHistory;
const CommandOptions kWatchOptions = kWatch;
const CommandOptions kUndoOptions = kUndo;
const CommandOptions kRestoreOptions = kRestore;
const CommandOptions kBackupOptions = kBackup;
const CommandOptions kRestoreBackupOptions = kRestoreBackup;
const CommandOptions kServeOptions = kServe;
const CommandOptions kPasswdOptions = kPasswd;

}  // namespace cs2host
