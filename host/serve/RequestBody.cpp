#include "host/serve/RequestBody.h"

#include "host/Exchange.h"
#include "host/ExitCode.h"
#include "host/JsonShape.h"

namespace cs2host::serve {

namespace {

// Why a text of size bytes is not JSON, and where.
std::string why(const JsonShape& shape, std::size_t size) {
    if (shape.errorAt > size) return ": it ends too soon (after byte " + std::to_string(size) + ")";
    // The position of an overflow is the number's last byte.
    if (shape.overflow)
        return ": a number too large (at byte " + std::to_string(shape.errorAt + 1 - shape.errorToken) + ")";
    return " (at byte " + std::to_string(shape.errorAt) + ")";
}

}  // namespace

Json parseBody(const std::string& body, const std::string& source) {
    try {
        return parseDocument(body, source);
    } catch (const HostError&) {
        const JsonShape shape = shapeOf(body);
        // JSON after all: the host's own checks refused it, in words of their own.
        if (shape.json) throw;
        throw HostError(Usage, source + " is not JSON" + why(shape, body.size()));
    }
}

}  // namespace cs2host::serve
