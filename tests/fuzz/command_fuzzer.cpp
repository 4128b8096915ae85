// The command's argument parsing and everything it runs, in a scratch folder: the bytes are the
// arguments, split on NUL. Paths stay inside the folder, and the desktop clipboard is never used.
#include "apps/quorvel/command.h"
#include "tests/fuzz/own_cache.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Files the corpus names: a batch of inputs (EAN-13 ones, one with its check digit, one not a
// number, one of EAN-8 length) and a small store.
constexpr char kBatchFile[] = "lines.txt";
constexpr char kBatchLines[] = "400638133393\n\n4006381333931\nnot a number\r\n012345678905\n1234567\n";
constexpr char kStoreFile[] = "form.json";
constexpr char kStore[] =
    R"({"quorvel-properties":1,"properties":{"BarCodeStyle":{"type":"int32","value":14},"BarCodeInput":{"type":"text","value":"400638133393"},"BorderLeft":{"type":"int32","value":60},"Font":{"type":"font","value":{"name":"Liberation Sans","size":12,"weight":400,"italic":false,"underline":false,"strikethrough":false}}}})";

// Made once per process and removed at its exit; a plain array, so that it outlives the removal.
char scratch_folder[] = "/tmp/quorvel-command-fuzz-XXXXXX";

fs::path ScratchFolder() {
  [[maybe_unused]] static const bool made = [] {
    if (!::mkdtemp(scratch_folder)) std::abort();
    // A batch from standard input reads nothing rather than waiting.
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(scratch_folder, ignored);
    });
    return true;
  }();
  return scratch_folder;
}

void Reset(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    fs::remove_all(entry.path());
  std::ofstream(folder / kBatchFile, std::ios::binary) << kBatchLines;
  std::ofstream(folder / kStoreFile, std::ios::binary) << kStore;
}

// A "/" could name a file outside the folder; --copy would reach the desktop.
bool Safe(const std::string& arg) {
  return arg.find('/') == std::string::npos && arg.rfind("--copy", 0) != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string arg;
  // No bytes: no arguments at all.
  for (std::size_t i = 0; size > 0 && i <= size; ++i) {
    if (i == size || data[i] == 0) {
      if (!Safe(arg)) return 0;
      args.push_back(std::move(arg));
      arg.clear();
    } else {
      arg.push_back(static_cast<char>(data[i]));
    }
  }
  const fs::path folder = ScratchFolder();
  Reset(folder);
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  std::ostringstream out, err;
  // Any exception escaping is a finding: libFuzzer reports it as a crash.
  const int status = quorvel::apps::RunCommand(args, out, err);
  fs::current_path(before);
  if (status < 0 || status > 2) std::abort();
  return 0;
}
