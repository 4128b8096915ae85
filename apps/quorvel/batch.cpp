#include "apps/quorvel/batch.h"

#include "apps/quorvel/dump.h"
#include "apps/quorvel/outputs.h"
#include "apps/quorvel/session.h"
#include "platform/error.h"
#include "platform/png.h"
#include "platform/whole_file.h"
#include "symbologies/styles.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

namespace quorvel::apps {

namespace {

struct Outcome {
  bool done = false;
  int status = kAccepted;
  std::string message; // without the prefix
  std::string dump;
  std::vector<std::string> notes;
  bool written = false;   // its output file, into its worker's open chunk
  bool committed = false; // and in place
};

// Each worker's files appear a chunk at a time, with one sync for the chunk: few syncs, and a
// bounded count of temporaries however long the batch.
constexpr std::size_t kFilesPerChunk = 256;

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

Outcome BuildLine(const CommandOptions& options, Session& session, const BatchLine& line) {
  Outcome outcome;
  session.Build(line.data);
  BarCode& control = session.Control();
  if (options.dump) outcome.dump = DumpJson(control, false);
  if (!control.ValidInput()) {
    outcome.status = kRejected;
    outcome.message = "line " + std::to_string(line.number) + ": " + RejectionMessage(control);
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

void DrawProgress(std::ostream& err, std::size_t done, std::size_t total) {
  constexpr int kWidth = 30;
  const int filled = total ? static_cast<int>(kWidth * done / total) : kWidth;
  err << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] " << done << "/"
      << total << std::flush;
}

} // namespace

std::vector<BatchLine> ReadBatchLines(const std::string& source) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (source != "-") {
    file.open(source);
    if (!file) throw Error("--batch: cannot read \"" + Shortened(source) + "\"");
    in = &file;
  }
  std::vector<BatchLine> lines;
  std::string text;
  for (std::size_t number = 1; std::getline(*in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) continue;
    lines.push_back({number, lines.size() + 1, text, {}});
  }
  if (in->bad()) throw Error("--batch: reading \"" + Shortened(source) + "\" failed");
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
  std::vector<BatchLine> lines = ReadBatchLines(options.batch);
  const std::string style = StyleName(options);
  // Every name made and checked before the first file is written.
  if (!options.output.empty()) {
    std::map<std::string, std::size_t> taken;
    for (BatchLine& line : lines) {
      line.output = ExpandPattern(options.output, line.n, line.data, style, line.number);
      PictureFormatFor(options, line.output);
      if (auto [at, fresh] = taken.emplace(line.output, line.number); !fresh)
        throw Error("--output: lines " + std::to_string(at->second) + " and " + std::to_string(line.number) +
                    " would both write \"" + Shortened(line.output) + "\"; put {n} in the name");
      CheckOutputPath("--output", line.output);
    }
  }

  std::vector<Outcome> outcomes(lines.size());
  std::atomic<std::size_t> next{0}, finished{0};
  std::atomic<bool> stop{false};
  std::mutex failure_lock;
  std::string failure; // a system error stops the batch
  const unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers_wanted = std::max<std::size_t>(1, std::min<std::size_t>(jobs, lines.size()));
  // A new control for every line, as a control that built the line before can differ (a turned
  // one comes back at another extent); each worker makes and drops its own.
  std::vector<std::unique_ptr<Session>> sessions(workers_wanted);
  // The line, when the failure is one line's; a failed commit names its file.
  const auto fail = [&](const BatchLine* line, const std::exception& e) {
    std::lock_guard lock(failure_lock);
    if (failure.empty()) failure = (line ? "line " + std::to_string(line->number) + ": " : "") + e.what();
    stop = true;
  };
  const auto work = [&](std::size_t worker) {
    std::unique_ptr<platform::WholeFileBatch> chunk;
    std::vector<std::size_t> in_chunk;
    // The chunk before is synced and put in place while this one is made. A chunk fails as a
    // whole: on an error its temporaries go with it.
    std::thread committing;
    const auto commit = [&] {
      if (!chunk) return;
      chunk->Seal();
      if (committing.joinable()) committing.join();
      committing = std::thread([&, files = std::move(chunk), indices = std::move(in_chunk)] {
        try {
          files->Commit();
          for (std::size_t i : indices)
            outcomes[i].committed = true;
        } catch (const std::exception& e) {
          fail(nullptr, e);
        }
      });
      chunk.reset();
      in_chunk.clear();
    };
    for (std::size_t i; !stop && (i = next++) < lines.size();) {
      try {
        if (!chunk) chunk = std::make_unique<platform::WholeFileBatch>();
        sessions[worker] = std::make_unique<Session>(options);
        outcomes[i] = BuildLine(options, *sessions[worker], lines[i]);
      } catch (const std::exception& e) {
        fail(&lines[i], e);
      }
      if (outcomes[i].written) in_chunk.push_back(i);
      outcomes[i].done = true;
      if (outcomes[i].status != kAccepted && options.stop_on_error) stop = true;
      ++finished;
      if (in_chunk.size() == kFilesPerChunk) commit();
    }
    bool failed;
    {
      const std::lock_guard lock(failure_lock);
      failed = !failure.empty();
    }
    if (!failed) commit(); // else the open chunk is dropped, and its temporaries with it
    if (committing.joinable()) committing.join();
  };
  std::vector<std::thread> workers;
  for (std::size_t j = 1; j < workers_wanted; ++j)
    workers.emplace_back(work, j);
  if (progress && lines.size() > 1) {
    std::thread watcher([&] {
      while (finished < lines.size() && !stop) {
        DrawProgress(err, finished, lines.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    work(0);
    for (std::thread& worker : workers)
      worker.join();
    watcher.join();
    // The bar makes way for the messages and the summary.
    err << '\r' << std::string(80, ' ') << '\r';
  } else {
    work(0);
    for (std::thread& worker : workers)
      worker.join();
  }

  std::size_t accepted = 0, rejected = 0;
  for (const Outcome& outcome : outcomes) {
    if (!outcome.done) break;
    if (!outcome.dump.empty()) out << outcome.dump << '\n';
    for (const std::string& note : outcome.notes)
      err << "quorvel: " << note << '\n';
    if (outcome.status == kAccepted) {
      ++accepted;
    } else {
      ++rejected;
      err << "quorvel: " << outcome.message << '\n';
      if (options.stop_on_error) break;
    }
  }
  if (!failure.empty()) {
    // A batch that fails on the way takes back the files it wrote, leaving no partial set.
    std::size_t removed = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::error_code error;
      if (!outcomes[i].written) continue;
      if (outcomes[i].committed) std::filesystem::remove(lines[i].output, error);
      ++removed;
    }
    err << "quorvel: " << failure << "; the batch stopped";
    if (removed) err << " and removed the " << removed << " files it had written";
    err << '\n';
    return kFailed;
  }
  err << "quorvel: " << accepted << " of " << lines.size() << " barcodes made";
  if (rejected) err << ", " << rejected << " rejected";
  if (accepted + rejected < lines.size()) err << ", " << lines.size() - accepted - rejected << " not tried";
  err << '\n';
  return rejected ? kRejected : kAccepted;
}

} // namespace quorvel::apps
