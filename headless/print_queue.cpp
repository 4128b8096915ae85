/*
 * Talks to the CUPS print service through function pointers looked up at run time: it lists
 * queues, resolves a queue's name, reads its default page and resolution, and submits a file and
 * follows the job. Each CUPS call goes through Cups(), so the library is loaded by the first of
 * them and a failed load surfaces as an Error there. The queue functions each fetch a fresh
 * Destinations list and copy what they need out of it before it is freed. SubmitPrintJob polls
 * StateOf until the job ends or its time is up. Without QUORVEL_HAVE_CUPS the same functions
 * exist, but all except PrintQueuesAvailable throw.
 */
#include "headless/print_queue.h"

#include "core/units.h"
#include "platform/error.h"

#include <chrono>
#include <thread>

#ifdef QUORVEL_HAVE_CUPS
#include <cups/cups.h>
#include <dlfcn.h>
#include <type_traits>
#endif

namespace quorvel::platform {

#ifdef QUORVEL_HAVE_CUPS

namespace {

// The print service's library is loaded when a queue is first asked for, not linked: with its
// two dozen libraries of its own it was most of the start-up of every command.
#define QUORVEL_CUPS_FUNCTIONS(X)                                                                            \
  X(cupsAddOption)                                                                                           \
  X(cupsCopyDestInfo)                                                                                        \
  X(cupsDoRequest)                                                                                           \
  X(cupsFindDestDefault)                                                                                     \
  X(cupsFreeDestInfo)                                                                                        \
  X(cupsFreeDests)                                                                                           \
  X(cupsFreeOptions)                                                                                         \
  X(cupsGetDest)                                                                                             \
  X(cupsGetDestMediaDefault)                                                                                 \
  X(cupsGetDests2)                                                                                           \
  X(cupsGetOption)                                                                                           \
  X(cupsLastError)                                                                                           \
  X(cupsLastErrorString)                                                                                     \
  X(cupsPrintFile2)                                                                                          \
  X(httpAssembleURIf)                                                                                        \
  X(ippAddString)                                                                                            \
  X(ippDelete)                                                                                               \
  X(ippFindAttribute)                                                                                        \
  X(ippGetInteger)                                                                                           \
  X(ippGetResolution)                                                                                        \
  X(ippGetString)                                                                                            \
  X(ippNewRequest)

// One pointer for each name in the list above, so a newly used CUPS function has to be added there
// and nowhere else.
struct CupsLibrary {
// The decltype is not evaluated: it takes the exact signature from the CUPS header without making
// the program need the symbol at link time.
#define QUORVEL_CUPS_POINTER(name) decltype(&::name) name = nullptr;
  QUORVEL_CUPS_FUNCTIONS(QUORVEL_CUPS_POINTER)
#undef QUORVEL_CUPS_POINTER
};

// The library handle is never closed, because the pointers taken from it must stay valid until the
// process ends.
CupsLibrary LoadCups() {
  // RTLD_NOW resolves the library's own references here, so that a broken installation fails now
  // with a message and not in the middle of a later call.
  void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) throw Error(std::string("print queues are not available: ") + dlerror());
  CupsLibrary cups;
  // Takes each pointer by reference and casts to that pointer's own type, so one lambda serves
  // every signature.
  const auto find = [&](auto& pointer, const char* name) {
    void* found = dlsym(library, name);
    if (!found) throw Error(std::string("print queues are not available: ") + dlerror());
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(found);
  };
// For cupsGetDest this becomes find(cups.cupsGetDest, "cupsGetDest").
#define QUORVEL_CUPS_FIND(name) find(cups.name, #name);
  QUORVEL_CUPS_FUNCTIONS(QUORVEL_CUPS_FIND)
#undef QUORVEL_CUPS_FIND
  return cups;
}

// Loaded once; a failure is told again to each caller.
const CupsLibrary& Cups() {
  // A throw leaves the static uninitialised, so the next call runs LoadCups again; after a success
  // the initialisation is not repeated, even with several threads calling.
  static const CupsLibrary cups = LoadCups();
  return cups;
}

// How long a job is followed before the command leaves it to the queue, and how often it looks.
constexpr auto kFollowJob = std::chrono::seconds(30);
// Against the 30 seconds above this makes about 300 looks at most, fewer as each request takes
// time itself.
constexpr auto kPollJob = std::chrono::milliseconds(100);
constexpr int kHundredthsPerMillimetre = 100;

// Owns the array of queues CUPS allocates. Pointers from begin, end and Find lead into that array
// and die with this object, which is also why it cannot be copied.
class Destinations {
public:
  // A count of zero is an error only if CUPS also reports one: a reachable service with no queues
  // gives an empty list.
  Destinations() : count_(Cups().cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_)) {
    if (count_ == 0 && Cups().cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
      throw Error(std::string("the print service cannot be reached: ") + Cups().cupsLastErrorString());
  }
  ~Destinations() { Cups().cupsFreeDests(count_, dests_); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  cups_dest_t* begin() const { return dests_; }
  cups_dest_t* end() const { return dests_ + count_; }
  // An empty name is passed as null, which asks CUPS for the default queue. Null comes back when
  // nothing matches.
  cups_dest_t* Find(const std::string& name) const {
    return Cups().cupsGetDest(name.empty() ? nullptr : name.c_str(), nullptr, count_, dests_);
  }

private:
  // Must stay declared before count_: members are initialised in this order, and the call that
  // initialises count_ stores the array here. The other way round, the nullptr would overwrite it.
  cups_dest_t* dests_ = nullptr;
  int count_;
};

// An absent option gives an empty string, as a std::string cannot be built from null.
std::string Option(const cups_dest_t& dest, const char* name) {
  const char* value = Cups().cupsGetOption(name, dest.num_options, dest.options);
  return value ? value : "";
}

// Ends an error message, as in "there are office, labels". Instances are saved option sets of a
// queue, so they are left out and no name appears twice.
std::string Names(const Destinations& dests) {
  std::string names;
  for (const cups_dest_t& dest : dests)
    if (!dest.instance) names += (names.empty() ? "" : ", ") + std::string(dest.name);
  return names.empty() ? "there are none" : "there are " + names;
}

// Pending unless the service says otherwise, so a reply without a state keeps the job being
// followed.
struct JobState {
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  std::string reason;
};

JobState StateOf(int job) {
  char uri[HTTP_MAX_URI];
  Cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d",
                          job);
  ipp_t* request = Cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  // cupsDoRequest frees the request itself; only the response is left to delete here.
  ipp_t* response = Cups().cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (!response) throw Error("job " + std::to_string(job) + ": " + Cups().cupsLastErrorString());
  JobState result;
  if (ipp_attribute_t* state = Cups().ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
    result.state = static_cast<ipp_jstate_t>(Cups().ippGetInteger(state, 0));
  // The printer's own message is preferred; the first state keyword stands in only when that
  // message is missing or empty.
  if (ipp_attribute_t* message = Cups().ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT);
      message && *Cups().ippGetString(message, 0, nullptr))
    result.reason = Cups().ippGetString(message, 0, nullptr);
  if (ipp_attribute_t* reasons = Cups().ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD);
      reasons && result.reason.empty())
    result.reason = Cups().ippGetString(reasons, 0, nullptr);
  // The strings CUPS returned belong to the response, so they are copied into result before this.
  Cups().ippDelete(response);
  return result;
}

} // namespace

