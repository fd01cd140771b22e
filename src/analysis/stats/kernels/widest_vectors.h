// VELMORA_WIDEST_VECTORS before a function with independent loop iterations builds it for the
// widest vector instructions of x86-64 (AVX-512, AVX2, and the baseline), the one to run
// chosen when the program starts. Elsewhere, and under ThreadSanitizer (whose runtime is not
// ready when such a choice is made), the function is built once for the baseline.
#pragma once

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(__clang__)
#define VELMORA_WIDEST_VECTORS \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define VELMORA_WIDEST_VECTORS
#endif

// Kernels written out for 512-bit vectors (x86-64-v4) besides their portable loops: where the
// processor has them and the build can use them, and which of the two a call may take (tests
// compare them). Both forms give the same results.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(__clang__)
#define VELMORA_WRITTEN_VECTORS 1
#define VELMORA_WRITTEN_VECTORS_TARGET __attribute__((target("arch=x86-64-v4")))
inline bool processorHasWrittenVectors() {
  static const bool has = __builtin_cpu_supports("x86-64-v4") != 0;
  return has;
}
#else
inline bool processorHasWrittenVectors() { return false; }
#endif

enum class KernelInstructions { kWidest, kPortable };
