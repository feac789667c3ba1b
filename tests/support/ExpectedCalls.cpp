/*
 * Builds the expected call log lines as plain text, to be compared with recorded ones. Order
 * matters in the construction sequence: the nodes are released in reverse order of being fetched,
 * 134 before 171 before the root.
 */
#include "ExpectedCalls.h"

namespace cs2test {

const std::vector<std::string>& remAccessConstructionCalls() {
    static const std::vector<std::string> calls = {
        "persist.Resource",
        "persist.RegisterPersistClient name=color",
        "persist.getRoot",
        "persist.getResource node=root id=171 flags=0",
        "persist.getResource node=171 id=134 flags=0",
        "persist.assign node=none other=134",
        "persist.~Resource node=134",
        "persist.~Resource node=171",
        "persist.~Resource node=root",
    };
    return calls;
}

// head is a copy, so a shared list such as the construction calls stays unchanged.
std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::string settingsCall(const std::string& operation, std::int32_t id, const std::string& rest) {
    return "persist." + operation + " node=134 id=" + std::to_string(id) + rest;
}

}  // namespace cs2test
