// quorvel: encode a barcode with the control on a headless host, and report what it derived.
#include "apps/quorvel/command.h"

#include <iostream>

int main(int argc, char** argv) {
  return quorvel::apps::RunCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
