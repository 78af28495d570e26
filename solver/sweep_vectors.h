#pragma once
// The fast sweeps' vectors of doubles, as wide as the path's registers
// (compiler vector extensions: eight doubles with AVX-512, four with AVX2,
// narrower units or scalar code holding four elsewhere, the same bits
// everywhere), and their loads. For the sweeps' own file, once per
// instruction set.
#include "solver/sweep_rings.h"

#include <cstring>
#if defined(__AVX__)
#include <immintrin.h>
#endif

#if !defined(RELAX19_SWEEPS_PATH)
#error "compiled once per instruction set, with RELAX19_SWEEPS_PATH naming the path"
#endif

// Without AVX the compilers note that wide vectors are passed differently;
// these never leave the sweeps' file, so no caller can disagree.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace relax19::bench {
namespace RELAX19_SWEEPS_PATH {
namespace {

#if defined(__AVX512F__)
constexpr int pathLanes = 8;
#else
constexpr int pathLanes = 4;
#endif
static_assert(pathLanes <= maxLanes, "the rings have room for the widest vector");
using Doubles = double __attribute__((vector_size(pathLanes * sizeof(double))));
using Floats = float __attribute__((vector_size(pathLanes * sizeof(float))));

inline Doubles loadDoubles(const double* at) {
    Doubles value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline Doubles loadWidened(const float* at) {
#if defined(__AVX512F__)
    // One instruction, as below; the form with every lane selected, since
    // GCC 12 warns about the plain one's undefined start value.
    return _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(at));
#elif defined(__AVX__)
    // One instruction; the generic conversion below takes four with GCC 12.
    return _mm256_cvtps_pd(_mm_loadu_ps(at));
#else
    Floats value;
    std::memcpy(&value, at, sizeof value);
    return __builtin_convertvector(value, Doubles);
#endif
}

// sum + a * b for a and b both widened single-precision values: their
// product needs at most 48 significant bits, so it is exact in double, and
// the fused form rounds the same sum once, as the separate product and
// sum do. Fused where the path has FMA, to move the additions from the
// add pipes, which the widening conversions also use, to the multiply
// pipes. Only a NaN's payload could differ.
inline Doubles addExactProduct(const Doubles& sum, const Doubles& a, const Doubles& b) {
#if defined(__FMA__) && defined(__AVX512F__)
    return _mm512_fmadd_pd(a, b, sum);
#elif defined(__FMA__) && defined(__AVX__)
    return _mm256_fmadd_pd(a, b, sum);
#else
    return sum + a * b;
#endif
}

}  // namespace
}  // namespace RELAX19_SWEEPS_PATH
}  // namespace relax19::bench
