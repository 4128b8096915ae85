// Runs the quorvel command as a user does, when the build has it (QUORVEL_COMMAND names it).
#pragma once

#include <string>
#include <vector>

namespace quorvel::testing {

struct CommandRun {
  int status = -1; // the exit status; -1 when the command did not run or did not exit
  std::string out;
  std::string err;
};

#ifdef QUORVEL_COMMAND
constexpr bool kHaveCommand = true;
#else
constexpr bool kHaveCommand = false;
#endif

// Runs the command with the arguments, in this process's environment without the variables named
// in unset. Standard output and error go through files, so a full pipe never stalls the command.
CommandRun RunQuorvel(std::vector<std::string> args, const std::vector<std::string>& unset = {});

} // namespace quorvel::testing
