#include "CommandOptions.h"

namespace cs2host {

namespace {

constexpr const char* kJson = "--json";
constexpr const char* kName = "NAME";
constexpr const char* kFile = "FILE";

// The one setting that get and describe take.
constexpr CommandOption kSettingName{kName, "The setting", &Request::arguments, true, true};
constexpr CommandOption kQuiet{"--quiet", "Print no line for each change", &Request::quiet};

constexpr CommandOption kShow[] = {{kJson, "As one JSON document", &Request::json}};
constexpr CommandOption kGet[] = {kSettingName, {kJson, "As a JSON object", &Request::json}};
constexpr CommandOption kSet[] = {{"NAME=VALUE", "The settings and their new values", &Request::arguments, true},
                                  kQuiet};
constexpr CommandOption kDescribe[] = {kSettingName};
constexpr CommandOption kReset[] = {
    {kName, "The settings", &Request::arguments}, {"--all", "All twenty", &Request::all, false, false, kName}, kQuiet};
constexpr CommandOption kExport[] = {
    {kFile, "Where to (default: standard output)", &Request::file},
    {"--force", "Replace FILE also when it is not a settings document", &Request::force}};
constexpr CommandOption kImport[] = {{kFile, "A document written by export (-: standard input)", &Request::file, true},
                                     {"--dry-run", "Only show what would change", &Request::dryRun},
                                     kQuiet};
constexpr CommandOption kLifecycle[] = {
    {"--cycles", "How often (default 1)", &Request::cycles, false, false, nullptr, 1, 1000000}};
constexpr CommandOption kServe[] = {
    {"--listen", "ADDR:PORT to serve at (default 127.0.0.1:8631; another than loopback needs TLS)",
     &Request::listen},
    {"--tls-cert", "The server's certificate chain (PEM): serve over HTTPS", &Request::tlsCert},
    {"--tls-key", "The certificate's private key (PEM)", &Request::tlsKey}};
constexpr CommandOption kPasswd[] = {
    {"--password-stdin", "Read the password once from standard input, not twice from the terminal",
     &Request::passwordStdin}};

}  // namespace

const CommandOptions kShowOptions = kShow;
const CommandOptions kGetOptions = kGet;
const CommandOptions kSetOptions = kSet;
const CommandOptions kDescribeOptions = kDescribe;
const CommandOptions kResetOptions = kReset;
const CommandOptions kExportOptions = kExport;
const CommandOptions kImportOptions = kImport;
const CommandOptions kLifecycleOptions = kLifecycle;
const CommandOptions kCheckOptions{};
const CommandOptions kServeOptions = kServe;
const CommandOptions kPasswdOptions = kPasswd;

}  // namespace cs2host
