/*
 * Turns finished slots into output in line order, reads later windows into the ring, and words the
 * end of the batch. One loop holds the shared lock and lets it go to print, read or wait; each
 * pass looks at the counts afresh. Moving the reported count on is what makes room for the next
 * window. Written names are recorded as their lines are reported, so a take-back needs that loop
 * to have finished and the workers to be joined.
 */
#include "apps/quorvel/batch_run.h"
#include "apps/quorvel/units.h"
#include "headless/whole_file.h"

#include <algorithm>
#include <unordered_set>

namespace quorvel::apps::batch {

namespace {

// total 0: not known yet (standard input).
void DrawProgress(std::ostream& err, std::size_t done, std::size_t total) {
  constexpr int kWidth = 30;
  if (!total) {
    err << "\r" << done << " done" << std::flush;
    return;
  }
  // With 512 of 2048 done this gives 7 of 30, rounded down. The min keeps the bar within its
  // width, so the count of spaces cannot go negative.
  const int filled = static_cast<int>(kWidth * std::min(done, total) / total);
  err << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] " << done << "/"
      << total << std::flush;
}

} // namespace

void Reporter::Run() {
  std::unique_lock hold(state_.lock);
  for (;;) {
    if (bar_ && !state_.stop && Clock::now() - drawn_ >= kRedraw) {
      DrawProgress(err_, state_.finished, total_);
      bar_shown_ = true;
      drawn_ = Clock::now();
    }
    if (ReportDone(hold)) continue;
    // After a stop, the lines already taken are still waited for, since their files must be
    // recorded for a take-back; lines published but not taken are left. Without a stop, everything
    // published must be reported and the input ended.
    if (state_.stop ? state_.reported == state_.taken : state_.ended && state_.reported == state_.published)
      break;
    if (ReadNextWindow(hold)) continue;
    // The timed wait lets the bar move on while no worker signals. An early wake does no harm, as
    // the loop tests everything again.
    if (bar_)
      state_.settled.wait_for(hold, kRedraw);
    else
      state_.settled.wait(hold);
  }
}

// The lines made from the next to report on, reported and dropped outside the lock; false when
// the next is not made yet.
bool Reporter::ReportDone(std::unique_lock<std::mutex>& hold) {
  // The bound comes first: the slot at the published count may still carry the done flag of a line
  // reported two windows ago.
  if (state_.reported >= state_.published || !state_.At(state_.reported).done) return false;
  std::size_t end = state_.reported + 1;
  while (end < state_.published && state_.At(end).done)
    ++end;
  const std::size_t from = state_.reported;
  hold.unlock();
  for (std::size_t i = from; i < end; ++i) {
    Report(state_.At(i));
    // Drops the messages, notes and dump now, not when the slot is filled again.
    state_.At(i).outcome = {};
  }
  hold.lock();
  state_.reported = end;
  return true;
}

// The next window, read outside the lock, when the ring has room for it; false when it has none
// or there is nothing more to read.
bool Reporter::ReadNextWindow(std::unique_lock<std::mutex>& hold) {
  // With 2048 published, the next 1024 fit once 1024 are reported.
  if (state_.stop || state_.ended || !state_.RoomForWindow()) return false;
  const std::size_t from = state_.published;
  hold.unlock();
  // On an error Read calls State::Fail, which takes the lock itself, so holding it here would
  // deadlock. The window is then empty and not at its end, and the stop ends the run.
  const WindowReader::Window window = reader_.Read(from, false);
  hold.lock();
  state_.published += window.count;
  state_.ended = window.at_end;
  if (state_.ended && !total_) total_ = state_.published;
  // Needed for an empty last window too: idle workers must wake to see the end.
  state_.more.notify_all();
  return true;
}

void Reporter::Report(const Slot& done) {
  const Outcome& outcome = done.outcome;
  // Before the silent check: a line made after the one that stopped the batch may have a file as
  // well.
  if (outcome.written) names_.Written(done.line);
  if (silent_) return;
  if (!outcome.dump.empty()) out_ << outcome.dump << '\n';
  if (!outcome.notes.empty()) ClearBar();
  for (const std::string& note : outcome.notes)
    err_ << "quorvel: " << note << '\n';
  if (outcome.status == kAccepted) {
    ++accepted_;
  } else {
    ++rejected_;
    ClearBar();
    err_ << "quorvel: " << outcome.message << '\n';
    silent_ = options_.stop_on_error;
  }
}

void Reporter::ClearBar() {
  if (bar_shown_) err_ << '\r' << std::string(80, ' ') << '\r';
  bar_shown_ = false;
}

void Reporter::ClearBarForSummary() {
  if (bar_) err_ << '\r' << std::string(80, ' ') << '\r';
}

// The message counts what went and names what could not (a folder renamed or emptied meanwhile).
int TakeBack(const State& state, const Names& names, std::ostream& err) {
  // A set, because the lookup is made for every written name.
  const std::unordered_set<std::string> left(state.uncommitted.begin(), state.uncommitted.end());
  std::size_t removed = 0, kept = 0, never_in_place = 0, gone = 0;
  std::string not_removed;
  constexpr std::size_t kNamed = 5;
  names.ForEachWritten([&](const std::string& name) {
    // Its chunk never came into place, and the chunk's temporaries went with it.
    if (left.contains(name)) {
      // Counted in both: 344 files removed and 256 never in place read as 600 removed, 256 of them
      // not yet in place.
      ++removed, ++never_in_place;
      return;
    }
    std::string why;
    if (state.written_folders.Remove(name, why)) {
      ++removed;
      return;
    }
    if (why == platform::WrittenFolders::kNoLongerThere) {
      ++gone; // removed by someone else
      return;
    }
    // All are counted but five are named, so seven end in "and 2 more".
    if (++kept <= kNamed)
      not_removed.append(kept == 1 ? "" : ", ")
          .append("\"")
          .append(Shortened(name))
          .append("\" (")
          .append(why)
          .append(")");
  });
  err << "quorvel: " << state.failure << "; the batch stopped";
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

int Summary(std::size_t accepted, std::size_t rejected, std::size_t lines, std::ostream& err) {
  err << "quorvel: " << accepted << " of " << lines << " barcodes made";
  if (rejected) err << ", " << rejected << " rejected";
  // Of 10 lines with 6 accepted and 1 rejected, 3 were not tried. Comparing the sum first keeps
  // the unsigned subtraction from wrapping.
  if (accepted + rejected < lines) err << ", " << lines - accepted - rejected << " not tried";
  if (const std::size_t cleaned = platform::AbandonedTemporariesRemoved())
    err << "; removed " << cleaned << (cleaned == 1 ? " temporary" : " temporaries")
        << " a killed run had left";
  err << '\n';
  return rejected ? kRejected : kAccepted;
}

} // namespace quorvel::apps::batch
