/*
 * Defines the grid's storage and gives it its starting values. Each range of planes is first
 * cleared over the full storage extents, then filled over the used ones, so imax, jmax and kmax
 * must be set beforehand. A call writes no plane outside its range, so separate ranges can be set
 * up independently.
 */
#include "solver/grid_fields.h"

namespace relax19::bench {

std::int32_t imax = 0;
std::int32_t jmax = 0;
std::int32_t kmax = 0;
float relaxFactor = 0.0f;

GridFields gridFields;

// Ten coefficient components and four single fields, with no padding between them.
static_assert(sizeof(GridFields) == 14 * fieldElements * sizeof(float));

void initFields() { initFieldsPlanes(1, mkmax); }

// nextSolution is not touched here.
void initFieldsPlanes(int first, int last) {
    GridFields& f = gridFields;
    for (int k = first; k <= last; ++k)
        for (int j = 1; j <= mjmax; ++j)
            for (int i = 1; i <= mimax; ++i) {
                const std::size_t p = at(i, j, k);
                for (auto& component : f.coeff) component[p] = 0.0f;
                f.solution[p] = 0.0f;
                f.source[p] = 0.0f;
                f.mask[p] = 0.0f;
            }
    // 1/6 rounded to single precision: bit pattern 3E2AAAAB.
    const float sixth = static_cast<float>(1.0 / 6.0);
    const std::int32_t denominator = (kmax - 1) * (kmax - 1);
    for (int k = first; k <= last && k <= kmax; ++k) {
        // Grows with the square of the plane: with kmax 5, plane 1 gets 0, plane 3 gets 4/16 =
        // 0.25 and plane 5 gets 1.
        const std::int32_t numerator = (k - 1) * (k - 1);
        // Divided once in double, rounded once when stored.
        const float initial = static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
        for (int j = 1; j <= jmax; ++j)
            for (int i = 1; i <= imax; ++i) {
                const std::size_t p = at(i, j, k);
                f.coeff[coeffIPlus][p] = 1.0f;
                f.coeff[coeffJPlus][p] = 1.0f;
                f.coeff[coeffKPlus][p] = 1.0f;
                f.coeff[diagInverse][p] = sixth;
                f.coeff[coeffIJ][p] = 0.0f;
                f.coeff[coeffJK][p] = 0.0f;
                f.coeff[coeffIK][p] = 0.0f;
                f.coeff[coeffIMinus][p] = 1.0f;
                f.coeff[coeffJMinus][p] = 1.0f;
                f.coeff[coeffKMinus][p] = 1.0f;
                f.source[p] = 0.0f;
                f.mask[p] = 1.0f;
                f.solution[p] = initial;
            }
    }
}

}  // namespace relax19::bench
