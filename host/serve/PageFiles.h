// The settings page's own files (host/serve/page/), compiled into the program at build time
// by cmake/EmbedFiles.cmake, each by its name in that folder, and the media type each is
// served as. Constant tables, thread-safe.
#pragma once

#include <cstddef>
#include <string_view>

namespace cs2host::serve {

struct EmbeddedFile {
    const char* name;
    std::string_view bytes;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

// The file so named, or null.
const EmbeddedFile* findPageFile(std::string_view name);

// The media type of a file by its name's ending; application/octet-stream for one unknown.
const char* mediaTypeOf(std::string_view name);

}  // namespace cs2host::serve
