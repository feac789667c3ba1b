/*
 * Looks up the setting named by the first argument and prints its fixed properties, not the value
 * a store holds.
 */
#include "Commands.h"
#include "Settings.h"
#include "Values.h"

namespace cs2host {

ExitCode describeSetting(const Request& request, std::ostream& out) {
    // front() requires at least one argument in the request.
    const Setting& setting = findSetting(request.arguments.front());
    out << setting.name << "\n  attribute  " << setting.attribute << "\n  kind       " << kindName(setting.kind)
        << "\n  values     " << allowedValues(setting) << "\n  factory    " << formatValue(setting, setting.factory)
        << '\n';
    return Success;
}

}  // namespace cs2host
