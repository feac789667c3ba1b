// How a server answers through its site: a request screened, routed, its failure answered and
// told; a refusal of the server's own shaped as the site shapes one. Stateless; from any of
// the server's threads.
#pragma once

#include <string>

#include "host/serve/http/Site.h"

namespace cs2host::serve::http {

Answer answerOf(const Site& site, const Request& request);
Answer refusalOf(const Site& site, int status, const std::string& message);

}  // namespace cs2host::serve::http
