#include "headless/font_answers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {

namespace {

constexpr const char* kHeader = "quorvel-font-answers 1";
constexpr std::size_t kMostAnswers = 32;
constexpr std::size_t kMostMeasures = 64;
// Read at every start: a few sizes of a few kilobytes each.
constexpr std::size_t kMostGlyphSizes = 8;

// What fontconfig reads from the environment: where its configuration is, and the language that
// weighs in matching.
constexpr const char* kEnvironment[] = {"FONTCONFIG_FILE",
                                        "FONTCONFIG_PATH",
                                        "FONTCONFIG_SYSROOT",
                                        "HOME",
                                        "XDG_CONFIG_HOME",
                                        "XDG_DATA_HOME",
                                        "XDG_DATA_DIRS",
                                        "FC_LANG",
                                        "LC_ALL",
                                        "LC_CTYPE",
                                        "LANG"};

bool Plain(const std::string& text) {
  return text.find_first_of("\n\r") == std::string::npos;
}

std::string EnvironmentStamp() {
  std::string stamp = "env fontconfig=" + std::to_string(FcGetVersion());
  for (const char* name : kEnvironment) {
    const char* value = std::getenv(name);
    stamp += std::string(" ") + name + (value ? std::string("=").append(value) : std::string("-"));
  }
  return stamp;
}

void AppendNumber(std::string& out, unsigned long long value, int width = 0) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, width - (end - digits))), '0');
  out.append(digits, end);
}

// "path SECONDS.NANOSECONDS:SIZE:INODE PATH", or "path - PATH" for none; checked at every start for
// every file and folder the answers rest on, so made without a format string.
std::string FileStamp(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "path - " + path;
  std::string stamp = "path ";
  stamp.reserve(64 + path.size());
  const auto seconds = static_cast<long long>(info.st_mtim.tv_sec);
  if (seconds < 0) stamp += '-';
  AppendNumber(stamp, seconds < 0 ? 0ull - static_cast<unsigned long long>(seconds)
                                  : static_cast<unsigned long long>(seconds));
  stamp += '.';
  AppendNumber(stamp, static_cast<unsigned long long>(info.st_mtim.tv_nsec), 9);
  stamp += ':';
  AppendNumber(stamp, static_cast<unsigned long long>(info.st_size));
  stamp += ':';
  AppendNumber(stamp, static_cast<unsigned long long>(info.st_ino));
  stamp += ' ';
  return stamp + path;
}

void AddAll(FcStrList* list, std::set<std::string>& paths, bool with_parents) {
  if (list == nullptr) return;
  while (FcChar8* item = FcStrListNext(list)) {
    const std::string path = reinterpret_cast<const char*>(item);
    paths.insert(path);
    if (with_parents) paths.insert(std::filesystem::path(path).parent_path().string());
  }
  FcStrListDone(list);
}

} // namespace

std::filesystem::path FontAnswers::DefaultPath() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
    return std::filesystem::path(cache) / "quorvel" / "font-answers";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".cache" / "quorvel" / "font-answers";
  return {};
}

FontAnswers::FontAnswers(std::filesystem::path path, std::vector<std::filesystem::path> watched)
    : path_(std::move(path)), watched_(std::move(watched)) {}

void FontAnswers::Load() {
  loaded_ = true;
  if (path_.empty()) return;
  std::ifstream in(path_);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return;
  std::vector<std::string> stamps;
  std::map<std::string, std::string> answers, measures, glyphs;
  bool ended = false;
  while (std::getline(in, line)) {
    if (line == "end") {
      ended = true;
      break;
    }
    if (line.rfind("env ", 0) == 0 || line.rfind("path ", 0) == 0) {
      stamps.push_back(line);
    } else if (line.rfind("answer ", 0) == 0) {
      const std::size_t split = line.find('\x1f');
      if (split == std::string::npos) return;
      answers.emplace(line.substr(7, split - 7), line.substr(split + 1));
    } else if (line.rfind("measure ", 0) == 0) {
      const std::size_t split = line.find('\x1f');
      if (split == std::string::npos) return;
      measures.emplace(line.substr(8, split - 8), line.substr(split + 1));
    } else if (line.rfind("glyphs ", 0) == 0) {
      const std::size_t split = line.find('\x1f');
      if (split == std::string::npos) return;
      glyphs.emplace(line.substr(7, split - 7), line.substr(split + 1));
    }
  }
  // A torn or foreign file, or one grown by an older writer: the next answer kept replaces it.
  if (!ended || stamps.empty() || answers.size() > kMostAnswers || measures.size() > kMostMeasures ||
      glyphs.size() > kMostGlyphSizes)
    return;
  // Every stamp must hold now, the environment first.
  if (stamps.front() != EnvironmentStamp()) return;
  for (std::size_t i = 1; i < stamps.size(); ++i) {
    const std::size_t space = stamps[i].find(' ', 5);
    if (space == std::string::npos || FileStamp(stamps[i].substr(space + 1)) != stamps[i]) return;
  }
  stamps_ = std::move(stamps);
  answers_ = std::move(answers);
  measures_ = std::move(measures);
  glyphs_ = std::move(glyphs);
}

