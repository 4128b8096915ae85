// The whole quorvel command as a function: arguments in (without the program's name), its output
// and messages out, the exit status back (0 done, 1 an input rejected, 2 a usage or system error).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quorvel::apps {

constexpr int kAccepted = 0;
constexpr int kRejected = 1;
constexpr int kFailed = 2;

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace quorvel::apps
