// What cs2-host's bash completion takes from the host's tables: the commands and what each
// takes, the settings and the values each takes, as the fields of its template
// (host/docs/cs2-host.bash.in). Stateless.
#pragma once

#include "host/docs/Template.h"

namespace cs2host {

Fields completionFields();

}  // namespace cs2host
