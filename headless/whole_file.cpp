#include "headless/whole_file.h"

#include "platform/error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {

// An open folder: a write's temporary is made, renamed and removed relative to it, so that a
// folder renamed or replaced meanwhile sends neither the file nor its removal anywhere else.
struct OpenFolder {
  int fd = -1;
  std::filesystem::path path;
  bool has_unnamed = true; // its file system makes files without a name
  long longest_name = 0;   // its file system's, or 0 where it has none
  ~OpenFolder() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

// Temporaries are ".<name>.quorvel-<pid>-XXXXXX": the process id tells a later run whether the
// writer is still alive.
constexpr std::string_view kTemporaryTag = ".quorvel-";
constexpr std::size_t kRandomLength = 6;
// Leaves room for the tag, the process id and the random part within a name's 255 bytes.
constexpr std::size_t kLongestNameInTemporary = 200;
constexpr int kMostLinksFollowed = 40;
constexpr std::size_t kFilesSyncedEach = 8;
// Descriptors that unnamed temporaries leave to the rest of the process.
constexpr rlim_t kReservedDescriptors = 256;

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
  std::filesystem::path path; // for messages and the folder's path
  std::string name;           // within the folder
  std::optional<struct stat> existing;
  std::shared_ptr<OpenFolder> folder;
};

std::filesystem::path FolderOf(const std::filesystem::path& path);

// The file that will be replaced; it need not exist yet. With follow, symbolic links are followed
// to the file they name, but only links of this user: one of another user's (planted in a shared
// folder, say) could point anywhere this user may write. Without, a link at the name is itself
// replaced by the new file and nothing is followed.
Target ResolveTarget(const std::filesystem::path& named, bool follow,
                     std::map<std::filesystem::path, std::shared_ptr<OpenFolder>>* folders) {
  std::filesystem::path current = named;
  Target target;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno != ENOENT) Fail(named, std::strerror(errno));
      target.path = current;
      break;
    }
    if (!S_ISLNK(info.st_mode)) {
      if (!S_ISREG(info.st_mode))
        Fail(named, (current == named ? "it is " : Quoted(current) + " is ") + KindOf(info.st_mode) +
                        ", not a regular file");
      target.path = current;
      target.existing = info;
      break;
    }
    if (!follow) {
      target.path = current;
      break;
    }
    if (info.st_uid != ::geteuid())
      Fail(named, (current == named ? "it is " : Quoted(current) + " is ") +
                      "a symbolic link of another user, which is not written through");
    if (hops == kMostLinksFollowed) Fail(named, "too many levels of symbolic links");
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(current, error);
    if (error) Fail(named, error.message());
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  target.name = target.path.filename().string();
  if (target.name.empty() || target.name == "." || target.name == "..") Fail(named, "it names no file");
  // A batch opens each folder once: a chunk of files in one folder holds one descriptor.
  const std::filesystem::path folder = FolderOf(target.path);
  if (folders) {
    if (const auto found = folders->find(folder); found != folders->end()) {
      target.folder = found->second;
      return target;
    }
  }
  target.folder = std::make_shared<OpenFolder>();
  target.folder->path = folder;
  target.folder->fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (target.folder->fd < 0) Fail(named, std::strerror(errno));
  if (folders) folders->emplace(folder, target.folder);
  return target;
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

// Temporaries of writers that died before their rename, in the open folder; their count.
std::size_t RemoveTemporariesOfTheDead(int folder_fd) {
  const int listing = ::dup(folder_fd);
  if (listing < 0) return 0;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return 0;
  }
  ::rewinddir(dir);
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const std::size_t tag = name.rfind(kTemporaryTag);
    if (name.empty() || name[0] != '.' || tag == std::string::npos) continue;
    const std::size_t digits = tag + kTemporaryTag.size();
    const std::size_t dash = name.find('-', digits);
    if (dash == std::string::npos || name.size() - dash - 1 != kRandomLength) continue;
    if (!ProcessIsGone(std::string_view(name).substr(digits, dash - digits))) continue;
    struct stat info {};
    if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        ::unlinkat(folder_fd, name.c_str(), 0) == 0)
      ++removed;
  }
  ::closedir(dir);
  return removed;
}

std::atomic<std::size_t> abandoned_removed{0};

