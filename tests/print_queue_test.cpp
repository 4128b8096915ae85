// quorvel --printer through a print service of the test's own: a cupsd with a scratch
// configuration on a socket in a temporary folder, whose queues hand each job to a backend that
// writes it to a file. No queue of the system is touched.
#include "headless/png.h"
#include "quorvel/quorvel.h"
#include "support/command_runner.h"
#include "support/reader.h"
#include "support/zpl_decoder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn so that cupsd starts with the test's own environment.
extern char** environ;

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::RunQuorvel;

constexpr char kCupsd[] = "/usr/sbin/cupsd";
// SetUp links the filter and daemon folders from here into the scratch folder.
constexpr char kCupsLibraries[] = "/usr/lib/cups";
// What a client may have set that would send its jobs elsewhere.
const std::vector<std::string> kOtherQueues = {"LPDEST", "PRINTER"};

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// A file that cannot be opened reads as an empty string, so this can be used in failure messages
// before a log exists.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Rasterised by poppler and read; skipped without poppler.
void ExpectPdfReads(const fs::path& pdf, const fs::path& folder, const std::string& text) {
  if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) return;
  // With -singlefile, pdftoppm adds only .png to this stem and no page number, which gives the
  // name read back below.
  const fs::path stem = folder / "raster";
  ASSERT_EQ(
      std::system(
          ("pdftoppm -r 300 -gray -png -singlefile '" + pdf.string() + "' '" + stem.string() + "'").c_str()),
      0);
  const testing::Reading reading =
      testing::Read(platform::ReadPng(stem.string() + ".png"), testing::Symbology::Code128);
  ASSERT_TRUE(reading.found);
  EXPECT_EQ(reading.text, text);
}

