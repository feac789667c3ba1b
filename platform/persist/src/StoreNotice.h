// Where the store's notices go: the one sink a host chose with setStoreNotice
// (persist/PersistControl.h), or none. Any thread; the sink is called on the telling one.
#pragma once

#include <string>

namespace kez::ctlrsvc::persistlib {

// Gives line (one line, without its newline) to the chosen sink, if there is one.
void tellStoreNotice(const std::string& line);

}  // namespace kez::ctlrsvc::persistlib
