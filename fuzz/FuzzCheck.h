#pragma once
// The invariant checks of the fuzz targets. A broken invariant aborts, which
// libFuzzer reports as a crash (and keeps the input) and which fails the replay
// test of the corpora.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                              \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)
