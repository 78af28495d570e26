/*
 * Fills the solver's global fields with repeatable pseudo-random values and copies them out and
 * back, so that kernels can be run from identical starts and compared bit for bit. A fixture is
 * set up first, a sweep state taken from it, and that state restored before each further kernel.
 * Everything works on the one shared gridFields and on the extents imax, jmax and kmax, so a new
 * fixture replaces the last.
 */
#include "tests/support/golden_fixture.h"

#include "run/driver.h"
#include "solver/grid_fields.h"

#include <cstring>

namespace testing_support {

using namespace relax19::bench;

namespace {

struct Draw {
    std::uint64_t state;
    // A fixed generator, so fixtures are the same on every machine.
    std::uint32_t next() {
        // Arithmetic wraps modulo 2^64; the shift by 33 keeps the top 31 bits, as the low bits of
        // such a generator repeat quickly.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
    // In [-1, 1) scaled by a power of two in [1/64, 4].
    float signedValue() {
        const float unit = static_cast<float>(next() % 2000001u) / 1000000.0f - 1.0f;
        // Gives -6 to 2. Negative shifts divide instead: -6 becomes 1 / 64, while 2 becomes 4.
        const int shift = static_cast<int>(next() % 9u) - 6;
        return unit * static_cast<float>(shift >= 0 ? (1 << shift) : 1.0 / (1 << -shift));
    }
    float unitValue() { return static_cast<float>(next() % 1000000u) / 1000000.0f; }
};

void useExtents(int iExtent, int jExtent, int kExtent) {
    imax = iExtent;
    jmax = jExtent;
    kmax = kExtent;
    relaxFactor = 0.8f;
}

// The random values over the used extents, every field but nextSolution.
void fillRandomValues(std::uint32_t seed) {
    // Seed 0 starts from state 1. The order of draws below is part of the fixture: moving one
    // changes the values after it.
    Draw draw {seed * 2654435761ull + 1};
    GridFields& f = gridFields;
    for (int k = 1; k <= kmax; ++k)
        for (int j = 1; j <= jmax; ++j)
            for (int i = 1; i <= imax; ++i) {
                const std::size_t p = at(i, j, k);
                for (auto& component : f.coeff) component[p] = draw.signedValue();
                // Overwrites the signed value just drawn for this component with a positive one,
                // from 0.1 to about 0.2.
                f.coeff[diagInverse][p] = 0.1f + draw.unitValue() * 0.1f;
                f.source[p] = draw.signedValue();
                f.solution[p] = draw.unitValue();
                f.mask[p] = draw.next() % 7u == 0 ? 0.0f : 1.0f;
            }
}

}  // namespace

void fillRandomFixture(int iExtent, int jExtent, int kExtent, std::uint32_t seed) {
    useExtents(iExtent, jExtent, kExtent);
    initFields();
    // initFields leaves nextSolution alone; a fixture starts it from zero
    // whatever an earlier test left there.
    std::memset(gridFields.nextSolution, 0, sizeof gridFields.nextSolution);
    fillRandomValues(seed);
}

void refillRandomFixture(int iExtent, int jExtent, int kExtent, std::uint32_t seed) {
    // What initFields' clearing pass would find non-zero: the last
    // fixture's values, over its extents, and whatever sweeps stored.
    GridFields& f = gridFields;
    // Still the previous fixture's extents, so this must come before useExtents replaces them.
    for (int k = 1; k <= kmax; ++k)
        for (int j = 1; j <= jmax; ++j) {
            const std::size_t row = at(1, j, k);
            for (auto& component : f.coeff) std::fill_n(component + row, imax, 0.0f);
            std::fill_n(f.mask + row, imax, 0.0f);
            std::fill_n(f.source + row, imax, 0.0f);
        }
    std::memset(gridFields.solution, 0, sizeof gridFields.solution);
    std::memset(gridFields.nextSolution, 0, sizeof gridFields.nextSolution);
    useExtents(iExtent, jExtent, kExtent);
    fillRandomValues(seed);
}

void setStandardProblem() {
    setUpProblem();
    std::memset(gridFields.nextSolution, 0, sizeof gridFields.nextSolution);
}

SweepState takeSweepState() {
    SweepState state;
    takeSweepState(state);
    return state;
}

// Assigning to vectors that already have the capacity allocates nothing.
void takeSweepState(SweepState& into) {
    into.solution.assign(gridFields.solution, gridFields.solution + fieldElements);
    into.nextSolution.assign(gridFields.nextSolution, gridFields.nextSolution + fieldElements);
}

void restoreSweepState(const SweepState& state) {
    // Copies the full field size unchecked, so the state must come from takeSweepState.
    std::memcpy(gridFields.solution, state.solution.data(), sizeof gridFields.solution);
    std::memcpy(gridFields.nextSolution, state.nextSolution.data(), sizeof gridFields.nextSolution);
}

std::vector<float> takeAllFields() {
    const float* first = reinterpret_cast<const float*>(&gridFields);
    return std::vector<float>(first, first + sizeof(GridFields) / sizeof(float));
}

bool allFieldsAre(const std::vector<float>& taken) {
    // Compares bytes, not numbers: 0.0 and -0.0 differ, while identical NaN patterns match.
    return taken.size() * sizeof(float) == sizeof(GridFields) &&
           std::memcmp(taken.data(), &gridFields, sizeof(GridFields)) == 0;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace testing_support
