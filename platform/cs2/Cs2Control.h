// Controller-side face of the colour server library: the instance a plug-in published, as
// the colour server takes it. Thread-safe.
#pragma once

#include <memory>

#include "KezExport.h"
#include "cs2/IRemAccess.h"

namespace kez::ctlrsvc::cs2 {

// The published instance, or empty: the colour server's way in.
KEZ_EXPORT std::shared_ptr<IRemAccess> publishedInstance();

}  // namespace kez::ctlrsvc::cs2
