#include "headless/json_store.h"
#include "headless/whole_file.h"
#include "platform/error.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

class Folder {
public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "quorvel-save-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }
  // Everything in the folder, temporaries included.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  fs::path path_;
};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void Write(const fs::path& path, std::string_view text) {
  platform::WriteWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// A write alone, and one in a batch that follows this user's links with each kind of temporary.
enum class Way { kAlone, kNamedInBatch, kUnnamedInBatch };
constexpr Way kWays[] = {Way::kAlone, Way::kNamedInBatch, Way::kUnnamedInBatch};

void WriteBy(Way way, const fs::path& path, std::string_view text) {
  if (way == Way::kAlone) return Write(path, text);
  platform::WholeFileBatch batch(platform::Links::kFollowOwn, way == Way::kNamedInBatch
                                                                  ? platform::Temporaries::kNamed
                                                                  : platform::Temporaries::kUnnamed);
  Write(path, text);
  batch.Commit();
}

TEST(WholeFile, WritesThroughALinkAndKeepsTheTargetsPermissions) {
  for (const Way way : kWays) {
    SCOPED_TRACE(static_cast<int>(way));
    Folder folder;
    const fs::path target = folder / "form.json";
    std::ofstream(target) << "old";
    ::chmod(target.c_str(), 0600);
    fs::create_symlink("form.json", folder / "link.json");

    WriteBy(way, folder / "link.json", "new");
    EXPECT_TRUE(fs::is_symlink(folder / "link.json"));
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"form.json", "link.json"}));

    // A link to a file not there yet makes that file, with a new file's permissions.
    fs::create_symlink("later.json", folder / "dangling.json");
    WriteBy(way, folder / "dangling.json", "made");
    EXPECT_EQ(Read(folder / "later.json"), "made");
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.json"));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(ModeOf(folder / "later.json"), 0666u & ~mask);
    EXPECT_EQ(folder.Names(),
              (std::vector<std::string>{"dangling.json", "form.json", "later.json", "link.json"}));
  }
}

// A link planted by another user, dangling or not, could name any file this user may write.
TEST(WholeFile, ALinkOfAnotherUserIsNotWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  Folder folder;
  std::ofstream(folder / "victim") << "kept";
  for (const Way way : kWays) {
    for (const char* aim : {"victim", "not-there"}) {
      SCOPED_TRACE(std::string(aim) + " " + std::to_string(static_cast<int>(way)));
      fs::remove(folder / "out.png");
      fs::create_symlink(aim, folder / "out.png");
      ASSERT_EQ(::lchown((folder / "out.png").c_str(), 65534, 65534), 0);
      try {
        WriteBy(way, folder / "out.png", "redirected");
        ADD_FAILURE() << "written through";
      } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("a symbolic link of another user"), std::string::npos)
            << e.what();
      }
      EXPECT_EQ(Read(folder / "victim"), "kept");
      EXPECT_FALSE(fs::exists(folder / "not-there"));
    }
  }
  // A batch that follows no link replaces it with the file.
  platform::WholeFileBatch batch(platform::Links::kReplace);
  Write(folder / "out.png", "picture");
  batch.Commit();
  EXPECT_FALSE(fs::is_symlink(folder / "out.png"));
  EXPECT_EQ(Read(folder / "out.png"), "picture");
  EXPECT_EQ(Read(folder / "victim"), "kept");
}

TEST(WholeFile, ABatchThatFollowsNoLinkReplacesEvenTheUsersOwn) {
  Folder folder;
  std::ofstream(folder / "elsewhere.png") << "kept";
  fs::create_symlink("elsewhere.png", folder / "1.png");
  {
    platform::WholeFileBatch batch(platform::Links::kReplace);
    Write(folder / "1.png", "new");
    batch.Commit();
  }
  EXPECT_FALSE(fs::is_symlink(folder / "1.png"));
  EXPECT_EQ(Read(folder / "1.png"), "new");
  EXPECT_EQ(Read(folder / "elsewhere.png"), "kept");
}