bool PrintQueuesAvailable() {
  return true;
}

std::vector<PrintQueueInfo> ListPrintQueues() {
  const Destinations dests;
  std::vector<PrintQueueInfo> queues;
  for (const cups_dest_t& dest : dests) {
    if (dest.instance) continue;
    // The state arrives as text holding the IPP number; a value other than the three named below
    // is passed on unchanged, empty if absent.
    const std::string state = Option(dest, "printer-state");
    queues.push_back({dest.name, dest.is_default != 0,
                      state == "3"   ? "idle"
                      : state == "4" ? "printing"
                      : state == "5" ? "stopped"
                                     : state,
                      Option(dest, "printer-info")});
  }
  return queues;
}

std::string ResolvePrintQueue(const std::string& name) {
  const Destinations dests;
  const cups_dest_t* dest = dests.Find(name);
  if (!dest) {
    if (name.empty()) throw Error("there is no default print queue; name one (" + Names(dests) + ")");
    throw Error("there is no print queue \"" + name + "\"; " + Names(dests));
  }
  // Copied into the returned string before dests frees the name.
  return dest->name;
}

// What the queue does not tell is left as PrintQueuePage starts out; an unknown queue is no error
// here.
PrintQueuePage PrintQueueDefaults(const std::string& queue) {
  const Destinations dests;
  cups_dest_t* dest = dests.Find(queue);
  PrintQueuePage page;
  if (!dest) return page;
  cups_dinfo_t* info = Cups().cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  if (!info) return page;
  cups_size_t size;
  if (Cups().cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) && size.width > 0 &&
      size.length > 0) {
    // CUPS gives sizes in hundredths of a millimetre: a width of 21000 becomes 210 mm.
    page.width_mm = static_cast<double>(size.width) / kHundredthsPerMillimetre;
    page.height_mm = static_cast<double>(size.length) / kHundredthsPerMillimetre;
  }
  if (ipp_attribute_t* resolution =
          Cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
    ipp_res_t units;
    int y = 0;
    const int x = Cups().ippGetResolution(resolution, 0, &y, &units);
    // Only the horizontal resolution is kept. Dots per centimetre are converted: 118 becomes 118 x
    // 25.4 / 10 = 299.72 per inch.
    page.dots_per_inch = units == IPP_RES_PER_CM ? x * kMillimetresPerInch / 10 : x;
  }
  Cups().cupsFreeDestInfo(info);
  return page;
}

