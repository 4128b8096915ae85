#include "apps/quorvel/batch.h"

#include "apps/quorvel/batch_lines.h"
#include "apps/quorvel/batch_run.h"
#include "apps/quorvel/session.h"
#include "headless/whole_file.h"
#include "platform/error.h"
#include "symbologies/styles.h"

#include <CLI/Error.hpp>
#include <algorithm>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quorvel::apps {

namespace {

// The processors this process may run on (taskset, a cgroup's cpuset), not the machine's.
unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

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

// For the progress bar: the lines of the file, read once before the batch.
std::size_t CountLines(const std::string& source) {
  batch::LineReader counting(source);
  for (BatchLine line; counting.Next(line);) {
  }
  return counting.Count();
}

void KeepFreedMemory() {
#ifdef __GLIBC__
  // The control made and dropped for every line would give its memory back to the system at
  // each line and fault it in again; freed memory is kept instead, no more than a line's working
  // set per worker.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

// Each worker holds its chunk's files open until they are synced, and those of the chunks still
// committing: the soft limit of 1,024 descriptors would not hold them for every processor.
void AllowDescriptorsUpToTheHardLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// The kernel grows a process's table of descriptors by doubling it, and once the process has
// threads each growth waits for a grace period of the kernel's (tens of milliseconds) while
// every thread that opens a file waits with it: a batch filling its chunks grew it five or six
// times, each stopping all of its workers. It is grown once, before the threads start, to what
// the workers will hold.
void GrowDescriptorTable(std::size_t workers) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  constexpr std::size_t kHeldByAWorker = batch::kFilesPerChunk * (batch::kChunksCommitting + 1);
  constexpr std::size_t kOthers = 64; // the folders, the lines, the standard streams
  const std::size_t wanted =
      std::min({workers * kHeldByAWorker + kOthers, static_cast<std::size_t>(limit.rlim_cur),
                platform::kMostDescriptorsCounted});
  if (wanted < 2) return;
  // The lowest free descriptor from there on: none in use is touched.
  const int highest = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, static_cast<int>(wanted - 1));
  if (highest >= 0) ::close(highest);
}

} // namespace

std::vector<BatchLine> ReadBatchLines(const std::string& source) {
  batch::LineReader reader(source);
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
  batch::LineReader lines(options.batch);
  batch::Names names(options, StyleName(options));
  batch::State state(options.stop_on_error);
  batch::WindowReader reader(lines, names, state);

  std::size_t total = 0; // for the progress bar; 0 while not known
  if (progress && options.batch != "-") total = CountLines(options.batch);
  // No other thread yet: the first window is published without the lock.
  const batch::WindowReader::Window first = reader.Read(0, true);
  state.published = first.count;
  state.ended = first.at_end;
  if (state.ended) total = state.published;
  const bool bar = progress && (total > 1 || !state.ended);

  KeepFreedMemory();
  AllowDescriptorsUpToTheHardLimit();
  const unsigned jobs = options.jobs ? options.jobs : UsableProcessors();
  const std::size_t workers_wanted =
      std::max<std::size_t>(1, state.ended ? std::min<std::size_t>(jobs, state.published) : jobs);
  GrowDescriptorTable(workers_wanted);
  batch::Reporter reporter(options, state, reader, names, out, err, total, bar);
  std::thread reporting([&] { reporter.Run(); });
  // This thread is the first worker, as a worker thread of its own would start new arenas of
  // memory for the controls.
  std::vector<std::thread> workers;
  for (std::size_t j = 1; j < workers_wanted; ++j)
    workers.emplace_back([&] { batch::Worker(options, state).Run(); });
  batch::Worker(options, state).Run();
  for (std::thread& worker : workers)
    worker.join();
  reporting.join();
  reporter.ClearBarForSummary();

  if (state.failure.empty() && !state.ended) {
    // Stopped at a rejected line: the lines after it count as not tried.
    try {
      for (BatchLine line; lines.Next(line);) {
      }
    } catch (const Error& e) {
      state.failure = e.what();
    }
  }
  if (!state.failure.empty()) return batch::TakeBack(state, names, err);
  return batch::Summary(reporter.Accepted(), reporter.Rejected(), lines.Count(), err);
}

} // namespace quorvel::apps
