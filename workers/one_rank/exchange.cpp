// The grid this process's alone: no neighbours, nothing to hand on.
#include "workers/exchange.h"

namespace relax19::workers {

void startRanks(int*, char***) {}
void finishRanks() {}
void meetRankZero() {}
int rankCount() { return 1; }
int rankIndex() { return 0; }
void sendBoundaryPlane(int, std::int32_t, Side, const float*) {}
void receiveBoundaryPlane(int, std::int32_t, Side, float*) {}
float residualFromBelow() { return 0.0f; }
void passResidualOn(float) {}
float residualOfLastSlab(float mine) { return mine; }
double slowestSeconds(double mine) { return mine; }
void gatherSlabs(float*, std::int64_t, int) {}
const char* hostsOfRanks() { return nullptr; }

}  // namespace relax19::workers
