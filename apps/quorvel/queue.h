// Print queues of the system's print service: what they are, what page they print, and a job
// sent to one and followed to its end.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quorvel::apps {

// False when the command was built without the print service's library.
bool QueuesAvailable();

struct QueueInfo {
  std::string name;
  bool is_default = false;
  std::string state; // idle, printing, stopped
  std::string info;  // the queue's description
};

// The queues the print service knows; a quorvel::Error when it cannot be reached.
std::vector<QueueInfo> ListQueues();

// The queue named, or the default one for an empty name; a quorvel::Error naming the queues
// there are when there is no such queue.
std::string ResolveQueue(const std::string& name);

// What the queue reports of its default page; zeros for what it does not report.
struct QueuePage {
  double width_mm = 0, height_mm = 0;
  double dots_per_inch = 0;
};
QueuePage QueueDefaults(const std::string& queue);

// Sends the file (raw: as it is, for the printer's own language) and follows the job until it is
// done, failed or still waiting after a while, reporting each state on err. Returns whether it
// did not fail.
bool PrintToQueue(const std::string& queue, const std::string& path, bool raw, const std::string& title,
                  std::ostream& err);

} // namespace quorvel::apps
