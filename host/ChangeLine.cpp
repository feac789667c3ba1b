#include "ChangeLine.h"

namespace cs2host {

namespace {

// A value longer than this is shown by its start and its length.
constexpr std::size_t kLongestShown = 80;

}  // namespace

std::string shortened(std::string shown) {
    if (shown.size() <= kLongestShown) return shown;
    const std::size_t length = shown.size();
    std::size_t cut = kLongestShown;
    // Not inside a character: back to the first byte of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown.resize(cut);
    return shown + "... (" + std::to_string(length) + " bytes)";
}

std::string settingChangeLine(const std::string& name, const std::string& before, const std::string& after) {
    return name + ": " + shortened(before) + " -> " + shortened(after) + '\n';
}

}  // namespace cs2host
