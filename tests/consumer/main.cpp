#include <cstdio>
#include <quorvel/symbologies/styles.h>

int main() {
  const quorvel::StyleInfo* style = quorvel::FindStyleByName("EAN_13");
  if (!style || style->number != 14) return 1;
  std::puts("ok");
  return 0;
}
