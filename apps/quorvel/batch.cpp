#include "apps/quorvel/batch.h"

#include "apps/quorvel/door.h"
#include "apps/quorvel/dump.h"
#include "apps/quorvel/outputs.h"
#include "apps/quorvel/session.h"
#include "core/text.h"
#include "headless/cairo_surface.h"
#include "headless/png.h"
#include "headless/whole_file.h"
#include "platform/error.h"
#include "symbologies/styles.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <sched.h>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace quorvel::apps {

namespace {

// The processors this process may run on (taskset, a cgroup's cpuset), not the machine's.
unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

struct Outcome {
  int status = kAccepted;
  std::string message; // without the prefix
  std::string dump;
  std::vector<std::string> notes;
  bool written = false; // its output file, into its worker's open chunk
};

// Each worker's files appear a chunk at a time, with one sync for the chunk: few syncs, and a
// bounded count of temporaries however long the batch.
constexpr std::size_t kFilesPerChunk = 256;

// Lines are read, named and checked a window at a time, and two windows are held: the workers
// make one while the next is read, and a line is dropped once reported.
constexpr std::size_t kWindow = 1024;

// Letters, digits, '-', '_' and '.'; anything else, and a leading dot, becomes '_'.
std::string SafeName(const std::string& data) {
  constexpr std::size_t kLongest = 100;
  std::string name;
  for (unsigned char c : data) {
    if (name.size() == kLongest) break;
    name +=
        std::isalnum(c) || c == '-' || c == '_' || (c == '.' && !name.empty()) ? static_cast<char>(c) : '_';
  }
  return name.empty() ? "_" : name;
}

std::string StyleName(const CommandOptions& options) {
  if (options.style.empty()) return "style";
  const StyleInfo* style = FindStyle(ParseStyle(options.style));
  return std::string(style->constant_name.substr(3));
}

// The densest style, Code 128 with digit pairs, takes 5.5 modules a digit: a line longer than
// this cannot be drawn within the picture's longest side at a pixel a module, so it is refused by
// its length before it costs the encoder and the memory of its modules.
constexpr std::size_t kLongestLine = static_cast<std::size_t>(platform::kPictureSideLimit) * 2 / 11;

class LineReader {
public:
  explicit LineReader(const std::string& source) : source_(source) {
    if (source == "-") return;
    file_.open(source);
    if (!file_) throw Error("--batch: cannot read \"" + Shortened(source) + "\"");
    in_ = &file_;
  }

  // The next line that is not blank, without its line-end CR; false at the end. A line is kept
  // to kLongestLine bytes; the rest is read past, and the line comes with its refusal.
  bool Next(BatchLine& line) {
    while (ReadLine()) {
      ++number_;
      if (!text_.empty() && text_.back() == '\r' && length_ == text_.size()) text_.pop_back(), --length_;
      if (text_.empty()) continue;
      line = {number_, ++count_, text_, {}, {}};
      if (length_ > kLongestLine)
        line.refusal = "the line of " + std::to_string(length_) +
                       " bytes is longer than any picture holds (" + std::to_string(kLongestLine) +
                       " bytes at most)";
      else if (!platform::IsUtf8(text_))
        line.refusal = "the line is not UTF-8";
      return true;
    }
    if (in_->bad()) throw Error("--batch: reading \"" + Shortened(source_) + "\" failed");
    return false;
  }

