// Print queues of the system's print service (CUPS): what they are, what page they print, and a
// job sent to one and followed to its end. Built without the service's library, every call but
// PrintQueuesAvailable is an Error that says so.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorvel::platform {

bool PrintQueuesAvailable();

struct PrintQueueInfo {
  std::string name;
  bool is_default = false;
  std::string state; // idle, printing, stopped
  std::string info;  // the queue's description
};

// The queues the print service knows; an Error when it cannot be reached.
std::vector<PrintQueueInfo> ListPrintQueues();

// The queue named, or the default one for an empty name; an Error naming the queues there are
// when there is no such queue.
std::string ResolvePrintQueue(const std::string& name);

// What the queue reports of its default page; zeros for what it does not report.
struct PrintQueuePage {
  double width_mm = 0, height_mm = 0;
  double dots_per_inch = 0;
};
PrintQueuePage PrintQueueDefaults(const std::string& queue);

struct PrintJob {
  enum class State { kDone, kFailed, kWaiting };
  int id = 0;
  State state = State::kWaiting;
  std::string reason; // why it failed or waits, as the queue says; may be empty
};

// Sends the file (raw: as it is, in the printer's own language) and follows the job until it is
// done, failed, or still waiting after half a minute. submitted hears the job's number first.
// A queue that refuses the job is an Error.
PrintJob SubmitPrintJob(const std::string& queue, const std::string& path, bool raw, const std::string& title,
                        const std::function<void(int job)>& submitted = {});

} // namespace quorvel::platform
