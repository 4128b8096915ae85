/* The C API from the installed headers. */
#include <quorvel/quorvel_c.h>
#include <stdio.h>

int main(void) {
  quorvel_symbol* symbol = quorvel_symbol_new("EAN13", "400638133393");
  int status = quorvel_symbol_save(symbol, "consumer_c.png");
  if (status != QUORVEL_OK) fprintf(stderr, "%s\n", quorvel_last_error());
  quorvel_symbol_free(symbol);
  return status;
}