  // The lines given so far.
  std::size_t Count() const { return count_; }

private:
  // One line into text_, kept to kLongestLine bytes, with its whole length in length_; false at
  // the end of the input.
  bool ReadLine() {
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

  std::string source_;
  std::ifstream file_;
  std::istream* in_ = &std::cin;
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
  Names(const CommandOptions& options, std::string style) : options_(options), style_(std::move(style)) {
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

  // As a single run would: an unknown field or format, two lines on one name, a path that
  // cannot be written.
  void Name(BatchLine& line) {
    if (options_.output.empty() || !line.refusal.empty()) return;
    line.output = ExpandPattern(options_.output, line.n, line.data, style_, line.number);
    PictureFormatFor(options_, line.output);
    if (!by_number_)
      if (auto [at, fresh] = seen_.emplace(line.output, Seen{line.number, false}); !fresh)
        throw Error("--output: lines " + std::to_string(at->second.line) + " and " +
                    std::to_string(line.number) + " would both write \"" + Shortened(line.output) +
                    "\"; put {n} in the name");
    CheckOutputPath("--output", line.output);
  }

  // The line's file was written; lines come in their order.
  void Written(const BatchLine& line) {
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
  const CommandOptions& options_;
  std::string style_;
  bool by_number_ = false, by_line_ = false;
  std::vector<std::pair<std::size_t, std::size_t>> runs_; // first and last of each
  std::unordered_map<std::string, Seen> seen_;
};

Outcome BuildLine(const CommandOptions& options, Session& session, const BatchLine& line) {
  Outcome outcome;
  if (!line.refusal.empty()) {
    outcome.status = kRejected;
    outcome.message = "line " + std::to_string(line.number) + ": " + line.refusal;
    return outcome;
  }
  const GivenInput given = LineInput(options, line.data);
  session.Build(given.input, given.style);
  BarCode& control = session.Control();
  if (options.dump) outcome.dump = DumpJson(control, false);
  const std::string refusal = DoorRefusal(options, control, given, true);
  if (!control.ValidInput() || !refusal.empty()) {
    outcome.status = kRejected;
    outcome.message =
        "line " + std::to_string(line.number) + ": " +
        (refusal.empty() ? RejectionMessage(control) + NumberHint(options, given, control, true) : refusal);
  } else {
    if (!options.quiet)
      for (const std::string& note : ReadingNotes(control))
        outcome.notes.push_back("line " + std::to_string(line.number) + ": note: " + note);
    if (line.output.empty()) return outcome;
    const platform::PictureFormat format = PictureFormatFor(options, line.output);
    WritePicture(session, format, line.output, options.dpi);
    outcome.written = true;
  }
  return outcome;
}

// total 0: not known yet (standard input).
void DrawProgress(std::ostream& err, std::size_t done, std::size_t total) {
  constexpr int kWidth = 30;
  if (!total) {
    err << "\r" << done << " done" << std::flush;
    return;
  }
  const int filled = static_cast<int>(kWidth * std::min(done, total) / total);
  err << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] " << done << "/"
      << total << std::flush;
}

// A line of the batch and what came of it, in a ring of two windows.
struct Slot {
  BatchLine line;
  Outcome outcome;
  bool done = false;
};

} // namespace

std::vector<BatchLine> ReadBatchLines(const std::string& source) {
  LineReader reader(source);
  std::vector<BatchLine> lines;
  for (BatchLine line; reader.Next(line);) {
    if (!line.refusal.empty())
      throw Error("--batch: line " + std::to_string(line.number) + ": " + line.refusal);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string ExpandPattern(const std::string& pattern, std::size_t n, const std::string& data,
                          const std::string& style, std::size_t line) {
  std::string name;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '{') {
      name += pattern[i];
      continue;
    }
    const std::size_t close = pattern.find('}', i);
    if (close == std::string::npos) throw CLI::ValidationError("--output", "has a { without its }");
    const std::string field = pattern.substr(i + 1, close - i - 1);
    const std::size_t colon = field.find(':');
    const std::string key = field.substr(0, colon);
    std::string value;
    if (key == "n" || key == "line") {
      value = std::to_string(key == "n" ? n : line);
      if (colon != std::string::npos) {
        const std::string width = field.substr(colon + 1);
        if (width.empty() || width.find_first_not_of("0123456789") != std::string::npos || width.size() > 2)
          throw CLI::ValidationError("--output",
                                     "wants {" + key + ":05} for a padded number, not {" + field + "}");
        const std::size_t digits = std::stoul(width);
        if (value.size() < digits) value.insert(0, digits - value.size(), '0');
      }
    } else if (key == "data" && colon == std::string::npos) {
      value = SafeName(data);
    } else if (key == "style" && colon == std::string::npos) {
      value = style;
    } else {
      throw CLI::ValidationError("--output",
                                 "knows {n}, {n:05}, {data}, {style} and {line}, not {" + field + "}");
    }
    name += value;
    i = close;
  }
  return name;
}

int RunBatch(const CommandOptions& options, std::ostream& out, std::ostream& err, bool progress) {
  if (!options.print.file.empty())
    throw CLI::ValidationError("--batch", "prints on a sheet of labels: give --sheet with --print");
  LineReader reader(options.batch);
  Names names(options, StyleName(options));

  // The ring's lines from reported to published are the workers': those below taken are being
  // made or done. The lock guards the counts, the flags and the failure.
  std::vector<Slot> ring(2 * kWindow);
  const auto slot = [&](std::size_t i) -> Slot& { return ring[i % ring.size()]; };
  std::size_t published = 0, taken = 0, reported = 0, finished = 0;
  bool ended = false, stop = false;
  std::string failure;                      // a system error stops the batch
  std::vector<std::string> uncommitted;     // files written whose chunk never came into place
  platform::WrittenFolders written_folders; // where the chunks that came into place went
  std::mutex lock;
  std::condition_variable more; // lines published, the end, or a stop, for the workers
  // The next lines to report are done, all the lines published are, or a stop: a wake for each
  // line would cost a one-worker batch a context switch a line.
  std::condition_variable settled;
  constexpr std::size_t kReportEvery = 128;
  const auto fail = [&](const std::string& message) {
    const std::lock_guard hold(lock);
    if (failure.empty()) failure = message;
    stop = true;
    more.notify_all();
    settled.notify_all();
  };

  // Names are checked for a window before any of its files is written. The first window's
  // problems are the command's, thrown before anything is written; a later one's stop the batch,
  // which takes back the files of the windows before.
  const auto read_window = [&](std::size_t from, bool first) {
    std::size_t count = 0;
    BatchLine line;
    try {
      while (count < kWindow && reader.Next(line)) {
        try {
          names.Name(line);
        } catch (const std::exception& e) {
          if (first) throw;
          std::string message = e.what();
          constexpr std::string_view kNothingWritten = "; nothing was written";
          if (message.ends_with(kNothingWritten)) message.resize(message.size() - kNothingWritten.size());
          fail("line " + std::to_string(line.number) + ": " + message);
          return std::pair<std::size_t, bool>{0, false};
        }
        Slot& next = slot(from + count++);
        next.line = std::move(line);
        next.outcome = {};
        next.done = false;
      }
    } catch (const Error& e) {
      if (first) throw;
      fail(e.what());
      return std::pair<std::size_t, bool>{0, false};
    }
    return std::pair{count, count < kWindow};
  };

  std::size_t total = 0; // for the progress bar; 0 while not known
  if (progress && options.batch != "-") {
    LineReader counting(options.batch);
    for (BatchLine line; counting.Next(line);) {
    }
    total = counting.Count();
  }
  std::tie(published, ended) = read_window(0, true);
  if (ended) total = published;
  const bool bar = progress && (total > 1 || !ended);

#ifdef __GLIBC__
  // The control made and dropped for every line would give its memory back to the system at
  // each line and fault it in again; freed memory is kept instead, no more than a line's working
  // set per worker.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
  const unsigned jobs = options.jobs ? options.jobs : UsableProcessors();
  const std::size_t workers_wanted =
      std::max<std::size_t>(1, ended ? std::min<std::size_t>(jobs, published) : jobs);
  const auto work = [&] {
    // A new control for every line, as a control that built the line before can differ (a turned
    // one comes back at another extent).
    std::unique_ptr<Session> session;
    std::unique_ptr<platform::WholeFileBatch> chunk;
    std::vector<std::string> in_chunk;
    // The chunk before is synced and put in place while this one is made. A chunk fails as a
    // whole: on an error its temporaries go with it.
    std::thread committing;
    const auto commit = [&] {
      if (!chunk) return;
      chunk->Seal();
      if (committing.joinable()) committing.join();
      committing = std::thread([&, files = std::move(chunk), written = std::move(in_chunk)]() mutable {
        try {
          files->Commit();
          const std::lock_guard hold(lock);
          written_folders.Add(*files);
        } catch (const std::exception& e) {
          fail(e.what());
          // Those renamed before the failure are in place, and taken back with the rest.
          const std::lock_guard hold(lock);
          written_folders.Add(*files);
          const auto renamed = static_cast<std::ptrdiff_t>(std::min(files->Renamed(), written.size()));
          std::move(written.begin() + renamed, written.end(), std::back_inserter(uncommitted));
        }
      });
      chunk.reset();
      in_chunk.clear();
    };
    // Marks the line made, under the lock.
    const auto settle = [&](std::size_t i) {
      slot(i).done = true;
      ++finished;
      if (slot(i).outcome.status != kAccepted && options.stop_on_error) {
        stop = true;
        more.notify_all();
      }
      if (stop || (taken == published && finished == taken) ||
          (slot(reported).done && finished - reported >= kReportEvery))
        settled.notify_one();
    };
    // A line made is marked with the taking of the next, for one lock a line.
    std::optional<std::size_t> made;
    for (;;) {
      std::size_t i;
      {
        std::unique_lock hold(lock);
        if (made) settle(*made);
        made.reset();
        more.wait(hold, [&] { return stop || taken < published || ended; });
        if (stop || taken == published) break;
        i = taken++;
      }
      Slot& item = slot(i);
      try {
        if (!chunk) chunk = std::make_unique<platform::WholeFileBatch>(platform::Links::kReplace);
        session = std::make_unique<Session>(options);
        item.outcome = BuildLine(options, *session, item.line);
      } catch (const std::exception& e) {
        fail("line " + std::to_string(item.line.number) + ": " + e.what());
      }
      if (item.outcome.written) in_chunk.push_back(item.line.output);
      made = i;
      if (in_chunk.size() == kFilesPerChunk) {
        // Before the wait for the chunk before, which would hold up the report.
        {
          const std::lock_guard hold(lock);
          settle(i);
        }
        made.reset();
        commit();
      }
    }
    bool failed;
    {
      const std::lock_guard hold(lock);
      failed = !failure.empty();
      // The open chunk is dropped, and its temporaries with it.
      if (failed) std::move(in_chunk.begin(), in_chunk.end(), std::back_inserter(uncommitted));
    }
    if (!failed) commit();
    if (committing.joinable()) committing.join();
  };

  // One thread reads the windows and reports each line in its order, then drops it.
  std::size_t accepted = 0, rejected = 0;
  bool silent = false; // after the line that stopped the batch
  bool bar_shown = false;
  const auto clear_bar = [&] {
    if (bar_shown) err << '\r' << std::string(80, ' ') << '\r';
    bar_shown = false;
  };
  const auto report = [&](Slot& done) {
    const Outcome& outcome = done.outcome;
    if (outcome.written) names.Written(done.line);
    if (silent) return;
    if (!outcome.dump.empty()) out << outcome.dump << '\n';
    if (!outcome.notes.empty()) clear_bar();
    for (const std::string& note : outcome.notes)
      err << "quorvel: " << note << '\n';
    if (outcome.status == kAccepted) {
      ++accepted;
    } else {
      ++rejected;
      clear_bar();
      err << "quorvel: " << outcome.message << '\n';
      silent = options.stop_on_error;
    }
  };
  using Clock = std::chrono::steady_clock;
  constexpr auto kRedraw = std::chrono::milliseconds(100);
  const auto read_and_report = [&] {
    Clock::time_point drawn{};
    std::unique_lock hold(lock);
    for (;;) {
      if (bar && !stop && Clock::now() - drawn >= kRedraw) {
        DrawProgress(err, finished, total);
        bar_shown = true;
        drawn = Clock::now();
      }
      if (reported < published && slot(reported).done) {
        std::size_t end = reported + 1;
        while (end < published && slot(end).done)
          ++end;
        const std::size_t from = reported;
        hold.unlock();
        for (std::size_t i = from; i < end; ++i) {
          report(slot(i));
          slot(i).outcome = {};
        }
        hold.lock();
        reported = end;
        continue;
      }
      if (stop ? reported == taken : ended && reported == published) break;
      if (!stop && !ended && published + kWindow <= reported + ring.size()) {
        const std::size_t from = published;
        hold.unlock();
        const auto [count, at_end] = read_window(from, false);
        hold.lock();
        published += count;
        ended = at_end;
        if (ended && !total) total = published;
        more.notify_all();
        continue;
      }
      if (bar)
        settled.wait_for(hold, kRedraw);
      else
        settled.wait(hold);
    }
  };
  std::thread reporting(read_and_report);
  // This thread is the first worker, as a worker thread of its own would start new arenas of
  // memory for the controls.
  std::vector<std::thread> workers;
  for (std::size_t j = 1; j < workers_wanted; ++j)
    workers.emplace_back(work);
  work();
  for (std::thread& worker : workers)
    worker.join();
  reporting.join();
  // The bar makes way for the summary.
  if (bar) err << '\r' << std::string(80, ' ') << '\r';

  if (failure.empty() && !ended) {
    // Stopped at a rejected line: the lines after it count as not tried.
    try {
      for (BatchLine line; reader.Next(line);) {
      }
    } catch (const Error& e) {
      failure = e.what();
    }
  }
  if (!failure.empty()) {
    // A batch that fails on the way takes back the files it wrote, leaving no partial set.
    // The message counts what went and names what could not (a folder renamed or emptied meanwhile).
    const std::unordered_set<std::string> left(uncommitted.begin(), uncommitted.end());
    std::size_t removed = 0, kept = 0, never_in_place = 0, gone = 0;
    std::string not_removed;
    constexpr std::size_t kNamed = 5;
    names.ForEachWritten([&](const std::string& name) {
      // Its chunk never came into place, and the chunk's temporaries went with it.
      if (left.contains(name)) {
        ++removed, ++never_in_place;
        return;
      }
      std::string why;
      if (written_folders.Remove(name, why)) {
        ++removed;
        return;
      }
      if (why == platform::WrittenFolders::kNoLongerThere) {
        ++gone; // removed by someone else
        return;
      }
      if (++kept <= kNamed)
        not_removed += (kept == 1 ? "" : ", ") + ("\"" + Shortened(name) + "\" (") + why + ")";
    });
    err << "quorvel: " << failure << "; the batch stopped";
    if (removed) err << " and removed the " << removed << " files it had written";
    if (never_in_place) err << " (" << never_in_place << " of them not yet in place)";
    if (gone) err << "; " << gone << (gone == 1 ? " file" : " files") << " it wrote had already gone";
    if (kept)
      err << "; " << kept << (kept == 1 ? " file" : " files")
          << " it wrote could not be removed: " << not_removed
          << (kept > kNamed ? ", and " + std::to_string(kept - kNamed) + " more" : "");
    err << '\n';
    return kFailed;
  }
  const std::size_t lines = reader.Count();
  err << "quorvel: " << accepted << " of " << lines << " barcodes made";
  if (rejected) err << ", " << rejected << " rejected";
  if (accepted + rejected < lines) err << ", " << lines - accepted - rejected << " not tried";
  if (const std::size_t cleaned = platform::AbandonedTemporariesRemoved())
    err << "; removed " << cleaned << (cleaned == 1 ? " temporary" : " temporaries")
        << " a killed run had left";
  err << '\n';
  return rejected ? kRejected : kAccepted;
}

} // namespace quorvel::apps
