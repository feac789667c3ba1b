#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include "PluginLibrary.h"
#include "persist/SqliteBackend.h"

namespace cs2host {

namespace {

constexpr const char* kFooter = R"(Settings are named as the operations are, without get, set or is, in any case
(renderingIntent449, text446, monochrome381, flag485), or by their attribute id
(449). Switches take on/off, true/false, yes/no, 1/0; enumerations a value's name
or number; texts anything. "cs2-host describe NAME" lists what a setting takes.
In show, "*" marks a value that differs from its factory value.

The store is --store, else the file $CS2_STORE names, else cs2-settings.db in the
working directory; a store that does not exist is made with the factory settings.

Exit codes:
  0  success
  1  any other failure: no plug-in, or a store that is unreadable, locked, not a
     settings store or damaged (the file is left as it is)
  2  usage error, or a value that is not allowed (nothing is written)
  3  a stored value the plug-in cannot translate (its report is shown; the other
     settings are still shown; nothing is changed))";

// Adds the subcommands and their options, bound to request.
void describeCommands(CLI::App& app, Request& request) {
    CLI::App* show = app.add_subcommand("show", "Show all twenty settings");
    show->add_flag("--json", request.json, "As one JSON document");

    CLI::App* get = app.add_subcommand("get", "Show one setting");
    get->add_option("NAME", request.arguments, "The setting")->required()->expected(1);
    get->add_flag("--json", request.json, "As a JSON object");

    CLI::App* set = app.add_subcommand("set", "Change settings, all or none, in one transaction");
    set->add_option("NAME=VALUE", request.arguments, "The settings and their new values")->required();

    CLI::App* describe = app.add_subcommand("describe", "What a setting is and which values it takes");
    describe->add_option("NAME", request.arguments, "The setting")->required()->expected(1);

    CLI::App* reset = app.add_subcommand("reset", "Put settings back to their factory values");
    CLI::Option* names = reset->add_option("NAME", request.arguments, "The settings");
    CLI::Option* all = reset->add_flag("--all", request.all, "All twenty");
    names->excludes(all);
    reset->require_option(1);

    CLI::App* exportCommand = app.add_subcommand("export", "Write all settings as a JSON document");
    exportCommand->add_option("FILE", request.file, "Where to (default: standard output)");

    CLI::App* import = app.add_subcommand("import", "Take the settings of a JSON document, all or none");
    import->add_option("FILE", request.file, "A document written by export")->required();
    import->add_flag("--dry-run", request.dryRun, "Only show what would change");

    CLI::App* lifecycle = app.add_subcommand("lifecycle", "Run the module through every step and unload it");
    lifecycle->add_option("--cycles", request.cycles, "How often (default 1)")->check(CLI::Range(1u, 1000000u));
}

}  // namespace

std::variant<Request, ExitCode> parseCommandLine(int argc, char** argv) {
    Request request;
    CLI::App app("Loads the colour settings plug-in and shows or changes its settings.", "cs2-host");
    app.add_option("--store", request.store, "The settings store file");
    app.add_option("--plugin", request.plugin, "The plug-in library (default: lib/ beside the program's bin/)");
    app.add_flag("--trace", request.trace, "Trace at level 3 to standard error");
    app.set_version_flag("--version", std::string("cs2-host ") + CS2_VERSION);
    app.footer(kFooter);
    app.require_subcommand(1);
    app.fallthrough();
    describeCommands(app, request);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        app.exit(done);
        return Success;
    } catch (const CLI::ParseError& error) {
        app.exit(error);
        return Usage;
    }
    request.command = app.get_subcommands().front()->get_name();
    if (request.store.empty()) request.store = kez::ctlrsvc::persistlib::SqliteBackend::defaultPath();
    if (request.plugin.empty()) request.plugin = PluginLibrary::besideProgram();
    return request;
}

}  // namespace cs2host
