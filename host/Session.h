// What a command that serves works with: the request and its plan, the published instance
// of the started module, the store it is bound to (for transactions), the output streams.
// Lives for one command, on the host's one thread.
#pragma once

#include <memory>
#include <ostream>

#include "Plan.h"
#include "Request.h"
#include "cs2/IRemAccess.h"
#include "persist/StoreBackend.h"

namespace cs2host {

struct Session {
    const Request& request;
    const Plan& plan;
    kez::ctlrsvc::cs2::IRemAccess& access;
    std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend> store;
    std::ostream& out;  // data
    std::ostream& err;  // messages
};

}  // namespace cs2host
