#include "apps/quorvel/batch_lines.h"

#include "apps/quorvel/outputs.h"
#include "apps/quorvel/units.h"
#include "core/text.h"
#include "headless/cairo_surface.h"
#include "platform/error.h"

#include <dirent.h>
#include <filesystem>
#include <iostream>
#include <string_view>

namespace quorvel::apps::batch {

namespace {

// The densest style, Code 128 with digit pairs, takes 5.5 modules a digit: a line longer than
// this cannot be drawn within the picture's longest side at a pixel a module, so it is refused by
// its length before it costs the encoder and the memory of its modules.
constexpr std::size_t kLongestLine = static_cast<std::size_t>(platform::kPictureSideLimit) * 2 / 11;

// Up to the last '/', as the folder's check takes it.
std::string_view FolderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash);
}

// Names looked up one by one in a folder before it is listed instead: each lookup of a name not
// there takes the folder's lock in the kernel, which the workers' links into it take too.
constexpr std::size_t kNamesLookedUpAlone = 256;

// The entries of a folder that are not plain files (a link or an entry of unknown kind among
// them), or false where the folder cannot be listed.
bool ListOthers(const std::filesystem::path& folder, std::unordered_set<std::string>& others) {
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return false;
  while (const dirent* entry = ::readdir(listing))
    if (entry->d_type != DT_REG) others.emplace(entry->d_name);
  ::closedir(listing);
  return true;
}

} // namespace

LineReader::LineReader(const std::string& source) : source_(source), in_(&std::cin) {
  if (source == "-") return;
  file_.open(source);
  if (!file_) throw Error("--batch: cannot read \"" + Shortened(source) + "\"");
  in_ = &file_;
}

bool LineReader::Next(BatchLine& line) {
  while (ReadLine()) {
    ++number_;
    if (!text_.empty() && text_.back() == '\r' && length_ == text_.size()) text_.pop_back(), --length_;
    if (text_.empty()) continue;
    line = {number_, ++count_, text_, {}, {}};
    if (length_ > kLongestLine)
      line.refusal = "the line of " + std::to_string(length_) + " bytes is longer than any picture holds (" +
                     std::to_string(kLongestLine) + " bytes at most)";
    else if (!platform::IsUtf8(text_))
      line.refusal = "the line is not UTF-8";
    return true;
  }
  if (in_->bad()) throw Error("--batch: reading \"" + Shortened(source_) + "\" failed");
  return false;
}

// One line into text_, kept to kLongestLine bytes, with its whole length in length_; false at
// the end of the input.
bool LineReader::ReadLine() {
  text_.clear();
  length_ = 0;
  std::streambuf& buffer = *in_->rdbuf();
  bool any = false;
  for (int c = buffer.sbumpc(); c != std::char_traits<char>::eof(); c = buffer.sbumpc()) {
    any = true;
    if (c == '\n') return true;
    if (++length_ <= kLongestLine) text_.push_back(static_cast<char>(c));
  }
  return any;
}

Names::Names(const CommandOptions& options, std::string style) : options_(options), style_(std::move(style)) {
  bool n = false, line = false, data = false;
  const std::string& pattern = options.output;
  for (std::size_t open = pattern.find('{'); open != std::string::npos; open = pattern.find('{', open)) {
    const std::size_t close = pattern.find('}', open);
    if (close == std::string::npos) break;
    const std::string field = pattern.substr(open + 1, close - open - 1);
    const std::string key = field.substr(0, field.find(':'));
    n = n || key == "n";
    line = line || key == "line";
    data = data || key == "data";
    open = close;
  }
  by_number_ = !data && n != line;
  by_line_ = line;
}

void Names::Name(BatchLine& line) {
  if (options_.output.empty() || !line.refusal.empty()) return;
  line.output = ExpandPattern(options_.output, line.n, line.data, style_, line.number);
  PictureFormatFor(options_, line.output);
  if (!by_number_)
    if (auto [at, fresh] = seen_.emplace(line.output, Seen{line.number, false}); !fresh)
      throw Error("--output: lines " + std::to_string(at->second.line) + " and " +
                  std::to_string(line.number) + " would both write \"" + Shortened(line.output) +
                  "\"; put {n} in the name");
  CheckFile(line.output);
  // The lines of a window mostly share one folder: it is checked once for them.
  const std::string_view folder = FolderPart(line.output);
  if (!checked_folders_.contains(folder)) {
    CheckOutputFolder("--output", line.output);
    checked_folders_.emplace(folder);
  }
}

// As CheckOutputFile, but a name a folder's listing shows free or a plain file is not looked up.
// What comes at a name after the listing is refused when the file is put there.
void Names::CheckFile(const std::string& output) {
  const std::filesystem::path path(output);
  const std::filesystem::path name = path.filename();
  Listing& listing = listings_[path.parent_path().native()];
  if (!listing.listed && listing.looked_up++ == kNamesLookedUpAlone)
    listing.listed = ListOthers(path.parent_path(), listing.others);
  if (!listing.listed || name.empty() || name == "." || name == ".." ||
      listing.others.contains(name.native()))
    CheckOutputFile("--output", output);
}

void Names::StartWindow() {
  checked_folders_.clear();
}

void Names::Written(const BatchLine& line) {
  if (!by_number_) {
    seen_.find(line.output)->second.written = true;
    return;
  }
  const std::size_t number = by_line_ ? line.number : line.n;
  if (runs_.empty() || runs_.back().second + 1 != number)
    runs_.emplace_back(number, number);
  else
    runs_.back().second = number;
}

} // namespace quorvel::apps::batch
