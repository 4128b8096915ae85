/*
 * Makes a print file for a queue, submits it and reports how the job ended. RunQueueJob resolves
 * the queue first, fills in page size, resolution and file name where the options leave them open,
 * and hands the completed copy to the caller's print function; the file found under that name
 * afterwards is what gets submitted. RunQueueJob does not call CheckQueueOptions itself, and it
 * needs options.print.queue to be set.
 */
#include "apps/quorvel/queue_job.h"

#include "apps/quorvel/zpl.h"
#include "headless/print_queue.h"
#include "platform/error.h"

#include <CLI/Error.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quorvel::apps {

namespace {

// A folder of the job's own, gone with it.
class ScratchFolder {
public:
  ScratchFolder() {
    // mkdtemp replaces the six X's in place, so it needs this writable string, and pattern holds
    // the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-job-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw Error("--printer: cannot make a scratch folder in " + pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

private:
  std::filesystem::path path_;
};

} // namespace

void CheckQueueOptions(const CommandOptions& options) {
  if (!options.batch.empty() && options.print.sheet.empty())
    throw CLI::ValidationError("--printer", "prints one symbol or a sheet; with --batch give --sheet");
  if (options.print.raw && !options.print.file.empty() && !IsZplPath(options.print.file))
    throw CLI::ValidationError("--raw", "sends a ZPL label; name a .zpl file for --print or leave it out");
}

int ListPrinters(std::ostream& out) {
  for (const platform::PrintQueueInfo& queue : platform::ListPrintQueues()) {
    out << queue.name << (queue.is_default ? "  (default)" : "") << "  " << queue.state;
    if (!queue.info.empty()) out << "  " << queue.info;
    out << '\n';
  }
  return kAccepted;
}

int RunQueueJob(CommandOptions options, std::ostream& err,
                const std::function<int(const CommandOptions&)>& print) {
  std::string queue;
  try {
    queue = platform::ResolvePrintQueue(*options.print.queue);
  } catch (const Error& e) {
    throw Error(std::string("--printer: ") + e.what());
  }
  const platform::PrintQueuePage page = platform::PrintQueueDefaults(queue);
  if (options.print.page.empty() && page.width_mm > 0) {
    char size[64];
    // A page of 215.9 by 279.4 mm becomes "215.90x279.40mm", a text that ParsePageSize can read.
    // With a reported width of zero the page stays empty.
    std::snprintf(size, sizeof size, "%.2fx%.2fmm", page.width_mm, page.height_mm);
    options.print.page = size;
  }
  if (options.print.dots_per_inch == 0 && options.print.raw && page.dots_per_inch > 0)
    options.print.dots_per_inch = page.dots_per_inch;
  // Has to outlive SubmitPrintJob below, because the submitted file lies in this folder when
  // --print named none.
  const ScratchFolder scratch;
  if (options.print.file.empty())
    options.print.file = (scratch.Path() / (options.print.raw ? "label.zpl" : "page.pdf")).string();
  const int status = print(options);
  // An accepted run can still leave no file, as a sheet on which no label was placed does; then
  // nothing is submitted.
  if (status != kAccepted || !std::filesystem::exists(options.print.file)) return status;
  const std::string named = " on " + queue;
  const platform::PrintJob job =
      platform::SubmitPrintJob(queue, options.print.file, options.print.raw, "quorvel",
                               [&](int id) { err << "quorvel: job " << id << named << " submitted\n"; });
  err << "quorvel: job " << job.id << named;
  switch (job.state) {
  case platform::PrintJob::State::kDone:
    err << " done\n";
    return kAccepted;
  case platform::PrintJob::State::kFailed:
    err << " failed: " << (job.reason.empty() ? "the queue gave no reason" : job.reason) << '\n';
    return kFailed;
  case platform::PrintJob::State::kWaiting:
    break;
  }
  // Waiting does not count as a failure, so the command still returns kAccepted.
  err << " is still waiting" << (job.reason.empty() ? "" : " (" + job.reason + ")")
      << "; the queue goes on with it\n";
  return kAccepted;
}

} // namespace quorvel::apps
