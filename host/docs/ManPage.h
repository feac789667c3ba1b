// What cs2-host's manual page takes from the host's tables: the global options, every command
// with its arguments and options, and the twenty settings with their values and factory values,
// in roff, as the fields of its template (host/docs/cs2-host.1.in). Stateless.
#pragma once

#include "host/docs/Template.h"

namespace cs2host {

Fields manPageFields();

}  // namespace cs2host
