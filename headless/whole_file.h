// Files written whole: the target is either its old self or the whole new file, never a part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quorvel::platform {

// Writes a temporary file beside the target, syncs it and renames it over the target, both
// relative to the open folder and without following a link at either name. A symbolic link of
// this user is written through to the file it names; one of another user is refused (planted in a
// shared folder, it could name any file this user may write). An existing target keeps its
// permissions; a target that exists but is not a regular file (a directory, a FIFO, a device) is
// refused. Errors name the file.
//
// A temporary left behind by a process that died before its rename is removed by the next write
// into the same folder.
//
// While a WholeFileBatch is open on this thread, the write is part of it instead: the file
// becomes visible only when the batch commits.
void WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A set of whole-file writes that appear together: each write leaves its temporary, Commit
// syncs them (a few each, more by one sync of their file system) and then renames each over its
// target, and a batch destroyed before Commit (an error in a later step) removes them, so no
// target of the batch changes. Batches do not nest; one at a time per thread.
//
//   WholeFileBatch batch;
//   WritePng(picture, "a.png");   // and any other WriteWholeFile caller
//   store.Save("form.json");
//   batch.Commit();
// The temporaries of writers that died before their rename, removed from the folder; their count.
// A folder that cannot be opened is an Error.
std::size_t RemoveAbandonedTemporaries(const std::filesystem::path& folder);
// How many such temporaries this process's writes have removed so far.
std::size_t AbandonedTemporariesRemoved();

struct OpenFolder;

// How a batch treats a symbolic link at a target's name.
enum class Links {
  kFollowOwn, // as WriteWholeFile: this user's links written through, others' refused
  kReplace,   // nothing followed: the new file replaces the link itself
};

// Where a batch holds a file until it commits.
enum class Temporaries {
  kNamed, // a hidden file beside the target, one descriptor for the folder
  // A file without a name (O_TMPFILE), held open until the commit links it at its name: no name
  // made and dropped, no stat of the target, nothing left behind by a killed run. Each holds a
  // descriptor; past the process's allowance (its limit less a reserve) and where the folder's
  // file system has no such files, a write takes a named one.
  kUnnamed,
};

// The most descriptors the unnamed files of a process count on, whatever its limit.
constexpr std::size_t kMostDescriptorsCounted = std::size_t{1} << 20;

class WholeFileBatch {
public:
  explicit WholeFileBatch(Links links = Links::kFollowOwn, Temporaries temporaries = Temporaries::kNamed);
  ~WholeFileBatch();
  WholeFileBatch(const WholeFileBatch&) = delete;
  WholeFileBatch& operator=(const WholeFileBatch&) = delete;

  // No further writes of this thread join the batch; it may then be committed on another thread.
  void Seal();

  // The renames happen in the order of the writes; a failed rename is an Error, and the files
  // renamed before it stay renamed.
  void Commit();
  // How many of the writes, in their order, are in place: all after a Commit that returned, the
  // ones before the failing rename after one that threw.
  std::size_t Renamed() const { return renamed_; }

  struct Pending {
    std::shared_ptr<OpenFolder> folder;
    int unnamed = -1;      // the open file without a name, or -1 for a named temporary
    std::string temporary; // names within the folder
    std::string name;
    std::filesystem::path target; // symbolic links already followed
    std::filesystem::path named;  // as the caller named it, for messages
  };

private:
  friend void WriteWholeFile(const std::filesystem::path&, std::span<const std::uint8_t>);
  friend class WrittenFolders;
  bool WriteUnnamed(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
  const std::shared_ptr<OpenFolder>& FolderFor(const std::filesystem::path& folder,
                                               const std::filesystem::path& named);
  void Sync();
  void Drop(std::size_t from);
  Links links_;
  Temporaries temporaries_;
  std::vector<Pending> pending_;
  std::map<std::filesystem::path, std::shared_ptr<OpenFolder>> folders_;
  std::size_t renamed_ = 0;
  bool committed_ = false;
};

// The folders that batches wrote into, kept open, so that what they wrote is taken back there
// even from a folder renamed meanwhile (by name, it would be looked for where it no longer is).
class WrittenFolders {
public:
  static constexpr const char* kNoLongerThere = "no longer there";
  WrittenFolders();
  ~WrittenFolders();
  // The batch's folders, once it is committed or has failed to be.
  void Add(const WholeFileBatch& batch);
  // Removes a file as it was named when written; false, with the reason, when it cannot.
  bool Remove(const std::filesystem::path& named, std::string& why) const;

private:
  // Each folder that went by a name, a folder removed and made again among them.
  std::map<std::filesystem::path, std::vector<std::shared_ptr<OpenFolder>>> folders_;
};

} // namespace quorvel::platform
