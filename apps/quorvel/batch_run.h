// The parts of a batch run: the state they share under one lock, the reader of windows, the
// workers, the reporter, and the take-back or the summary at the end.
#pragma once

#include "apps/quorvel/batch.h"
#include "apps/quorvel/batch_lines.h"
#include "apps/quorvel/options.h"
#include "apps/quorvel/session.h"
#include "headless/whole_file.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::apps::batch {

// Lines are read, named and checked a window at a time, and two windows are held: the workers
// make one while the next is read, and a line is dropped once reported.
constexpr std::size_t kWindow = 1024;

// Each worker's files appear a chunk at a time, with one sync for the chunk: few syncs, and a
// bounded count of temporaries however long the batch.
constexpr std::size_t kFilesPerChunk = 256;

// A worker's chunks being synced and put in place while it makes the next: the sync of one can
// wait for the disk while the one before is put in place.
constexpr std::size_t kChunksCommitting = 2;

// The reporter is woken when this many lines wait for it: a wake for each line would cost a
// one-worker batch a context switch a line.
constexpr std::size_t kReportEvery = 128;

struct Outcome {
  int status = kAccepted;
  std::string message; // without the prefix
  std::string dump;
  std::vector<std::string> notes;
  bool written = false; // its output file, into its worker's open chunk
};

// A line of the batch and what came of it, in a ring of two windows.
struct Slot {
  BatchLine line;
  Outcome outcome;
  bool done = false;
};

// What the reader of windows, the workers and the reporter share.
//
// The ring's lines from reported to published are the workers': those below taken are being
// made or done. A slot's line and outcome belong to one thread at a time, handed on by the
// counts: the reader fills the slots from published on before it publishes them, a worker makes
// the line it took, and the reporter reads the lines from reported to the first not done and
// drops them. The one lock guards the counts, the done flags, the stop, the failure and the
// record of the files written; before the threads start and once they are joined, the calling
// thread reads and writes them without it.
class State {
public:
  explicit State(bool stop_on_error) : ring_(2 * kWindow), stop_on_error_(stop_on_error) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Slot& At(std::size_t i) { return ring_[i % ring_.size()]; }
  // Whether the ring has room for a window after the lines published.
  bool RoomForWindow() const { return published + kWindow <= reported + ring_.size(); }

  // A system error stops the batch, and the first is its failure. Takes the lock.
  void Fail(const std::string& message);
  // Marks line i made, under the lock: a rejected line stops the batch on --stop-on-error, and
  // the reporter is woken when it has enough to do.
  void Settle(std::size_t i);

  std::mutex lock;
  std::condition_variable more;    // lines published, the end, or a stop, for the workers
  std::condition_variable settled; // the next lines to report are done, all are, or a stop

  // Under the lock.
  std::size_t published = 0, taken = 0, reported = 0, finished = 0;
  bool ended = false, stop = false;
  std::string failure;                      // a system error stops the batch
  std::vector<std::string> uncommitted;     // files written whose chunk never came into place
  platform::WrittenFolders written_folders; // where the chunks that came into place went

private:
  std::vector<Slot> ring_;
  const bool stop_on_error_;
};

// Reads the lines into the ring a window at a time and names them. Names are checked for a
// window before any of its files is written. The first window's problems are the command's,
// thrown before anything is written; a later one's stop the batch, which takes back the files of
// the windows before.
class WindowReader {
public:
  struct Window {
    std::size_t count = 0;
    bool at_end = false;
  };
  WindowReader(LineReader& lines, Names& names, State& state) : lines_(lines), names_(names), state_(state) {}

  // Into the slots from `from` on, which are nobody's until published, so without the lock.
  Window Read(std::size_t from, bool first);

private:
  LineReader& lines_;
  Names& names_;
  State& state_;
};

// One worker: takes the next line, builds it on a control of its own and writes its file into
// its open chunk. A full chunk is synced and put in place on a thread of its own while the next
// ones are made.
class Worker {
public:
  Worker(const CommandOptions& options, State& state);
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Until the lines run out or the batch stops; then the open chunk comes into place, or is
  // dropped on a failure, and the commit of the chunk before is waited for.
  void Run();

private:
  void Make(Slot& item);
  // Hands the open chunk to a committing thread of its own, once no more than
  // kChunksCommitting - 1 chunks before it are still being committed.
  void Commit();
  void Finish();

  const CommandOptions& options_;
  State& state_;
  // A control that built the line before can differ from a new one (a turned one comes back at
  // another extent, a setting applied again may act on the last line's input, a dump shows the
  // last valid input): a new control for every line, but where the command gives no more than a
  // style and the lines, and no dump or vector picture. The control is then the same but for
  // its extent, which goes back to the new control's, and its input and style, which every line
  // sets with one rebuild that clears and redraws all the rest.
  std::unique_ptr<Session> session_;
  const bool reusable_;
  std::unique_ptr<platform::WholeFileBatch> chunk_;
  std::vector<std::string> in_chunk_;
  std::deque<std::thread> committing_; // the oldest first
};

// The reporting thread: reads the next window when the ring has room for it, and reports each
// line in its order once it is made, then drops it; on a terminal, draws the progress bar.
class Reporter {
public:
  // total 0: not known yet (standard input).
  Reporter(const CommandOptions& options, State& state, WindowReader& reader, Names& names, std::ostream& out,
           std::ostream& err, std::size_t total, bool bar)
      : options_(options), state_(state), reader_(reader), names_(names), out_(out), err_(err), total_(total),
        bar_(bar) {}

  // Until every line taken is reported.
  void Run();
  // The bar makes way for the summary.
  void ClearBarForSummary();

  std::size_t Accepted() const { return accepted_; }
  std::size_t Rejected() const { return rejected_; }

private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kRedraw = std::chrono::milliseconds(100);

  bool ReportDone(std::unique_lock<std::mutex>& hold);
  bool ReadNextWindow(std::unique_lock<std::mutex>& hold);
  void Report(const Slot& done);
  void ClearBar();

  const CommandOptions& options_;
  State& state_;
  WindowReader& reader_;
  Names& names_;
  std::ostream& out_;
  std::ostream& err_;
  std::size_t total_;
  const bool bar_;
  bool bar_shown_ = false;
  Clock::time_point drawn_{};
  std::size_t accepted_ = 0, rejected_ = 0;
  bool silent_ = false; // after the line that stopped the batch
};

// A batch that fails on the way takes back the files it wrote, leaving no partial set, and says
// so; kFailed.
int TakeBack(const State& state, const Names& names, std::ostream& err);

// What came of the lines; the command's status.
int Summary(std::size_t accepted, std::size_t rejected, std::size_t lines, std::ostream& err);

} // namespace quorvel::apps::batch
