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