// Once per folder and process.
void RemoveAbandonedTemporaries(const OpenFolder& folder) {
  static std::mutex mutex;
  static std::set<std::filesystem::path> cleaned;
  {
    const std::lock_guard lock(mutex);
    if (!cleaned.insert(folder.path).second) return;
  }
  abandoned_removed += RemoveTemporariesOfTheDead(folder.fd);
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

void SyncFolder(const OpenFolder& folder) {
  ::fsync(folder.fd); // the rename reaches the disk; some file systems cannot sync a folder
}

// A seed from the kernel: std::random_device asks the processor what it can do first, which
// costs a virtual machine tens of microseconds, a good part of a one-picture run.
std::uint64_t RandomSeed() {
  std::uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) return seed;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<std::uint64_t>(now.tv_sec) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
         (static_cast<std::uint64_t>(::getpid()) << 16) ^ reinterpret_cast<std::uintptr_t>(&seed);
}

std::string TemporaryName(const std::string& target_name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{RandomSeed()};
  std::string name(1, '.');
  name.append(target_name, 0, kLongestNameInTemporary).append(kTemporaryTag);
  name.append(std::to_string(::getpid())).push_back('-');
  for (std::size_t i = 0; i < kRandomLength; ++i)
    name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// A name of its own in the folder, made there without following a link.
int MakeTemporary(const Target& target, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryName(target.name);
    const int fd =
        ::openat(target.folder->fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// 0, or the errno of the write that failed.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

// Descriptors held by the unnamed temporaries of every batch.
std::atomic<long> unnamed_held{0};

// Links an open file without a name at a name in the folder. AT_EMPTY_PATH asks for a privilege
// on kernels before 6.10; the descriptor's link in /proc does not.
int LinkUnnamed(int fd, int folder_fd, const char* name) {
  static std::atomic<bool> through_proc{false};
  if (!through_proc.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", folder_fd, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return -1;
    through_proc.store(true, std::memory_order_relaxed);
  }
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), folder_fd, name, AT_SYMLINK_FOLLOW);
}

// A file without a name in the folder, or -1 with errno; a folder whose file system makes none
// is marked so.
int OpenUnnamed(OpenFolder& folder) {
  // Its permissions are a new file's, umask and a default ACL applied as the file system does.
  const int fd = ::openat(folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) folder.has_unnamed = false;
  return fd;
}

// A new file written without a name, synced, and linked at its free name: no temporary to make,
// reopen, rename or leave behind. False where the folder's file system has no unnamed files or
// the name was taken meanwhile; the caller then writes a named temporary.
bool WriteNewUnnamed(const std::filesystem::path& named, const Target& target,
                     std::span<const std::uint8_t> bytes) {
  const int fd = OpenUnnamed(*target.folder);
  if (fd < 0) {
    if (!target.folder->has_unnamed) return false;
    Fail(named, std::strerror(errno));
  }
  int error_number = WriteAll(fd, bytes);
  if (error_number == 0 && ::fsync(fd) != 0) error_number = errno;
  if (error_number == 0 && LinkUnnamed(fd, target.folder->fd, target.name.c_str()) != 0) error_number = errno;
  ::close(fd);
  if (error_number == EEXIST) return false;
  if (error_number != 0) Fail(named, std::strerror(error_number));
  return true;
}

// An unnamed file over a name already there: it takes the old file's owner and permissions (a
// link is replaced as it is; anything else is refused), and comes to the name by a rename.
void ReplaceWithUnnamed(const WholeFileBatch::Pending& file) {
  const int folder_fd = file.folder->fd;
  struct stat info {};
  if (::fstatat(folder_fd, file.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISREG(info.st_mode)) {
      if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
        [[maybe_unused]] const int ignored = ::fchown(file.unnamed, info.st_uid, info.st_gid);
      }
      if (::fchmod(file.unnamed, info.st_mode & 07777) != 0) Fail(file.named, std::strerror(errno));
    } else if (!S_ISLNK(info.st_mode)) {
      Fail(file.named, "it is " + KindOf(info.st_mode) + ", not a regular file");
    }
  }
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = TemporaryName(file.name);
    if (LinkUnnamed(file.unnamed, folder_fd, temporary.c_str()) == 0) break;
    if (errno != EEXIST || attempt == 100) Fail(file.named, std::strerror(errno));
  }
  if (::renameat(folder_fd, temporary.c_str(), folder_fd, file.name.c_str()) != 0) {
    const int error_number = errno;
    ::unlinkat(folder_fd, temporary.c_str(), 0);
    Fail(file.named, std::strerror(error_number));
  }
}

// The temporary, written and closed; synced unless a batch syncs later.
std::string WriteTemporary(const std::filesystem::path& named, const Target& target,
                           std::span<const std::uint8_t> bytes, bool sync) {
  RemoveAbandonedTemporaries(*target.folder);
  std::string temporary;
  const int fd = MakeTemporary(target, temporary);
  if (fd < 0) Fail(named, std::strerror(errno));
  const int folder_fd = target.folder->fd;
  const auto fail = [&](int error_number) {
    ::close(fd);
    ::unlinkat(folder_fd, temporary.c_str(), 0);
    Fail(named, std::strerror(error_number));
  };
  if (const int error_number = WriteAll(fd, bytes)) fail(error_number);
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
    ::unlinkat(folder_fd, temporary.c_str(), 0);
    Fail(named, std::strerror(error_number));
  }
  return temporary;
}

} // namespace

void WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  if (open_batch && open_batch->temporaries_ == Temporaries::kUnnamed &&
      open_batch->WriteUnnamed(path, bytes))
    return;
  const Target target = ResolveTarget(path, !open_batch || open_batch->links_ == Links::kFollowOwn,
                                      open_batch ? &open_batch->folders_ : nullptr);
  if (open_batch) {
    open_batch->pending_.push_back(
        {target.folder, -1, WriteTemporary(path, target, bytes, false), target.name, target.path, path});
    return;
  }
  RemoveAbandonedTemporaries(*target.folder);
  if (!target.existing && WriteNewUnnamed(path, target, bytes)) {
    SyncFolder(*target.folder);
    return;
  }
  const std::string temporary = WriteTemporary(path, target, bytes, true);
  // Onto the name: a link put there meanwhile is replaced, not followed.
  if (::renameat(target.folder->fd, temporary.c_str(), target.folder->fd, target.name.c_str()) != 0) {
    const int error_number = errno;
    ::unlinkat(target.folder->fd, temporary.c_str(), 0);
    Fail(path, std::strerror(error_number));
  }
  SyncFolder(*target.folder);
}

std::size_t AbandonedTemporariesRemoved() {
  return abandoned_removed;
}

std::size_t RemoveAbandonedTemporaries(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw Error("cannot open the folder " + Quoted(folder) + ": " + std::strerror(errno));
  const std::size_t removed = RemoveTemporariesOfTheDead(fd);
  ::close(fd);
  return removed;
}

WholeFileBatch::WholeFileBatch(Links links, Temporaries temporaries)
    : links_(links), temporaries_(temporaries) {
  if (open_batch) throw Error("a batch of file writes is already open");
  open_batch = this;
}

WholeFileBatch::~WholeFileBatch() {
  if (open_batch == this) open_batch = nullptr;
  Drop(committed_ ? pending_.size() : 0);
}

// The temporaries from `from` on go: an unnamed file when its descriptor closes.
void WholeFileBatch::Drop(std::size_t from) {
  for (std::size_t i = from; i < pending_.size(); ++i) {
    Pending& file = pending_[i];
    if (file.unnamed >= 0) {
      ::close(file.unnamed);
      file.unnamed = -1;
      --unnamed_held;
    } else if (!file.temporary.empty()) {
      ::unlinkat(file.folder->fd, file.temporary.c_str(), 0);
      file.temporary.clear();
    }
  }
  // Those before `from` are in place; an unnamed one still open there was linked.
  for (std::size_t i = 0; i < from && i < pending_.size(); ++i)
    if (pending_[i].unnamed >= 0) {
      ::close(pending_[i].unnamed);
      pending_[i].unnamed = -1;
      --unnamed_held;
    }
}

const std::shared_ptr<OpenFolder>& WholeFileBatch::FolderFor(const std::filesystem::path& folder,
                                                             const std::filesystem::path& named) {
  if (const auto found = folders_.find(folder); found != folders_.end()) return found->second;
  auto open = std::make_shared<OpenFolder>();
  open->path = folder;
  open->fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (open->fd < 0) Fail(named, std::strerror(errno));
  open->longest_name = std::max(0L, ::fpathconf(open->fd, _PC_NAME_MAX));
  RemoveAbandonedTemporaries(*open);
  return folders_.emplace(folder, std::move(open)).first->second;
}

