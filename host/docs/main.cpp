// cs2_host_docs FORMAT TEMPLATE OUTPUT: writes cs2-host's bash completion ("completion") or its
// manual page ("manual") from its template, filled in from the host's own tables, so that
// neither lists a command, an option or a setting of its own. Run by the build.
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/docs/Completion.h"
#include "host/docs/ManPage.h"
#include "host/docs/Template.h"

namespace {

struct Format {
    const char* name;
    cs2host::Fields (*fields)();
};

constexpr Format kFormats[] = {{"completion", &cs2host::completionFields}, {"manual", &cs2host::manPageFields}};

const Format* findFormat(const std::string& name) {
    for (const Format& format : kFormats)
        if (name == format.name) return &format;
    return nullptr;
}

std::string contentsOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) throw std::runtime_error("cannot read " + file);
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    const Format* format = argc == 4 ? findFormat(argv[1]) : nullptr;
    if (format == nullptr) {
        std::cerr << "usage: cs2_host_docs completion|manual TEMPLATE OUTPUT\n";
        return 2;
    }
    try {
        const std::string text = cs2host::fillTemplate(contentsOf(argv[2]), format->fields());
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        if (!(out << text) || !out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[3]);
    } catch (const std::exception& failure) {
        std::cerr << "cs2_host_docs: " << argv[2] << ": " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
