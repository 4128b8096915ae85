/*
 * Fills the ring with named lines, builds them on worker threads and puts their files in place by
 * chunks. A worker claims an index under the lock, builds without it, and marks the line done when
 * it returns for another. Full chunks go to committing threads so that building can go on. A
 * system error caught on the way sets the shared failure and stop; files that never came into
 * place are then listed for the take-back.
 */
#include "apps/quorvel/batch_run.h"

#include "apps/quorvel/door.h"
#include "apps/quorvel/dump.h"
#include "apps/quorvel/outputs.h"
#include "platform/error.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace quorvel::apps::batch {

namespace {

// A rejected line comes back as an outcome and the batch may go on; an exception goes up to Make,
// which stops the batch.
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
  // Taken before the validity test, so a rejected line has its dump too.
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

// Whether a control may build one line after another: see Worker::session_.
bool ControlServesEveryLine(const CommandOptions& options) {
  const bool only_style_and_input =
      options.steps.size() == 1 && options.steps.front().kind == Step::kStyleAndInput;
  const bool picture_from_pixels =
      options.output.empty() || AskedPictureFormat(options, options.output) == platform::PictureFormat::kPng;
  // One false term costs a new Session for every line. An option that changes the control in a way
  // the next line could inherit needs its own term here.
  return only_style_and_input && options.load.empty() && !options.demo && !options.width && !options.height &&
         !options.gs1 && !options.gs1_lines && !options.dump && !options.copy && options.print.file.empty() &&
         picture_from_pixels;
}

} // namespace

Worker::Worker(const CommandOptions& options, State& state)
    : options_(options), state_(state), reusable_(ControlServesEveryLine(options)) {}

void State::Fail(const std::string& message) {
  const std::lock_guard hold(lock);
  if (failure.empty()) failure = message;
  stop = true;
  more.notify_all();
  settled.notify_all();
}

void State::Settle(std::size_t i) {
  At(i).done = true;
  ++finished;
  // The failure stays empty here, so Finish still commits the open chunks: a rejection keeps the
  // files already made, a system error does not.
  if (At(i).outcome.status != kAccepted && stop_on_error_) {
    stop = true;
    more.notify_all();
  }
  if (stop || (taken == published && finished == taken) ||
      (At(reported).done && finished - reported >= kReportEvery))
    settled.notify_one();
}

WindowReader::Window WindowReader::Read(std::size_t from, bool first) {
  std::size_t count = 0;
  BatchLine line;
  names_.StartWindow();
  try {
    // The count is tested first, so a full window does not read a line and lose it.
    while (count < kWindow && lines_.Next(line)) {
      try {
        names_.Name(line);
      } catch (const std::exception& e) {
        if (first) throw;
        std::string message = e.what();
        constexpr std::string_view kNothingWritten = "; nothing was written";
        // Files of earlier windows may be written by now, so that ending would be untrue.
        if (message.ends_with(kNothingWritten)) message.resize(message.size() - kNothingWritten.size());
        state_.Fail("line " + std::to_string(line.number) + ": " + message);
        // A count of zero leaves the slots filled so far unpublished, and no worker sees them.
        return {};
      }
      Slot& next = state_.At(from + count++);
      next.line = std::move(line);
      next.outcome = {};
      // The slot may still be marked done from the line it held a ring's length before.
      next.done = false;
    }
  } catch (const Error& e) {
    if (first) throw;
    state_.Fail(e.what());
    return {};
  }
  // An input of exactly 1024 lines is not at its end yet; the next read finds none and says so.
  return {count, count < kWindow};
}

void Worker::Run() {
  // A line made is marked with the taking of the next, for one lock a line.
  std::optional<std::size_t> made;
  for (;;) {
    std::size_t i;
    {
      std::unique_lock hold(state_.lock);
      // Before the stop is looked at, or the last line made would stay unsettled and the reporter
      // would wait for it without end.
      if (made) state_.Settle(*made);
      made.reset();
      state_.more.wait(hold, [&] { return state_.stop || state_.taken < state_.published || state_.ended; });
      // Past the wait, nothing left to take means the input has ended.
      if (state_.stop || state_.taken == state_.published) break;
      i = state_.taken++;
    }
    Make(state_.At(i));
    made = i;
    if (in_chunk_.size() == kFilesPerChunk) {
      // Before the wait for the chunk before, which would hold up the report.
      {
        const std::lock_guard hold(state_.lock);
        state_.Settle(i);
      }
      // Settling the line again would count it twice in finished.
      made.reset();
      Commit();
    }
  }
  Finish();
}

void Worker::Make(Slot& item) {
  try {
    if (!chunk_)
      chunk_ = std::make_unique<platform::WholeFileBatch>(platform::Links::kReplace,
                                                          platform::Temporaries::kUnnamed);
    // Input and style set together rebuild whatever the control held; an input alone that equals
    // the last would not.
    const bool styled = !options_.style.empty() || options_.number_lines;
    if (session_ && reusable_ && styled)
      session_->ReturnToNewExtent();
    else
      session_ = std::make_unique<Session>(options_);
    item.outcome = BuildLine(options_, *session_, item.line);
  } catch (const std::exception& e) {
    session_.reset();
    state_.Fail("line " + std::to_string(item.line.number) + ": " + e.what());
  }
  // A line that threw keeps the empty outcome set by Read, so its name stays out. The order
  // matters: Commit matches these names to the chunk's files by position.
  if (item.outcome.written) in_chunk_.push_back(item.line.output);
}

// A chunk fails as a whole: on an error its temporaries go with it.
void Worker::Commit() {
  if (!chunk_) return;
  chunk_->Seal();
  // With two still committing, the oldest is joined first, so the new thread makes two again.
  while (committing_.size() >= kChunksCommitting) {
    committing_.front().join();
    committing_.pop_front();
  }
  // The thread owns the chunk and its names and refers to the State alone, which must outlive it;
  // Finish joins it.
  committing_.emplace_back(
      [&state = state_, files = std::move(chunk_), written = std::move(in_chunk_)]() mutable {
        try {
          files->Commit();
          const std::lock_guard hold(state.lock);
          state.written_folders.Add(*files);
        } catch (const std::exception& e) {
          // Called before the lock is taken, since Fail takes it too.
          state.Fail(e.what());
          // Those renamed before the failure are in place, and taken back with the rest.
          const std::lock_guard hold(state.lock);
          state.written_folders.Add(*files);
          // If 100 of 256 were renamed, the last 156 names go to the uncommitted list.
          const auto renamed = static_cast<std::ptrdiff_t>(std::min(files->Renamed(), written.size()));
          std::move(written.begin() + renamed, written.end(), std::back_inserter(state.uncommitted));
        }
      });
  chunk_.reset();
  // A moved-from vector has no promised contents, so it is emptied before the next names go in.
  in_chunk_.clear();
}

void Worker::Finish() {
  bool failed;
  {
    const std::lock_guard hold(state_.lock);
    // A failure set just after this look lets the chunk be committed; its files are then in the
    // record and can be taken back.
    failed = !state_.failure.empty();
    // The open chunk is dropped, and its temporaries with it.
    if (failed) std::move(in_chunk_.begin(), in_chunk_.end(), std::back_inserter(state_.uncommitted));
  }
  if (!failed) Commit();
  // Once these are joined, this worker adds nothing more to the shared records.
  for (std::thread& committing : committing_)
    committing.join();
  committing_.clear();
}

} // namespace quorvel::apps::batch
