// Fixture for the tests of the commands that work on a store's history: the host fixture with
// local time fixed to a zone one hour east of UTC (+0100) for the hosts it runs, and ways to
// make changes, read the history back and put rows into it as another program would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostFixture.h"

namespace cs2hosttest {

class HistoryFixture : public HostFixture {
public:
    HistoryFixture();
    ~HistoryFixture() override;

    // cs2-host arguments..., which must exit 0 with nothing on standard error.
    void run(const std::vector<std::string>& arguments) const;
    // The ids of the recorded changes, oldest first, as the store holds them.
    std::vector<std::int64_t> recordedIds() const;
    // Adds a change to the history as another program would: the values of its columns from
    // node on (node key, id, old kind, text, number, type code, new kind, text, number, type code),
    // written by the program "other-writer" of user "someone" with no command.
    void recordChange(const std::string& columnsFromNode) const;

    // What the hosts' TZ is while the fixture lives.
    static constexpr const char* kZone = "CET-1";

private:
    std::optional<std::string> mZoneBefore;
};

// The lines of text, without their newlines.
std::vector<std::string> linesOf(const std::string& text);
// The change id that a history or watch line begins with.
std::int64_t idOf(const std::string& line);

}  // namespace cs2hosttest
