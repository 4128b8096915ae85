#include "platform/whole_file.h"

#include "platform/error.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {

namespace {

// Temporaries are ".<name>.quorvel-<pid>-XXXXXX": the process id tells a later run whether the
// writer is still alive.
constexpr std::string_view kTemporaryTag = ".quorvel-";
constexpr std::size_t kRandomLength = 6;
// Leaves room for the tag, the process id and the random part within a name's 255 bytes.
constexpr std::size_t kLongestNameInTemporary = 200;
constexpr int kMostLinksFollowed = 40;
constexpr std::size_t kFilesSyncedEach = 8;

thread_local WholeFileBatch* open_batch = nullptr;

std::string Quoted(const std::filesystem::path& path) {
  return std::string("\"").append(path.string()).append("\"");
}

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& why) {
  throw Error("cannot write " + Quoted(path) + ": " + why);
}

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

struct Target {
  std::filesystem::path path;
  std::optional<struct stat> existing;
};

// Follows symbolic links to the file that will be replaced; it need not exist yet.
Target ResolveTarget(const std::filesystem::path& named) {
  std::filesystem::path current = named;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return {current, std::nullopt};
      Fail(named, std::strerror(errno));
    }
    if (!S_ISLNK(info.st_mode)) {
      if (!S_ISREG(info.st_mode))
        Fail(named, (current == named ? "it is " : Quoted(current) + " is ") + KindOf(info.st_mode) +
                        ", not a regular file");
      return {current, info};
    }
    if (hops == kMostLinksFollowed) Fail(named, "too many levels of symbolic links");
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(current, error);
    if (error) Fail(named, error.message());
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

bool ProcessIsGone(std::string_view digits) {
  int pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return false;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Once per folder and process: temporaries of writers that died before their rename.
void RemoveAbandonedTemporaries(const std::filesystem::path& folder) {
  static std::mutex mutex;
  static std::set<std::filesystem::path> cleaned;
  {
    const std::lock_guard lock(mutex);
    if (!cleaned.insert(folder).second) return;
  }
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const std::size_t tag = name.rfind(kTemporaryTag);
    if (name.empty() || name[0] != '.' || tag == std::string::npos) continue;
    const std::size_t digits = tag + kTemporaryTag.size();
    const std::size_t dash = name.find('-', digits);
    if (dash == std::string::npos || name.size() - dash - 1 != kRandomLength) continue;
    if (!ProcessIsGone(std::string_view(name).substr(digits, dash - digits))) continue;
    struct stat info {};
    if (::lstat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(entry->path().c_str());
  }
}

mode_t NewFileMode() {
  // mkstemp makes the file private; a picture, a page or a store is an ordinary file.
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd); // the rename reaches the disk; some file systems cannot sync a folder
  ::close(fd);
}

// The temporary, written and closed; synced unless a batch syncs later.
std::string WriteTemporary(const std::filesystem::path& named, const Target& target,
                           std::span<const std::uint8_t> bytes, bool sync) {
  const std::filesystem::path folder = FolderOf(target.path);
  RemoveAbandonedTemporaries(folder);
  std::string name = target.path.filename().string().substr(0, kLongestNameInTemporary);
  std::string temporary = (folder / ("." + name + std::string(kTemporaryTag) + std::to_string(::getpid()) +
                                     "-" + std::string(kRandomLength, 'X')))
                              .string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) Fail(named, std::strerror(errno));
  const auto fail = [&](int error_number) {
    ::close(fd);
    ::unlink(temporary.c_str());
    Fail(named, std::strerror(error_number));
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (target.existing) {
    // Root may give the file back to its owner; anyone else makes it their own by replacing it.
    if (target.existing->st_uid != ::geteuid() || target.existing->st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd, target.existing->st_uid, target.existing->st_gid);
    }
    if (::fchmod(fd, target.existing->st_mode & 07777) != 0) fail(errno);
  } else if (::fchmod(fd, NewFileMode()) != 0) {
    fail(errno);
  }
  if (sync && ::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int error_number = errno;
    ::unlink(temporary.c_str());
    Fail(named, std::strerror(error_number));
  }
  return temporary;
}

} // namespace

void WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const Target target = ResolveTarget(path);
  if (open_batch) {
    open_batch->pending_.push_back({WriteTemporary(path, target, bytes, false), target.path, path});
    return;
  }
  const std::string temporary = WriteTemporary(path, target, bytes, true);
  if (::rename(temporary.c_str(), target.path.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temporary.c_str());
    Fail(path, std::strerror(error_number));
  }
  SyncFolder(FolderOf(target.path));
}

WholeFileBatch::WholeFileBatch() {
  if (open_batch) throw Error("a batch of file writes is already open");
  open_batch = this;
}

WholeFileBatch::~WholeFileBatch() {
  if (open_batch == this) open_batch = nullptr;
  if (committed_) return;
  for (const Pending& file : pending_)
    ::unlink(file.temporary.c_str());
}

void WholeFileBatch::Seal() {
  if (open_batch == this) open_batch = nullptr;
}

void WholeFileBatch::Commit() {
  if (open_batch == this) open_batch = nullptr;
  committed_ = true;
  // One sync per file system holds every temporary of a large batch; a few files are synced each,
  // as a file system's sync also waits for whatever else is written there.
  const bool each = pending_.size() <= kFilesSyncedEach;
  std::set<dev_t> synced;
  for (const Pending& file : pending_) {
    struct stat info {};
    if (!each && (::stat(file.temporary.c_str(), &info) != 0 || !synced.insert(info.st_dev).second)) continue;
    const int fd = ::open(file.temporary.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && (each ? ::fsync(fd) : ::syncfs(fd)) == 0;
    const int error_number = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) {
      committed_ = false; // the destructor removes the temporaries
      Fail(file.named, std::strerror(error_number));
    }
  }
  std::set<std::filesystem::path> folders;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const Pending& file = pending_[i];
    if (::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
      const int error_number = errno;
      for (std::size_t j = i; j < pending_.size(); ++j)
        ::unlink(pending_[j].temporary.c_str());
      Fail(file.named, std::strerror(error_number));
    }
    folders.insert(FolderOf(file.target));
  }
  for (const auto& folder : folders)
    SyncFolder(folder);
}

} // namespace quorvel::platform
