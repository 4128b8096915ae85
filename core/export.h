/* Marks the library's public API; everything else in the shared library stays hidden. C and C++. */
#pragma once

#if defined(__GNUC__)
#define QUORVEL_EXPORT __attribute__((visibility("default")))
#else
#define QUORVEL_EXPORT
#endif
