#include "Finding.h"

#include <cstdio>
#include <cstdlib>

namespace cs2fuzz {

void fail(const std::string& what) {
    // Not through std::cerr, which a target may have taken over to capture the host's messages.
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::abort();
}

}  // namespace cs2fuzz
