// How export and backup put what they write into a file: never over a settings store (any
// store, through a link too) or the store in use, nor over a store's journal, log or index,
// over another file only if it is one of the kind written or with force, and replaced whole
// (FileReplacement.h). Used on the host's one thread.
#pragma once

#include <string>

#include "FileReplacement.h"

namespace cs2host {

// What a command writes into a file, and which existing files it replaces without force.
struct FileKind {
    const char* command;  // as messages name the command: "export"
    const char* what;     // as messages name such a file: "a settings document"
    bool (*isOne)(const std::string& path);
    // Whether the file is written only where none of the files SQLite keeps beside a database
    // (a journal, a log, its index) lies beside it.
    bool aloneOnly;
    // The permissions a file of the kind never gets: a new one is made 0666 less these and
    // the umask, one it replaces keeps its mode less these.
    unsigned withheld;
};

// Writes content to path (a symbolic link is followed: its target is replaced). HostError
// (Usage) for a file it may not replace, before content is asked for; HostError (Failure) when
// writing fails; then path is as it was and nothing is left beside it.
void writeFileWhole(const std::string& path, const FileKind& kind, const FileContent& content, const std::string& store,
                    bool force);

// Writes document to path as an export.
void writeExportFile(const std::string& path, const std::string& document, const std::string& store, bool force);

}  // namespace cs2host
