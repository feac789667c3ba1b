/*
 * Looks up the embedded page files by exact name and picks a media type from the name's ending,
 * both by a plain walk through a small constant table.
 */
#include "host/serve/PageFiles.h"

namespace cs2host::serve {

namespace {

// clang-format off
constexpr const char* kMediaTypes[][2] = {
    {".html", "text/html; charset=utf-8"},
    {".css",  "text/css; charset=utf-8"},
    {".js",   "text/javascript; charset=utf-8"},
    {".svg",  "image/svg+xml"},
    {".png",  "image/png"},
};
// clang-format on
constexpr const char* kUnknownType = "application/octet-stream";

// The size is compared first: for "a" and ".html" the subtraction would wrap around and substr
// would throw.
bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// The result points into the constant table, so it stays valid and is not to be freed.
const EmbeddedFile* findPageFile(std::string_view name) {
    for (std::size_t i = 0; i < kEmbeddedFileCount; ++i)
        if (kEmbeddedFiles[i].name == name) return &kEmbeddedFiles[i];
    return nullptr;
}

// Case counts: "icon.svg" is an SVG image, "icon.SVG" an unknown type.
const char* mediaTypeOf(std::string_view name) {
    for (const auto& [ending, type] : kMediaTypes)
        if (endsWith(name, ending)) return type;
    return kUnknownType;
}

}  // namespace cs2host::serve
