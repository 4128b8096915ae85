#include "apps/quorvel/print_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>

namespace quorvel::apps {

namespace {

// The whole text as one finite number.
bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// Two numbers either side of the first of the separators.
bool ParsePair(const std::string& text, const char* separators, double& first, double& second) {
  const std::size_t split = text.find_first_of(separators);
  return split != std::string::npos && ParseNumber(text.substr(0, split), first) &&
         ParseNumber(text.substr(split + 1), second);
}

} // namespace

PagePoint ParsePagePoint(const std::string& text) {
  double x = 0, y = 0;
  if (!ParsePair(text, ",", x, y)) throw CLI::ValidationError("--at", "wants X,Y, not \"" + text + "\"");
  return {static_cast<float>(x), static_cast<float>(y)};
}

platform::PageSetup ParsePageSize(const std::string& text) {
  double width = 0, height = 0;
  if (!ParsePair(text, "xX", width, height) || !(width > 0) || !(height > 0))
    throw CLI::ValidationError("--page", "wants WIDTHxHEIGHT in millimetres, not \"" + text + "\"");
  return {.width_mm = width, .height_mm = height};
}

std::shared_ptr<platform::PrinterSurface> CreatePrinter(const PrintOptions& options) {
  platform::PageSetup page = options.page.empty() ? platform::PageSetup{} : ParsePageSize(options.page);
  page.dots_per_inch = options.dots_per_inch;
  return std::make_shared<platform::PrinterSurface>(platform::PrintTargetForPath(options.file), options.file,
                                                    page);
}

} // namespace quorvel::apps
