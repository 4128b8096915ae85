#include "apps/quorvel/number.h"

#include <CLI/Error.hpp>

namespace quorvel::apps {

NumberInput ParseNumber(const std::string& text, std::int32_t style) {
  NumberInput number = ReadPrintedNumber(text, style);
  if (!number.refusal.empty()) {
    // The library's words name no option; the command's say which one to use instead.
    std::string refusal = number.refusal;
    const std::string kInstead = "give the control's input instead";
    if (refusal.ends_with(kInstead))
      refusal.replace(refusal.size() - kInstead.size(), kInstead.size(), "give the input with -d");
    if (refusal.starts_with("a number as printed ")) refusal.erase(0, 20);
    throw CLI::ValidationError("--number", refusal);
  }
  return number;
}

} // namespace quorvel::apps
