// The settings page's library: its one export gives cs2-host the commands it runs here.
#include "host/serve/ServeEntry.h"

#include <iostream>

#include "host/Failures.h"
#include "host/serve/PasswordCommand.h"
#include "host/serve/ServeCommand.h"

namespace cs2host::serve {

namespace {

template <auto Command, class... Arguments>
ExitCode reported(Arguments&... arguments) {
    try {
        return Command(arguments...);
    } catch (...) {
        return reportCurrentException(std::cerr);
    }
}

const ServeEntry kEntry{&serveRefusal, &reported<&serveSettings, Session, StagingStore>,
                        &reported<&setPassword, const Request, std::ostream>};

}  // namespace

}  // namespace cs2host::serve

extern "C" __attribute__((visibility("default"))) const cs2host::serve::ServeEntry* cs2ServeEntry() {
    return &cs2host::serve::kEntry;
}
