// quorvel --batch: one barcode per line of a file or standard input, each built and written as the
// single-symbol command would, by worker threads with a control each.
#pragma once

#include "apps/quorvel/options.h"

#include <ostream>

namespace quorvel::apps {

int RunBatch(const CommandOptions& options, std::ostream& out, std::ostream& err, bool progress);

// The output name for a line: {n} (the count, {n:05} padded), {data} (made safe for a file name),
// {style} and {line}; a CLI::ValidationError for an unknown field.
std::string ExpandPattern(const std::string& pattern, std::size_t n, const std::string& data,
                          const std::string& style, std::size_t line);

} // namespace quorvel::apps
