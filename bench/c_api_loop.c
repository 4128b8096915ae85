/* New symbols with their PNG bytes through the C API, one after another, as a host calls it: the
 * time per symbol after a warm-up, on the process's own allocator settings. */
#include <quorvel/quorvel_c.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int Round(int count) {
  for (int i = 0; i < count; ++i) {
    char data[16];
    snprintf(data, sizeof data, "%012d", 400000000 + i * 7919);
    quorvel_symbol* symbol = quorvel_symbol_new("EAN_13", data);
    unsigned char* bytes = NULL;
    size_t size = 0;
    if (!symbol || quorvel_symbol_picture(symbol, "png", &bytes, &size) != QUORVEL_OK) {
      fprintf(stderr, "c_api_loop: %s\n", quorvel_last_error());
      return 1;
    }
    quorvel_free(bytes);
    quorvel_symbol_free(symbol);
  }
  return 0;
}

int main(int argc, char** argv) {
  const int count = argc > 1 ? atoi(argv[1]) : 2000;
  if (Round(100)) return 1;
  const double start = Now();
  if (Round(count)) return 1;
  printf("%.1f us per symbol\n", (Now() - start) / count * 1e6);
  return 0;
}