FcPattern* FontAnswers::Find(const std::string& request) {
  if (!loaded_) Load();
  const auto found = answers_.find(request);
  if (found == answers_.end()) return nullptr;
  return FcNameParse(reinterpret_cast<const FcChar8*>(found->second.c_str()));
}

std::vector<std::string> FontAnswers::Stamps() const {
  std::set<std::string> paths;
  FcConfig* config = FcConfigGetCurrent();
  AddAll(FcConfigGetConfigFiles(config), paths, true);
  AddAll(FcConfigGetConfigDirs(config), paths, false);
  AddAll(FcConfigGetFontDirs(config), paths, false);
  for (const std::filesystem::path& path : watched_)
    paths.insert(path.string());
  std::vector<std::string> stamps{EnvironmentStamp()};
  for (const std::string& path : paths)
    if (!path.empty() && Plain(path)) stamps.push_back(FileStamp(path));
  return stamps;
}

void FontAnswers::Keep(const std::string& request, FcPattern* answer) {
  if (!loaded_) Load();
  if (path_.empty() || !Plain(request) || request.find('\x1f') != std::string::npos) return;
  // The bulky sets of characters and languages are for matching, which is done; the face is
  // made from the rest.
  FcPattern* kept = FcPatternDuplicate(answer);
  FcPatternDel(kept, FC_CHARSET);
  FcPatternDel(kept, FC_LANG);
  FcChar8* name = FcNameUnparse(kept);
  FcPatternDestroy(kept);
  if (name == nullptr) return;
  const std::string text = reinterpret_cast<const char*>(name);
  FcStrFree(name);
  if (!Plain(text)) return;
  std::vector<std::string> stamps = Stamps();
  if (stamps != stamps_) // the file's answers rest on another system
    answers_.clear(), measures_.clear(), glyphs_.clear();
  stamps_ = std::move(stamps);
  // A host may ask for any number of names; the file stays small and quick to read at start-up.
  if (answers_.size() >= kMostAnswers && !answers_.contains(request)) answers_.erase(answers_.begin());
  answers_[request] = text;
  Save();
}

std::optional<std::string> FontAnswers::FindMeasure(const std::string& request) {
  if (!loaded_) Load();
  const auto found = measures_.find(request);
  if (found == measures_.end()) return std::nullopt;
  return found->second;
}

void FontAnswers::KeepMeasure(const std::string& request, const std::string& value) {
  if (!loaded_) Load();
  if (path_.empty() || stamps_.empty() || !Plain(request) || !Plain(value) ||
      request.find('\x1f') != std::string::npos)
    return;
  if (measures_.size() >= kMostMeasures && !measures_.contains(request)) measures_.erase(measures_.begin());
  measures_[request] = value;
  Save();
}

std::optional<std::string> FontAnswers::FindGlyphs(const std::string& request) {
  if (!loaded_) Load();
  const auto found = glyphs_.find(request);
  if (found == glyphs_.end()) return std::nullopt;
  return found->second;
}

void FontAnswers::KeepGlyphs(const std::vector<std::pair<std::string, std::string>>& sizes) {
  if (!loaded_) Load();
  if (path_.empty() || stamps_.empty()) return;
  bool kept = false;
  for (const auto& [request, value] : sizes) {
    if (!Plain(request) || !Plain(value) || request.find('\x1f') != std::string::npos) continue;
    if (glyphs_.size() >= kMostGlyphSizes && !glyphs_.contains(request)) glyphs_.erase(glyphs_.begin());
    glyphs_[request] = value;
    kept = true;
  }
  if (kept) Save();
}

void FontAnswers::Save() const {
  std::error_code error;
  std::filesystem::create_directories(path_.parent_path(), error);
  if (error) return;
  std::ostringstream out;
  out << kHeader << '\n';
  for (const std::string& stamp : stamps_)
    out << stamp << '\n';
  for (const auto& [request, answer] : answers_)
    out << "answer " << request << '\x1f' << answer << '\n';
  for (const auto& [request, value] : measures_)
    out << "measure " << request << '\x1f' << value << '\n';
  for (const auto& [request, value] : glyphs_)
    out << "glyphs " << request << '\x1f' << value << '\n';
  out << "end\n";
  // A cache: a new file renamed over the old so that readers see one whole, without waiting
  // for the disk.
  const std::filesystem::path temporary = path_.string() + "." + std::to_string(::getpid()) + ".new";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) {
      std::filesystem::remove(temporary, error);
      return;
    }
  }
  std::filesystem::rename(temporary, path_, error);
  if (error) std::filesystem::remove(temporary, error);
}

} // namespace quorvel::platform
