#include "Utf8.h"

namespace cs2host {

namespace {

struct Lead {
    unsigned char least;
    unsigned char most;
    int continuations;
    // The bounds of the first continuation byte, which exclude overlong forms and surrogates.
    unsigned char firstLeast;
    unsigned char firstMost;
};

// The well-formed lead bytes of sequences longer than one byte (Unicode's table 3-7).
constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF}, {0xED, 0xED, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF}, {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

const Lead* leadOf(unsigned char byte) {
    for (const Lead& lead : kLeads)
        if (byte >= lead.least && byte <= lead.most) return &lead;
    return nullptr;
}

}  // namespace

bool isUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        if (byte < 0x80) continue;
        const Lead* lead = leadOf(byte);
        if (lead == nullptr || bytes.size() - at < static_cast<std::size_t>(lead->continuations)) return false;
        for (int i = 0; i < lead->continuations; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at++]);
            const unsigned char least = i == 0 ? lead->firstLeast : 0x80;
            const unsigned char most = i == 0 ? lead->firstMost : 0xBF;
            if (next < least || next > most) return false;
        }
    }
    return true;
}

}  // namespace cs2host
