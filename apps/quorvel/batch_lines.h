// The lines of a batch and the output names they are written under.
#pragma once

#include "apps/quorvel/batch.h"
#include "apps/quorvel/options.h"

#include <cstddef>
#include <fstream>
#include <istream>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvel::apps::batch {

class LineReader {
public:
  // An Error when the file cannot be read; "-" is standard input.
  explicit LineReader(const std::string& source);

  // The next line that is not blank, without its line-end CR; false at the end. A line is kept
  // to the longest any picture holds; the rest is read past, and the line comes with its refusal.
  bool Next(BatchLine& line);

  // The lines given so far.
  std::size_t Count() const { return count_; }

private:
  bool ReadLine();

  std::string source_;
  std::ifstream file_;
  std::istream* in_;
  std::string text_;
  std::size_t length_ = 0;
  std::size_t number_ = 0, count_ = 0;
};

// The output names of a batch, made and checked a line at a time, and listed again to take the
// files back. A name with one number in it, {n} or {line}, is that number's alone, so it needs no
// record of the names: the files written are runs of numbers. Any other may meet another line's
// ({data} alone, and {n}{data} as "1" "23" and "12" "3"), so the names seen are kept.
class Names {
public:
  Names(const CommandOptions& options, std::string style);

  // As a single run would: an unknown field or format, two lines on one name, a path that
  // cannot be written.
  void Name(BatchLine& line);
  // The folders are checked again for the lines named from now on.
  void StartWindow();

  // The line's file was written; lines come in their order.
  void Written(const BatchLine& line);

  template <typename Visit> void ForEachWritten(Visit visit) const {
    for (const auto& [name, seen] : seen_)
      if (seen.written) visit(name);
    for (const auto& [first, last] : runs_)
      for (std::size_t number = first; number <= last; ++number)
        visit(ExpandPattern(options_.output, number, {}, style_, number));
  }

private:
  struct Seen {
    std::size_t line;
    bool written;
  };
  // A folder's entries that are not plain files, once it has had many of the names.
  struct Listing {
    std::size_t looked_up = 0;
    bool listed = false;
    std::unordered_set<std::string> others;
  };
  void CheckFile(const std::string& output);

  const CommandOptions& options_;
  std::string style_;
  bool by_number_ = false, by_line_ = false;
  std::vector<std::pair<std::size_t, std::size_t>> runs_; // first and last of each
  std::unordered_map<std::string, Seen> seen_;
  std::set<std::string, std::less<>> checked_folders_; // in this window
  std::unordered_map<std::string, Listing> listings_;  // by folder
};

} // namespace quorvel::apps::batch
