// Where the bench finds the programs it runs as whole processes: in bin/ beside itself, as
// the build lays them out (cs2-host, cs2_bench_set). Stateless.
#pragma once

#include <string>

namespace cs2bench {

// program's path in the folder of this program; raises std::runtime_error when that cannot be told.
std::string besideThisProgram(const std::string& program);

}  // namespace cs2bench
