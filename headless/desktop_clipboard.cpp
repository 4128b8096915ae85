/*
 * Hands a picture to the desktop clipboard, or empties it, by running a command-line tool as a
 * child process. Display variables choose the command, and RunTool finds the program on the path,
 * forks, feeds the input through a pipe and waits for the exit. Two more pipes come back from the
 * child: its error output, and the errno of a start that failed. Failures on the way surface as
 * Error.
 */
#include "headless/desktop_clipboard.h"

#include "headless/png.h"
#include "platform/error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <span>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::platform {

namespace {

// A variable that is set but empty counts as unset.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The program's path on $PATH; empty when it is not there.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    // An empty element of the path means the current folder, so with "/a::/b" the second candidate
    // is "./" + name.
    const std::string candidate = std::string(folder.empty() ? "." : folder) + "/" + name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return {};
    folders.remove_prefix(colon + 1);
  }
}

class Pipe {
public:
  Pipe() {
    // Close-on-exec leaves the tool only the descriptors copied by dup2, and makes a successful
    // execv close the write end of exec_failure by itself.
    if (::pipe2(ends_, O_CLOEXEC) != 0)
      throw Error(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int read_end() const { return ends_[0]; }
  int write_end() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

private:
  // Marking the end as closed lets the destructor run after an early close without closing a
  // number that may since belong to another file.
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int ends_[2] = {-1, -1};
};

// A tool that stops reading must not kill us with SIGPIPE: block it on this thread while
// writing, and take back a signal that our write raised.
class SigpipeBlock {
public:
  SigpipeBlock() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already waiting is not ours, so the destructor then leaves it in place.
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &previous_);
  }
  ~SigpipeBlock() {
    if (!was_pending_) {
      sigset_t pipe_only;
      sigemptyset(&pipe_only);
      sigaddset(&pipe_only, SIGPIPE);
      const timespec no_wait{0, 0};
      // Must come before the mask is restored: a signal still pending at that point would be
      // delivered at once.
      while (sigtimedwait(&pipe_only, nullptr, &no_wait) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
  sigset_t previous_{};
  bool was_pending_ = false;
};

// Takes what the pipe holds now and stops when it would block. The limit is tested before each
// read, so the text can end up somewhat over 2000 bytes.
std::string ReadAvailable(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string text;
  char buffer[512];
  ssize_t n = 0;
  while (text.size() < 2000 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

// Runs the tool with input on its standard input. The tool may leave a process behind that
// serves the clipboard; only the one started here is waited for, and its error output is read
// without waiting for that process to close it.
void RunTool(const ClipboardCommand& command, std::span<const std::uint8_t> input) {
  if (command.program.empty())
    throw Error("no desktop clipboard: neither WAYLAND_DISPLAY nor DISPLAY names a display");
  const std::string path = FindProgram(command.program);
  if (path.empty()) throw Error("cannot reach the clipboard: " + command.program + " is not installed");

  // Built before the fork, so that the child need not allocate memory. The pointers lead into
  // command, and execv needs the null at the end.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const std::string& argument : command.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  Pipe to_tool, errors, exec_failure;
  const pid_t pid = ::fork();
  if (pid < 0) throw Error(std::string("cannot start ") + command.program + ": " + std::strerror(errno));
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (::dup2(to_tool.read_end(), STDIN_FILENO) < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
        ::dup2(errors.write_end(), STDERR_FILENO) < 0) {
      const int error_number = errno;
      (void)!::write(exec_failure.write_end(), &error_number, sizeof error_number);
      ::_exit(127);
    }
    ::execv(path.c_str(), argv.data());
    const int error_number = errno;
    (void)!::write(exec_failure.write_end(), &error_number, sizeof error_number);
    ::_exit(127);
  }
  // With our read end open, writing to a tool that has gone could block instead of failing with
  // EPIPE; with our write end of exec_failure open, the read below would never see the end.
  to_tool.CloseRead();
  errors.CloseWrite();
  exec_failure.CloseWrite();

  int write_error = 0;
  {
    // Made after the fork, because a blocked signal mask would be inherited by the tool.
    const SigpipeBlock block;
    std::size_t written = 0;
    while (written < input.size()) {
      const ssize_t n = ::write(to_tool.write_end(), input.data() + written, input.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        write_error = errno;
        break;
      }
      written += static_cast<std::size_t>(n);
    }
    // The tool sees the end of its input only now; waiting for it first could leave both sides
    // waiting. Empty input comes straight here.
    to_tool.CloseWrite();
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int exec_error = 0;
  // A full int means the child never became the tool; after a successful execv the read returns 0.
  // Tested before the status, which would show only 127.
  if (::read(exec_failure.read_end(), &exec_error, sizeof exec_error) == sizeof exec_error)
    throw Error("cannot start " + path + ": " + std::strerror(exec_error));
  const std::string message = ReadAvailable(errors.read_end());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string reason = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                           : "signal " + std::to_string(WTERMSIG(status));
    throw Error(command.program + " failed (" + reason + ")" + (message.empty() ? "" : ": " + message));
  }
  // Reported last, since a tool that failed gives the better reason itself. This catches one that
  // exits with 0 without reading everything.
  if (write_error != 0)
    throw Error(command.program + " did not take the picture: " + std::strerror(write_error));
}

} // namespace

// Wayland wins when both variables are set.
ClipboardCommand ClipboardCommandFor(bool clear) {
  if (Set("WAYLAND_DISPLAY")) {
    if (clear) return {"wl-copy", {"--clear"}};
    return {"wl-copy", {"--type", "image/png"}};
  }
  if (Set("DISPLAY")) {
    // Taking empty input leaves the clipboard owned by xclip and empty.
    if (clear) return {"xclip", {"-selection", "clipboard", "-i"}};
    return {"xclip", {"-selection", "clipboard", "-t", "image/png", "-i"}};
  }
  return {};
}

void DesktopClipboard::Clear() {
  RunTool(ClipboardCommandFor(true), {});
}

void DesktopClipboard::SetData(const Image& picture, std::int32_t) {
  // Encoded before any process starts, and as PNG whatever format the caller passes.
  const std::vector<std::uint8_t> png = EncodePng(picture);
  RunTool(ClipboardCommandFor(false), png);
}

} // namespace quorvel::platform