// False where the write takes a named temporary instead: no descriptor left to hold, or a file
// system without unnamed files.
bool WholeFileBatch::WriteUnnamed(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::path file_name;
  std::shared_ptr<OpenFolder> folder;
  if (links_ == Links::kFollowOwn) {
    // This user's links followed to their file, others' refused, as a named write does.
    Target target = ResolveTarget(path, true, &folders_);
    RemoveAbandonedTemporaries(*target.folder);
    file_name = target.name;
    folder = std::move(target.folder);
  } else {
    file_name = path.filename();
    if (file_name.empty() || file_name == "." || file_name == "..") return false; // refused as named
    folder = FolderFor(FolderOf(path), path);
  }
  if (!folder->has_unnamed) return false;
  // A name the folder cannot hold fails at its write, as a named temporary would, not at the
  // commit after later files.
  if (folder->longest_name > 0 && file_name.native().size() > static_cast<std::size_t>(folder->longest_name))
    Fail(path, std::strerror(ENAMETOOLONG));
  static const long allowance = [] {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0L;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kMostDescriptorsCounted)
      limit.rlim_cur = kMostDescriptorsCounted;
    return limit.rlim_cur > kReservedDescriptors ? static_cast<long>(limit.rlim_cur - kReservedDescriptors)
                                                 : 0L;
  }();
  if (unnamed_held.fetch_add(1) >= allowance) {
    --unnamed_held;
    return false;
  }
  const int fd = OpenUnnamed(*folder);
  if (fd < 0) {
    const int error_number = errno;
    --unnamed_held;
    if (!folder->has_unnamed || error_number == EMFILE || error_number == ENFILE) return false;
    Fail(path, std::strerror(error_number));
  }
  if (const int error_number = WriteAll(fd, bytes)) {
    ::close(fd);
    --unnamed_held;
    Fail(path, std::strerror(error_number));
  }
  pending_.push_back({folder, fd, {}, file_name.string(), {}, path});
  return true;
}

void WholeFileBatch::Seal() {
  if (open_batch == this) open_batch = nullptr;
}

// One sync per file system holds every temporary of a large batch; a few files are synced each,
// as a file system's sync also waits for whatever else is written there.
void WholeFileBatch::Sync() {
  const bool each = pending_.size() <= kFilesSyncedEach;
  std::set<dev_t> synced;
  std::set<const OpenFolder*> folders;
  for (const Pending& file : pending_) {
    int error_number = 0;
    if (each) {
      const int fd = file.unnamed >= 0 ? file.unnamed
                                       : ::openat(file.folder->fd, file.temporary.c_str(),
                                                  O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 || ::fsync(fd) != 0) error_number = errno;
      if (fd >= 0 && fd != file.unnamed) ::close(fd);
    } else {
      // A folder's files are on its file system.
      if (!folders.insert(file.folder.get()).second) continue;
      struct stat info {};
      if (::fstat(file.folder->fd, &info) != 0)
        error_number = errno;
      else if (synced.insert(info.st_dev).second && ::syncfs(file.folder->fd) != 0)
        error_number = errno;
    }
    if (error_number) Fail(file.named, std::strerror(error_number));
  }
}

void WholeFileBatch::Commit() {
  if (open_batch == this) open_batch = nullptr;
  Sync(); // on a failure the batch is not committed, and the destructor drops the temporaries
  committed_ = true;
  // A name made in a folder takes the folder's lock in the kernel, where the threads that wait
  // for it spin: the batches of several threads put their files in place one at a time.
  // The folders are synced after the lock, as a sync waits for the disk.
  static std::mutex placing;
  std::unique_lock one_at_a_time(placing);
  std::set<OpenFolder*> folders;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    Pending& file = pending_[i];
    const int folder_fd = file.folder->fd;
    try {
      if (file.unnamed >= 0) {
        if (LinkUnnamed(file.unnamed, folder_fd, file.name.c_str()) != 0) {
          if (errno != EEXIST) Fail(file.named, std::strerror(errno));
          ReplaceWithUnnamed(file);
        }
        ::close(file.unnamed);
        file.unnamed = -1;
        --unnamed_held;
      } else if (::renameat(folder_fd, file.temporary.c_str(), folder_fd, file.name.c_str()) != 0) {
        Fail(file.named, std::strerror(errno));
      }
    } catch (const Error&) {
      Drop(i);
      throw;
    }
    ++renamed_;
    folders.insert(file.folder.get());
  }
  one_at_a_time.unlock();
  for (OpenFolder* folder : folders)
    SyncFolder(*folder);
}

WrittenFolders::WrittenFolders() = default;
WrittenFolders::~WrittenFolders() = default;

void WrittenFolders::Add(const WholeFileBatch& batch) {
  for (const auto& [path, folder] : batch.folders_) {
    auto& kept = folders_[path];
    if (std::find(kept.begin(), kept.end(), folder) == kept.end()) kept.push_back(folder);
  }
}

bool WrittenFolders::Remove(const std::filesystem::path& named, std::string& why) const {
  const auto found = folders_.find(FolderOf(named));
  if (found == folders_.end()) {
    if (::unlink(named.c_str()) == 0) return true;
    why = errno == ENOENT ? WrittenFolders::kNoLongerThere : std::strerror(errno);
    return false;
  }
  why = WrittenFolders::kNoLongerThere;
  bool removed = false;
  for (const auto& folder : found->second) {
    if (::unlinkat(folder->fd, named.filename().c_str(), 0) == 0)
      removed = true;
    else if (errno != ENOENT)
      why = std::strerror(errno);
  }
  return removed;
}

} // namespace quorvel::platform
