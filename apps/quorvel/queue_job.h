// quorvel --printer: the page (or sheet) that --print makes, sent to a print queue.
#pragma once

#include "apps/quorvel/options.h"

#include <functional>
#include <ostream>

namespace quorvel::apps {

// --printer with --raw, --print and --batch as they may go together; else a CLI::ValidationError.
void CheckQueueOptions(const CommandOptions& options);

// --list-printers: one queue a line, the default marked.
int ListPrinters(std::ostream& out);

// Makes the job's file with print (the file of --print, else a scratch PDF, or a ZPL label for
// --raw) on the queue's page unless --page is given, and sends it when print accepted the input.
int RunQueueJob(CommandOptions options, std::ostream& err,
                const std::function<int(const CommandOptions&)>& print);

} // namespace quorvel::apps