PrintJob SubmitPrintJob(const std::string& queue, const std::string& path, bool raw, const std::string& title,
                        const std::function<void(int job)>& submitted) {
  cups_option_t* options = nullptr;
  int count = 0;
  if (raw) count = Cups().cupsAddOption("raw", "true", count, &options);
  PrintJob job;
  job.id =
      Cups().cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), path.c_str(), title.c_str(), count, options);
  // Freed before the result is looked at, so that a refused job does not leak the options.
  Cups().cupsFreeOptions(count, options);
  if (job.id == 0) throw Error(queue + " refused the job: " + Cups().cupsLastErrorString());
  // Told before the first poll, so the caller has the number even if following the job throws or
  // takes the full time.
  if (submitted) submitted(job.id);
  const auto until = std::chrono::steady_clock::now() + kFollowJob;
  for (;;) {
    const JobState state = StateOf(job.id);
    job.reason = state.reason;
    switch (state.state) {
    case IPP_JSTATE_COMPLETED:
      job.state = PrintJob::State::kDone;
      job.reason.clear();
      return job;
    case IPP_JSTATE_ABORTED:
    case IPP_JSTATE_CANCELED:
      job.state = PrintJob::State::kFailed;
      return job;
    default:
      break;
    }
    // Checked after a look, so the job is asked about at least once. When time is up the job is
    // returned without a final state set, with the last reason seen.
    if (std::chrono::steady_clock::now() >= until) return job;
    std::this_thread::sleep_for(kPollJob);
  }
}

#else // no print service library

namespace {

// Being noreturn lets the functions below that return a value end with this call.
[[noreturn]] void Unavailable() {
  throw Error("print queues are not available: built without CUPS");
}

} // namespace

bool PrintQueuesAvailable() {
  return false;
}
std::vector<PrintQueueInfo> ListPrintQueues() {
  Unavailable();
}
std::string ResolvePrintQueue(const std::string&) {
  Unavailable();
}
PrintQueuePage PrintQueueDefaults(const std::string&) {
  Unavailable();
}
PrintJob SubmitPrintJob(const std::string&, const std::string&, bool, const std::string&,
                        const std::function<void(int)>&) {
  Unavailable();
}

#endif

} // namespace quorvel::platform
