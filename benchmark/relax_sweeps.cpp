#include "benchmark/relax_sweeps.h"

namespace benchmark {

void relaxSweeps(const std::int32_t& iterationCount, float& gosa) { relaxSweepsReference(iterationCount, gosa); }

}  // namespace benchmark
