#pragma once
// Small grids with random contents in the real fields, and snapshots of
// what a sweep changes, for comparing kernels on whole fields.
#include <cstdint>
#include <vector>

namespace testing_support {

// Sets the used extents and factor, runs initFields, then fills every
// field over the used extents with values drawn from `seed`: coefficients
// and source of both signs and varied magnitudes, solution in [0, 1), mask
// 1.0 but 0.0 at about one point in seven.
void fillRandomFixture(int imax, int jmax, int kmax, std::uint32_t seed);

// The same fields as fillRandomFixture gives, for a fixture that follows
// one made by it or by this, with nothing but sweeps run since: only the
// last fixture's extents and the two fields sweeps store into are cleared,
// not every field's whole storage.
void refillRandomFixture(int imax, int jmax, int kmax, std::uint32_t seed);

// The standard benchmark problem: 256 x 128 x 128, factor 0.8, initFields.
void setStandardProblem();

struct SweepState {
    std::vector<float> solution;
    std::vector<float> nextSolution;
};
SweepState takeSweepState();
// Into a state taken before, its storage kept.
void takeSweepState(SweepState& into);
void restoreSweepState(const SweepState& state);

// Every byte of all fourteen fields, to show a routine changed nothing.
std::vector<float> takeAllFields();
// Whether all fourteen fields hold, every byte, what takeAllFields took.
bool allFieldsAre(const std::vector<float>& taken);

std::uint32_t bitsOf(float value);

}  // namespace testing_support