// Starts a private cupsd for each test and stops it afterwards. SetUp writes the configuration,
// spawns the service, waits for its socket and then points CUPS_SERVER at it, so that clients
// started by the test and calls within this process reach it. Tests add their queues with AddQueue
// and read what the backend captured through Out.
class PrintQueue : public ::testing::Test {
protected:
  // Each skip or failed assertion returns early, and TearDown still runs after it. The members
  // therefore have to show how far the setup got.
  void SetUp() override {
    if (!testing::kHaveCommand) GTEST_SKIP() << "the quorvel command is not built";
    if (!fs::exists(kCupsd) || std::system("command -v lpadmin > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "cupsd and lpadmin are not installed (Debian: cups-daemon, cups-client)";
    if (Has(RunQuorvel({"--list-printers"}).err, "not available"))
      GTEST_SKIP() << "quorvel was built without CUPS (Debian: libcups2-dev)";
    std::string pattern = (fs::temp_directory_path() / "quorvel-cups-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, so root_ is assigned only
    // afterwards. The folder starts out open to its owner alone.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The service reads the queued documents here.
    fs::permissions(root_, fs::perms::all);
    for (const char* folder : {"spool", "cache", "state", "log", "out", "bin/backend"})
      fs::create_directories(root_ / folder);
    fs::permissions(root_ / "out", fs::perms::all);
    // ServerBin below points at the scratch bin folder, so cupsd looks there for all its helpers.
    // The installed filters and daemons are linked in, while the backend folder is real and holds
    // just the capture script.
    for (const char* shared : {"filter", "daemon"})
      fs::create_directory_symlink(fs::path(kCupsLibraries) / shared, root_ / "bin" / shared);
    const fs::path backend = root_ / "bin/backend/capture";
    // Without arguments the script announces itself as a device, as CUPS expects of a backend. For
    // a job, the sixth argument names the document, and with fewer the document comes on standard
    // input. The target is DEVICE_URI without its "capture:" prefix. A failed write prints an
    // ERROR line and exits with 1, and the text of that line is what the failed-job test looks
    // for.
    WriteFile(backend, "#!/bin/sh\n"
                       "# capture:/path - each job's document, as it came, in the file.\n"
                       "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Job capture\"'; exit 0; }\n"
                       "out=${DEVICE_URI#capture:}\n"
                       "if [ $# -ge 6 ]; then cat \"$6\"; else cat; fi > \"$out\" 2> /dev/null ||\n"
                       "  { echo \"ERROR: cannot write $out\" >&2; exit 1; }\n");
    // Owner-only, so the service runs it as root rather than as its own user, who may not be
    // able to reach the scratch folder (a private TMPDIR, a root folder closed to others).
    fs::permissions(backend, fs::perms::owner_all);
    socket_ = root_ / "cups.sock";
    WriteFile(root_ / "cupsd.conf", "Listen " + socket_.string() +
                                        "\nWebInterface No\nBrowsing No\nLogLevel info\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
    // Spool, cache, state and logs go under root_, so removing that folder clears them up. Only
    // the data folder is the system's.
    WriteFile(root_ / "cups-files.conf",
              "ServerRoot " + root_.string() + "\nRequestRoot " + (root_ / "spool").string() + "\nCacheDir " +
                  (root_ / "cache").string() + "\nStateDir " + (root_ / "state").string() + "\nTempDir " +
                  (root_ / "spool").string() + "\nErrorLog " + (root_ / "log/error_log").string() +
                  "\nAccessLog " + (root_ / "log/access_log").string() + "\nPageLog " +
                  (root_ / "log/page_log").string() + "\nServerBin " + (root_ / "bin").string() +
                  "\nDataDir /usr/share/cups\nFileDevice Yes\n");
    const std::string conf = (root_ / "cupsd.conf").string(), files = (root_ / "cups-files.conf").string();
    // The -f option keeps cupsd in the foreground. Otherwise it would move to the background and
    // cupsd_ would no longer name the running service.
    std::vector<std::string> args = {kCupsd, "-f", "-c", conf, "-s", files};
    // Holds pointers into the strings of args, which must stay unchanged until the spawn. The list
    // has to end in a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    ASSERT_EQ(::posix_spawn(&cupsd_, kCupsd, nullptr, nullptr, argv.data(), environ), 0);
    // Waits up to 100 times 50 ms, about five seconds, for the socket to appear. If it does not,
    // the assertion shows the service's log.
    for (int i = 0; i < 100 && !fs::exists(socket_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(socket_)) << Contents(root_ / "log/error_log");
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
  }

  void TearDown() override {
    ::unsetenv("CUPS_SERVER");
    // The process id stays 0 when SetUp stopped before the spawn, and kill with 0 would signal the
    // test's own process group.
    if (cupsd_ > 0) {
      ::kill(cupsd_, SIGTERM);
      ::waitpid(cupsd_, nullptr, 0);
    }
    if (!root_.empty()) fs::remove_all(root_);
  }

  // A raw queue (documents go through as they are) whose jobs land in out/NAME.
  void AddQueue(const std::string& name, const std::string& device, bool as_default = false) {
    // The abort-job policy makes a failing backend end its job, so a client waiting for the
    // outcome gets one. The device is quoted for the shell but the name is not, so names must be
    // plain words. The default is set by a second lpadmin that runs only if the first succeeded.
    const std::string command = "lpadmin -h '" + socket_.string() + "' -p " + name + " -v '" + device +
                                "' -E -m raw -o printer-error-policy=abort-job > /dev/null 2>&1" +
                                (as_default ? " && lpadmin -h '" + socket_.string() + "' -d " + name : "");
    // Leaves only this helper on failure; the calling test carries on.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  fs::path Out(const std::string& name) const { return root_ / "out" / name; }
  // What the service said, for a job that failed where it should not have.
  std::string ServerLog() const { return "cupsd's log:\n" + Contents(root_ / "log/error_log"); }

  // Empty until the scratch folder exists, which TearDown checks before deleting.
  fs::path root_, socket_;
  pid_t cupsd_ = 0;
};

TEST_F(PrintQueue, APageAndALabelThroughTheQueueDecode) {
  AddQueue("office", "capture:" + Out("office").string(), true);
  AddQueue("labels", "capture:" + Out("labels").string());

  const testing::CommandRun list = RunQuorvel({"--list-printers"}, kOtherQueues);
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(Has(list.out, "office  (default)")) << list.out;
  EXPECT_TRUE(Has(list.out, "labels  idle")) << list.out;

  // The default queue, with a PDF page.
  const testing::CommandRun page =
      RunQuorvel({"-s", "CODE128", "-d", "Queue-128", "--printer", "--page", "80x30mm", "--at", "5mm,5mm"},
                 kOtherQueues);
  ASSERT_EQ(page.status, 0) << page.err << ServerLog();
  EXPECT_TRUE(Has(page.err, "on office submitted")) << page.err;
  EXPECT_TRUE(Has(page.err, "on office done")) << page.err;
  // Searching backwards from position 0 can match only at the very start, so this tests for the
  // PDF signature as a prefix.
  ASSERT_EQ(Contents(Out("office")).rfind("%PDF", 0), 0u);
  ExpectPdfReads(Out("office"), root_, "Queue-128");

  // A label printer's queue, the ZPL label sent as it is.
  const testing::CommandRun label =
      RunQuorvel({"-s", "EAN13", "-d", "400638133393", "--printer", "labels", "--raw", "--page", "50x25mm",
                  "--at", "5mm,2mm", "--print-module", "0.25mm"},
                 kOtherQueues);
  ASSERT_EQ(label.status, 0) << label.err;
  EXPECT_TRUE(Has(label.err, "on labels done")) << label.err;
  const std::optional<testing::Zpl> zpl = testing::DecodeZpl(Contents(Out("labels")));
  ASSERT_TRUE(zpl);
  // 50 / 25.4 * 203 is 399.6, rounded to 400 dots.
  EXPECT_EQ(zpl->width, 400); // 50 mm at a label printer's 203 dpi
  const testing::Reading reading = testing::Read(zpl->picture, testing::Symbology::Ean13);
  ASSERT_TRUE(reading.found);
  // The input has twelve digits and the thirteenth is the check digit: 20 + 3 * 23 = 89, so 1
  // completes it to 90.
  EXPECT_EQ(reading.text, "4006381333931");
}

TEST_F(PrintQueue, TheFacadeAndPythonPrintToAQueue) {
  AddQueue("office", "capture:" + Out("office").string(), true);
  ::unsetenv("LPDEST"), ::unsetenv("PRINTER");
  Symbol symbol("Code128", "Facade-1");
  // An empty name selects the default queue, which is why office was added as the default.
  const std::optional<QueueJob> job = symbol.PrintToQueue("", {.x_mm = 5, .y_mm = 5});
  ASSERT_TRUE(job);
  EXPECT_EQ(job->state, "done") << job->reason << ServerLog();
  EXPECT_GT(job->id, 0);
  ExpectPdfReads(Out("office"), root_, "Facade-1");
  // Input the symbology rejects gives an empty result, whereas an unknown queue throws.
  EXPECT_FALSE(Symbol("EAN13", "12").PrintToQueue("office"));
  EXPECT_THROW(symbol.PrintToQueue("nowhere"), Error);

#ifdef QUORVEL_PYTHON
  // Removes the page from the job above, so that the file read below can only come from the Python
  // job.
  fs::remove(Out("office"));
  const std::string script = "import quorvel; print(quorvel.Symbol('Code128', 'Python-1')"
                             ".print_to_queue('office', at=(5, 5))['state'])";
  // The script sits in double quotes for the shell, so it uses single quotes throughout. Standard
  // error goes to the same file, and any extra output would break the exact comparison with
  // "done".
  const std::string command = "PYTHONPATH='" QUORVEL_PYTHON_PATH "' '" QUORVEL_PYTHON "' -c \"" + script +
                              "\" > '" + (root_ / "python.out").string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << Contents(root_ / "python.out");
  EXPECT_EQ(Contents(root_ / "python.out"), "done\n");
  ExpectPdfReads(Out("office"), root_, "Python-1");
#endif
}

TEST_F(PrintQueue, AFailedJobAndAMissingQueueAreReported) {
  // The backend cannot write where this device points.
  AddQueue("broken", "capture:" + (root_ / "no-folder/job").string());
  // The folder in the device path is never created, so the job is accepted and then fails in the
  // backend. That is why both a "submitted" and a "failed" line are expected.
  const testing::CommandRun failed =
      RunQuorvel({"-s", "CODE39", "-d", "ABC", "--printer", "broken", "--page", "60x30mm"}, kOtherQueues);
  EXPECT_EQ(failed.status, 2) << failed.err;
  EXPECT_TRUE(Has(failed.err, "on broken submitted")) << failed.err;
  EXPECT_TRUE(Has(failed.err, "on broken failed: cannot write")) << failed.err;

  const testing::CommandRun missing =
      RunQuorvel({"-s", "CODE39", "-d", "ABC", "--printer", "nowhere"}, kOtherQueues);
  EXPECT_EQ(missing.status, 2);
  // The message also lists the queues that exist, and broken is the only one this test added.
  EXPECT_TRUE(Has(missing.err, "no print queue \"nowhere\"; there are broken")) << missing.err;
  // No default queue here.
  const testing::CommandRun none = RunQuorvel({"-s", "CODE39", "-d", "ABC", "--printer"}, kOtherQueues);
  // AddQueue was called without as_default, so --printer with no name has nothing to fall back on.
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(Has(none.err, "no default print queue")) << none.err;
}

} // namespace
} // namespace quorvel
