#include "headless/desktop_clipboard.h"
#include "headless/png.h"
#include "platform/error.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {
namespace {

class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_;
  std::optional<std::string> old_;
};

bool OnPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string ErrorOf(void (*call)()) {
  try {
    call();
  } catch (const Error& error) {
    return error.what();
  }
  return "no error";
}

void CopyOnePixel() {
  platform::DesktopClipboard clipboard;
  clipboard.SetData({.width = 1, .height = 1, .pixels = {0}}, platform::kClipboardBitmap);
}

TEST(DesktopClipboard, FailsClearlyWithoutADisplayOrTool) {
  const ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  {
    const ScopedEnv no_display("DISPLAY", nullptr);
    EXPECT_NE(ErrorOf(CopyOnePixel).find("no desktop clipboard"), std::string::npos);
    EXPECT_NE(ErrorOf([] { platform::DesktopClipboard().Clear(); }).find("no desktop clipboard"),
              std::string::npos);
  }
  {
    const ScopedEnv display("DISPLAY", ":0");
    const ScopedEnv empty_path("PATH", "/nonexistent");
    EXPECT_NE(ErrorOf(CopyOnePixel).find("xclip is not installed"), std::string::npos)
        << ErrorOf(CopyOnePixel);
  }
  {
    const ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
    const ScopedEnv empty_path("PATH", "/nonexistent");
    EXPECT_NE(ErrorOf(CopyOnePixel).find("wl-copy is not installed"), std::string::npos)
        << ErrorOf(CopyOnePixel);
  }
  if (OnPath("xclip")) {
    const ScopedEnv nowhere("DISPLAY", ":987654");
    EXPECT_NE(ErrorOf(CopyOnePixel).find("xclip failed"), std::string::npos) << ErrorOf(CopyOnePixel);
  }
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// A virtual X display of our own for the length of one test.
class VirtualDisplay {
public:
  VirtualDisplay() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0",
               "320x240x24", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    // The server writes its number and then a newline; closing the pipe before the newline
    // arrives makes that second write fail, and the server stop.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char part[32];
    while (pid_ > 0 && number.find('\n') == std::string::npos && number.size() < 32 &&
           ::poll(&wait, 1, 20000) == 1) {
      const ssize_t got = ::read(ready[0], part, sizeof part);
      if (got <= 0) break;
      number.append(part, static_cast<std::size_t>(got));
    }
    if (number.find('\n') != std::string::npos)
      display_ = std::string(":").append(number, 0, number.find('\n'));
    ::close(ready[0]);
    // Under load a client's first connection can still be refused just after the server says it
    // is ready; wait until one gets through. Without -noreset the server would start over each
    // time its last client leaves, refusing the next one meanwhile.
    for (int attempt = 0; !display_.empty() && attempt < 250; ++attempt) {
      if (Output("DISPLAY=" + display_ + " xclip -selection clipboard -o 2>&1 </dev/null")
              .find("Can't open display") == std::string::npos)
        break;
      ::usleep(20000);
    }
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& display() const { return display_; }

private:
  pid_t pid_ = -1;
  std::string display_;
};

// xclip takes the selection in a process it forks once it has read its input, so a read right
// after it returns may still find the previous owner: read again for a while.
std::string OutputOnceSettled(const std::string& command, bool want_empty) {
  std::string out;
  for (int attempt = 0; attempt < 250; ++attempt) {
    out = Output(command);
    if (out.empty() == want_empty) break;
    ::usleep(20000);
  }
  return out;
}

TEST(DesktopClipboard, PictureReadsBackFromAnXDisplay) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  if (!OnPath("xclip")) GTEST_SKIP() << "xclip is not installed";
  const VirtualDisplay x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  const ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  const ScopedEnv display("DISPLAY", x.display().c_str());

  const platform::Image picture{
      .width = 3, .height = 2, .pixels = {0, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080}};
  platform::DesktopClipboard clipboard;
  clipboard.Clear();
  clipboard.SetData(picture, platform::kClipboardBitmap);
  const std::string png = OutputOnceSettled("xclip -selection clipboard -t image/png -o 2>/dev/null", false);
  ASSERT_FALSE(png.empty());
  const platform::Image back =
      platform::DecodePng({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, picture.pixels);

  clipboard.Clear();
  EXPECT_EQ(OutputOnceSettled("xclip -selection clipboard -t image/png -o 2>/dev/null", true), "");
}

} // namespace
} // namespace quorvel