TEST(WholeFile, RefusesWhatIsNotARegularFileAndNamesIt) {
  Folder folder;
  fs::create_directory(folder / "folder.json");
  ::mkfifo((folder / "fifo.json").c_str(), 0644);
  fs::create_symlink("fifo.json", folder / "to-fifo.json");
  struct Row {
    std::string name;
    std::string kind;
  };
  std::vector<Row> rows = {
      {"folder.json", "a directory"}, {"fifo.json", "a FIFO"}, {"to-fifo.json", "a FIFO"}};
  if (::geteuid() == 0 && ::mknod((folder / "null.json").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    rows.push_back({"null.json", "a character device"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto before = folder.Names();
    try {
      platform::JsonPropertyStore().Save(folder / row.name);
      FAIL() << "saved";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(row.name), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(row.kind), std::string::npos) << e.what();
    }
    EXPECT_EQ(folder.Names(), before); // nothing replaced, no temporary left
  }
  EXPECT_TRUE(fs::is_fifo(folder / "fifo.json"));
  EXPECT_TRUE(fs::is_directory(folder / "folder.json"));
}

TEST(WholeFile, AWriteThatFailsLeavesTheOldFileAndNoTemporary) {
  Folder folder;
  const fs::path path = folder / "form.json";
  Write(path, "KEEP");
  // A child limited to files of 16 bytes cannot write the new one.
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      Write(path, std::string(1000, 'x'));
    } catch (const Error&) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the write did not fail with an Error";
  EXPECT_EQ(Read(path), "KEEP");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"form.json"});
}

TEST(WholeFile, TemporariesOfDeadWritersAreRemovedByTheNextWriteAndLiveOnesKept) {
  Folder folder;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = ".form.json.quorvel-" + std::to_string(child) + "-a1b2c3";
  const std::string live = ".form.json.quorvel-" + std::to_string(::getppid()) + "-d4e5f6";
  std::ofstream(folder / dead) << "half";
  std::ofstream(folder / live) << "busy";
  Write(folder / "other.png", "picture");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{live, "other.png"}));

  // Asked for, as quorvel --clean asks: a count of what went.
  std::ofstream(folder / dead) << "half";
  EXPECT_EQ(platform::RemoveAbandonedTemporaries(folder.path()), 1u);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{live, "other.png"}));
}

TEST(WholeFile, ABatchShowsItsFilesOnlyWhenItCommits) {
  Folder folder;
  Write(folder / "a.png", "old a");
  {
    platform::WholeFileBatch batch;
    Write(folder / "a.png", "new a");
    Write(folder / "b.png", "new b");
    EXPECT_EQ(Read(folder / "a.png"), "old a");
    EXPECT_FALSE(fs::exists(folder / "b.png"));
  } // dropped: a later step failed
  EXPECT_EQ(Read(folder / "a.png"), "old a");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.png"});

  platform::WholeFileBatch batch;
  Write(folder / "a.png", "new a");
  platform::JsonPropertyStore().Save(folder / "form.json");
  batch.Commit();
  EXPECT_EQ(Read(folder / "a.png"), "new a");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.png", "form.json"}));
  Write(folder / "c.png", "after"); // the batch is over: written at once
  EXPECT_EQ(Read(folder / "c.png"), "after");
}

// Workers each hold a chunk of a batch open at once: its files share their folder's descriptor.
TEST(WholeFile, ABatchHoldsOneDescriptorForItsFolder) {
  const auto open_descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  Folder folder;
  const auto before = open_descriptors();
  platform::WholeFileBatch batch(platform::Links::kReplace);
  for (int i = 0; i < 300; ++i)
    Write(folder / (std::to_string(i) + ".png"), "picture");
  EXPECT_LE(open_descriptors(), before + 1);
  batch.Commit();
  EXPECT_EQ(folder.Names().size(), 300u);
}

// Taken back where they went, though their folder was renamed since; what is gone is named so.
TEST(WholeFile, WrittenFilesAreTakenBackFromTheFolderTheyWentTo) {
  Folder folder;
  fs::create_directory(folder / "out");
  platform::WrittenFolders written;
  {
    platform::WholeFileBatch batch(platform::Links::kReplace);
    Write(folder / "out" / "1.png", "one");
    Write(folder / "out" / "2.png", "two");
    batch.Commit();
    written.Add(batch);
  }
  fs::rename(folder / "out", folder / "moved");
  fs::remove(folder / "moved" / "2.png");
  std::string why;
  EXPECT_TRUE(written.Remove(folder / "out" / "1.png", why)) << why;
  EXPECT_FALSE(written.Remove(folder / "out" / "2.png", why));
  EXPECT_EQ(why, "no longer there");
  EXPECT_TRUE(fs::is_empty(folder / "moved"));
}

// A rename that fails half way (a folder made at a target's name meanwhile): the commit says how
// far it got, so that a caller can take back the files already in place.
TEST(WholeFile, ACommitThatFailsSaysHowManyFilesAreInPlace) {
  Folder folder;
  {
    platform::WholeFileBatch batch(platform::Links::kReplace);
    Write(folder / "1.png", "one");
    Write(folder / "2.png", "two");
    Write(folder / "3.png", "three");
    fs::create_directory(folder / "2.png");
    EXPECT_THROW(batch.Commit(), Error);
    EXPECT_EQ(batch.Renamed(), 1u);
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"1.png", "2.png"})); // no temporary left
  EXPECT_EQ(Read(folder / "1.png"), "one");
}

