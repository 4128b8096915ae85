// The whole quorvel command as a function: arguments in (without the program's name), its output
// and messages out, the exit status back (kAccepted, kRejected or kFailed of options.h).
#pragma once

#include "apps/quorvel/options.h"

#include <ostream>
#include <string>
#include <vector>

namespace quorvel::apps {

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace quorvel::apps
