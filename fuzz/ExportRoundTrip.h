// The trip a person's settings make through a file: exported as cs2-host's export command
// writes them, the document then imported as its import command reads a FILE. Used by the
// fuzz targets on their one thread, with the throwing assertion handler installed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cs2/IRemAccess.h"
#include "host/Reading.h"
#include "persist/StoreBackend.h"

namespace cs2fuzz {

// Whether the JSON library writes text as it is: UTF-8 by its own judgement, apart from
// the host's.
bool isJsonText(const std::string& text);

// Exports the settings of store: the export must succeed exactly when every setting reads
// as a value and every text is JSON text, and its document, imported from a file, must then
// give every setting its value byte for byte. Aborts the run otherwise. The readings the
// export was made from; StoreError passes on.
std::vector<cs2host::Reading> checkExportRoundTrip(
    kez::ctlrsvc::cs2::IRemAccess& access, const std::shared_ptr<kez::ctlrsvc::persistlib::StoreBackend>& store);

}  // namespace cs2fuzz