// A batch of either kind of temporary: no name changes before the commit; then an old file keeps
// its permissions, a link is replaced and not followed, a new file takes the usual mode, and no
// temporary is left. A batch dropped changes nothing.
TEST(WholeFile, BothKindsOfTemporaryAppearOnlyWhenTheBatchCommits) {
  using platform::Temporaries;
  for (const Temporaries kind : {Temporaries::kNamed, Temporaries::kUnnamed}) {
    SCOPED_TRACE(kind == Temporaries::kNamed ? "named" : "unnamed");
    Folder folder;
    std::ofstream(folder / "old.png") << "old";
    ::chmod((folder / "old.png").c_str(), 0604);
    std::ofstream(folder / "elsewhere") << "kept";
    fs::create_symlink("elsewhere", folder / "link.png");
    const auto before = folder.Names();
    const auto write_all = [&] {
      for (const char* name : {"old.png", "link.png", "new.png"})
        Write(folder / name, std::string("new ") + name);
    };
    {
      platform::WholeFileBatch dropped(platform::Links::kReplace, kind);
      write_all();
    }
    EXPECT_EQ(folder.Names(), before);
    EXPECT_EQ(Read(folder / "old.png"), "old");

    platform::WholeFileBatch batch(platform::Links::kReplace, kind);
    write_all();
    if (kind == Temporaries::kUnnamed) {
      EXPECT_EQ(folder.Names(), before); // not even a temporary
    }
    EXPECT_EQ(Read(folder / "old.png"), "old");
    batch.Commit();
    EXPECT_EQ(batch.Renamed(), 3u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"elsewhere", "link.png", "new.png", "old.png"}));
    EXPECT_EQ(Read(folder / "old.png"), "new old.png");
    EXPECT_EQ(ModeOf(folder / "old.png"), 0604u);
    EXPECT_FALSE(fs::is_symlink(folder / "link.png"));
    EXPECT_EQ(Read(folder / "link.png"), "new link.png");
    EXPECT_EQ(Read(folder / "elsewhere"), "kept");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(ModeOf(folder / "new.png"), 0666u & ~mask);
  }
}

// An unnamed file meets a directory made at its name after the write: the commit stops there as
// a named one does, naming what is in the way, with no temporary left.
TEST(WholeFile, AnUnnamedFileRefusesADirectoryAtItsNameAtTheCommit) {
  Folder folder;
  {
    platform::WholeFileBatch batch(platform::Links::kReplace, platform::Temporaries::kUnnamed);
    Write(folder / "1.png", "one");
    Write(folder / "2.png", "two");
    Write(folder / "3.png", "three");
    fs::create_directory(folder / "2.png");
    try {
      batch.Commit();
      ADD_FAILURE() << "committed";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("2.png\": it is a directory"), std::string::npos) << e.what();
    }
    EXPECT_EQ(batch.Renamed(), 1u);
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"1.png", "2.png"}));
  EXPECT_TRUE(fs::is_directory(folder / "2.png"));
  EXPECT_EQ(Read(folder / "1.png"), "one");
}

// Unnamed temporaries hold a descriptor each until the commit: past what the process's limit
// leaves them, a batch takes named ones, and every file still comes whole.
TEST(WholeFile, UnnamedTemporariesGiveWayToNamedOnesWhenDescriptorsRunShort) {
  Folder folder;
  const pid_t child = ::fork();
  if (child == 0) {
    const auto open_descriptors = [] {
      return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    // Room for 10 unnamed temporaries beyond the 256 left to the rest of the process.
    const rlimit limit{266, 266};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(4);
    const auto before = open_descriptors();
    try {
      platform::WholeFileBatch batch(platform::Links::kReplace, platform::Temporaries::kUnnamed);
      for (int i = 0; i < 50; ++i)
        Write(folder / (std::to_string(i) + ".png"), "picture " + std::to_string(i));
      if (open_descriptors() > before + 11) ::_exit(5); // the folder's and 10 files'
      batch.Commit();
    } catch (const Error&) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: an Error; 4: no limit set; 5: a descriptor for every file";
  ASSERT_EQ(folder.Names().size(), 50u); // no temporary left
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(Read(folder / (std::to_string(i) + ".png")), "picture " + std::to_string(i));
}

} // namespace
} // namespace quorvel
