#include "CommandTable.h"

#include <algorithm>

#include "CheckCommand.h"
#include "CommandOptions.h"
#include "Commands.h"

namespace cs2host {

// Name, help, effect, options, plan, run; the kind of the run says whether the command
// needs the store and the plug-in (see CommandTable.h).
const std::vector<Command>& commands() {
    static const std::vector<Command> table{
        {"show", "Show all twenty settings", Effect::Reads, &showOptions, &planNothing, &showSettings},
        {"get", "Show one setting", Effect::Reads, &getOptions, &planSetting, &getSetting},
        {"set", "Change settings, all or none, in one transaction", Effect::Changes, &setOptions, &planAssignments,
         &changeSettings},
        {"describe", "What a setting is and which values it takes", Effect::Reads, &describeOptions, &planNothing,
         &describeSetting},
        {"reset", "Put settings back to their factory values", Effect::Changes, &resetOptions, &planResets,
         &changeSettings},
        {"export", "Write all settings as a JSON document", Effect::Reads, &exportOptions, &planNothing,
         &exportSettings},
        {"import", "Take the settings of a JSON document, all or none", Effect::Changes, &importOptions, &planImport,
         &changeSettings},
        {"lifecycle", "Run the module through every step and unload it", Effect::Reads, &lifecycleOptions, &planNothing,
         &runLifecycle},
        {"check", "Check every page of the store for damage (SQLite's full check)", Effect::Reads, &checkOptions,
         &planNothing, &checkStore},
    };
    return table;
}

const Command* findCommand(std::string_view name) {
    const std::vector<Command>& all = commands();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const Command& command) { return command.name == name; });
    return found == all.end() ? nullptr : &*found;
}

}  // namespace cs2host
