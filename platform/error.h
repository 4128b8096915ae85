// The one exception type of the project: platform faults, never bad barcode input.
#pragma once

#include <quorvel/core/export.h>
#include <stdexcept>
#include <string>

namespace quorvel {

class QUORVEL_EXPORT Error : public std::runtime_error {
public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace quorvel
