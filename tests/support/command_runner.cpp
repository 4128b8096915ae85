/*
 * Runs the command as a child process and hands back its exit status with all it wrote to standard
 * output and error. Argument and environment strings are completed first, then pointer arrays into
 * them, and the two output files are read once the child has ended.
 */
#include "support/command_runner.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorvel::testing {

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

CommandRun RunQuorvel(std::vector<std::string> args, const std::vector<std::string>& unset) {
#ifdef QUORVEL_COMMAND
  args.insert(args.begin(), QUORVEL_COMMAND);
#else
  return {};
#endif
  std::vector<char*> argv;
  // These point into the strings of args, so args must not change from here until the spawn.
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string variable = *v;
    bool dropped = false;
    // The equals sign makes the whole name match: unsetting HOME drops HOME=/root but keeps
    // HOMEPAGE=x.
    for (const std::string& name : unset)
      dropped = dropped || variable.rfind(name + "=", 0) == 0;
    if (!dropped) variables.push_back(variable);
  }
  std::vector<char*> envp;
  for (auto& variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);

  // mkstemp writes the chosen name over the XXXXXX, so these must be writable arrays, not
  // literals.
  char out_path[] = "/tmp/quorvel-command-out-XXXXXX";
  char err_path[] = "/tmp/quorvel-command-err-XXXXXX";
  const int out_fd = ::mkstemp(out_path);
  const int err_fd = ::mkstemp(err_path);
  CommandRun run;
  if (out_fd >= 0 && err_fd >= 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      // A child ended by a signal has no exit code and gives -1.
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = Slurp(out_path);
    run.err = Slurp(err_path);
  }
  if (out_fd >= 0) ::close(out_fd), ::unlink(out_path);
  if (err_fd >= 0) ::close(err_fd), ::unlink(err_path);
  return run;
}

} // namespace quorvel::testing
