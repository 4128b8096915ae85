// Runs the quorvel command as a user does, when the build has it (QUORVEL_COMMAND names it).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

inline std::string ReadDescriptor(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

inline CommandRun RunQuorvel(std::vector<std::string> args) {
#ifdef QUORVEL_COMMAND
  args.insert(args.begin(), QUORVEL_COMMAND);
#else
  return {};
#endif
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Standard error goes to a file so that a full pipe can never stall the child.
  char err_path[] = "/tmp/quorvel-print-err-XXXXXX";
  const int err_fd = ::mkstemp(err_path);
  int out_pipe[2];
  if (err_fd < 0 || ::pipe(out_pipe) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  CommandRun run;
  run.out = ReadDescriptor(out_pipe[0]);
  if (spawned == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::lseek(err_fd, 0, SEEK_SET);
  run.err = ReadDescriptor(err_fd);
  ::unlink(err_path);
  return run;
}

} // namespace quorvel::testing
