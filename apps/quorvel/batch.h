// quorvel --batch: one barcode per line of a file or standard input, each built and written as the
// single-symbol command would, by worker threads with a control each.
#pragma once

#include "apps/quorvel/options.h"

#include <ostream>
#include <string>
#include <vector>

namespace quorvel::apps {

struct BatchLine {
  std::size_t number; // in the file, from 1
  std::size_t n;      // among the inputs, from 1
  std::string data;
  std::string output;
  // Why the line is refused before it is built (longer than any picture holds, not UTF-8); its
  // data is then cut short.
  std::string refusal;
};

// The lines of a file, or of standard input for "-", without blank lines and line-end CRs; a
// line refused by its length or its encoding is an Error naming it.
std::vector<BatchLine> ReadBatchLines(const std::string& source);

int RunBatch(const CommandOptions& options, std::ostream& out, std::ostream& err, bool progress);

// The output name for a line: {n} (the count, {n:05} padded), {data} (made safe for a file name),
// {style} and {line}; a CLI::ValidationError for an unknown field.
std::string ExpandPattern(const std::string& pattern, std::size_t n, const std::string& data,
                          const std::string& style, std::size_t line);

} // namespace quorvel::apps
