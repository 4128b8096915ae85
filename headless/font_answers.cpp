#include "headless/font_answers.h"

#include "headless/prefault.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {

namespace {

// 2: configuration files that packages own are stamped through their folders.
constexpr const char* kHeader = "quorvel-font-answers 2";
constexpr std::size_t kMostAnswers = 32;
constexpr std::size_t kMostMeasures = 64;
// Read at every start: a few sizes of a few kilobytes each.
constexpr std::size_t kMostGlyphSizes = 8;
// Those bounds keep a file of ours far smaller; a larger one is not read.
constexpr std::uint64_t kLargestFile = std::uint64_t{4} << 20;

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
  std::string stamp;
  stamp.reserve(256);
  stamp.append("env fontconfig=").append(std::to_string(FcGetVersion()));
  for (const char* name : kEnvironment) {
    const char* value = std::getenv(name);
    stamp.append(1, ' ').append(name);
    value ? stamp.append(1, '=').append(value) : stamp.append(1, '-');
  }
  return stamp;
}

// "00" to "99", for numbers written two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i)
    pairs[2 * i] = static_cast<char>('0' + i / 10), pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  return pairs;
}();

// At least width digits, zeros before.
char* PutNumber(char* out, unsigned long long value, int width = 1) {
  char digits[24];
  char* const end = digits + sizeof digits;
  char* at = end;
  for (; value >= 100; value /= 100)
    at -= 2, std::copy_n(&kDigitPairs[2 * (value % 100)], 2, at);
  if (value >= 10)
    at -= 2, std::copy_n(&kDigitPairs[2 * value], 2, at);
  else
    *--at = static_cast<char>('0' + value);
  while (end - at < width)
    *--at = '0';
  return std::copy(at, end, out);
}

// A file's stamp before its path: "path SECONDS.NANOSECONDS:SIZE:INODE ", or "path - " for none.
// Checked at every start for every file and folder the answers rest on, so made by hand.
constexpr std::size_t kStampLength = 96;
std::string_view StampBefore(const char* path, char (&buffer)[kStampLength]) {
  struct stat info {};
  if (::stat(path, &info) != 0) return "path - ";
  char* at = std::copy_n("path ", 5, buffer);
  const auto seconds = static_cast<long long>(info.st_mtim.tv_sec);
  if (seconds < 0) *at++ = '-';
  at = PutNumber(at, seconds < 0 ? 0ull - static_cast<unsigned long long>(seconds)
                                 : static_cast<unsigned long long>(seconds));
  *at++ = '.';
  at = PutNumber(at, static_cast<unsigned long long>(info.st_mtim.tv_nsec), 9);
  *at++ = ':';
  at = PutNumber(at, static_cast<unsigned long long>(info.st_size));
  *at++ = ':';
  at = PutNumber(at, static_cast<unsigned long long>(info.st_ino));
  *at++ = ' ';
  return std::string_view(buffer, static_cast<std::size_t>(at - buffer));
}

std::string FileStamp(const std::string& path) {
  char buffer[kStampLength];
  const std::string_view before = StampBefore(path.c_str(), buffer);
  std::string stamp;
  stamp.reserve(before.size() + path.size());
  return stamp.append(before).append(path);
}

// The whole file in one read; none when it cannot be read or is far larger than a file of ours.
std::unique_ptr<char[]> ReadWhole(const std::filesystem::path& path, std::size_t& size) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return nullptr;
  std::unique_ptr<char[]> text;
  struct stat info {};
  if (::fstat(file, &info) == 0 && info.st_size > 0 &&
      static_cast<std::uint64_t>(info.st_size) <= kLargestFile) {
    const auto whole = static_cast<std::size_t>(info.st_size);
    text.reset(new char[whole]);
    PrefaultForWriting(text.get(), whole);
    size = 0;
    while (size < whole) {
      const ssize_t got = ::read(file, text.get() + size, whole - size);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      size += static_cast<std::size_t>(got);
    }
  }
  ::close(file);
  return text;
}

// Configuration files: each where its changes show, and the folder it is named in, where a link
// to it would be replaced.
void AddConfigFiles(FcStrList* list, std::set<std::string>& paths) {
  if (list == nullptr) return;
  while (FcChar8* item = FcStrListNext(list)) {
    const std::string path = reinterpret_cast<const char*>(item);
    paths.insert(WatchedPlace(path));
    paths.insert(std::filesystem::path(path).parent_path().string());
  }
  FcStrListDone(list);
}

void AddAll(FcStrList* list, std::set<std::string>& paths) {
  if (list == nullptr) return;
  while (FcChar8* item = FcStrListNext(list))
    paths.insert(reinterpret_cast<const char*>(item));
  FcStrListDone(list);
}

// What cairo makes a face from: the font file and how its glyphs are rendered. The rest of an
// answer (names, languages, the set of characters) was for matching, which is done, and would
// cost every later process its parsing.
constexpr const char* kFaceObjects[] = {
    FC_FILE,           FC_INDEX,  FC_ANTIALIAS, FC_HINTING,    FC_HINT_STYLE,      FC_AUTOHINT,
    FC_EMBOLDEN,       FC_MATRIX, FC_RGBA,      FC_LCD_FILTER, FC_VERTICAL_LAYOUT, FC_EMBEDDED_BITMAP,
    FC_FONT_VARIATIONS};

// Each "name=values" after a colon; an answer with a family in front or anything escaped is left
// to fontconfig's parser.
template <typename Visit> bool ForEachElement(std::string_view answer, Visit visit) {
  if (!answer.starts_with(':') || answer.find('\\') != std::string_view::npos) return false;
  for (std::size_t at = 1; at <= answer.size();) {
    const std::size_t end = std::min(answer.find(':', at), answer.size());
    const std::string_view element = answer.substr(at, end - at);
    const std::size_t equals = element.find('=');
    if (equals == std::string_view::npos || !visit(element.substr(0, equals), element.substr(equals + 1)))
      return false;
    at = end + 1;
  }
  return true;
}

bool NamesOnlyTheFace(std::string_view answer) {
  return ForEachElement(answer, [](std::string_view name, std::string_view) {
    return std::any_of(std::begin(kFaceObjects), std::end(kFaceObjects),
                       [name](const char* face) { return name == face; });
  });
}

bool HoldsMoreThanTheFace(const FcPattern* pattern) {
  FcPatternIter at;
  FcPatternIterStart(pattern, &at);
  for (bool valid = FcPatternIterIsValid(pattern, &at); valid; valid = FcPatternIterNext(pattern, &at)) {
    const char* object = FcPatternIterGetObject(pattern, &at);
    if (std::none_of(std::begin(kFaceObjects), std::end(kFaceObjects),
                     [object](const char* face) { return std::strcmp(face, object) == 0; }))
      return true;
  }
  return false;
}

} // namespace

bool FaceFileOf(std::string_view answer, std::string& file, int& index) {
  file.clear();
  index = 0;
  bool index_read = true;
  const bool plain = ForEachElement(answer, [&](std::string_view name, std::string_view value) {
    if (name == FC_FILE) file = value;
    if (name == FC_INDEX) {
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), index);
      index_read = error == std::errc() && end == value.data() + value.size();
    }
    return true;
  });
  return plain && index_read && !file.empty();
}

std::string WatchedPlace(const std::string& file) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(file.c_str(), nullptr), &std::free);
  if (real == nullptr) return file;
  const std::string_view resolved = real.get();
  if (!resolved.starts_with("/usr/") || resolved.starts_with("/usr/local/")) return file;
  return std::filesystem::path(resolved).parent_path().string();
}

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
  std::size_t size = 0;
  std::unique_ptr<char[]> text = ReadWhole(path_, size);
  if (!text) return;
  std::string_view rest(text.get(), size), line;
  const auto next = [&] {
    if (rest.empty()) return false;
    const std::size_t newline = rest.find('\n');
    line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    return true;
  };
  if (!next() || line != kHeader) return;
  std::vector<std::string_view> stamps;
  stamps.reserve(128);
  Records answers, measures, glyphs;
  answers.reserve(kMostAnswers), measures.reserve(kMostMeasures), glyphs.reserve(kMostGlyphSizes);
  // Only the lines are found here; a record's value is read when it is asked for.
  const auto take = [&line](Records& records, std::size_t prefix) {
    const std::size_t split = line.find('\x1f');
    if (split == std::string_view::npos) return false;
    records.push_back({line.substr(prefix, split - prefix), line.substr(split + 1), nullptr});
    return true;
  };
  bool ended = false;
  while (next()) {
    if (line == "end") {
      ended = true;
      break;
    }
    if (line.starts_with("env ") || line.starts_with("path ")) {
      stamps.push_back(line);
    } else if (line.starts_with("answer ")) {
      if (!take(answers, 7)) return;
    } else if (line.starts_with("measure ")) {
      if (!take(measures, 8)) return;
    } else if (line.starts_with("glyphs ")) {
      if (!take(glyphs, 7)) return;
    }
  }
  // A torn or foreign file, or one grown by an older writer: the next answer kept replaces it.
  if (!ended || stamps.empty() || answers.size() > kMostAnswers || measures.size() > kMostMeasures ||
      glyphs.size() > kMostGlyphSizes)
    return;
  // Every stamp must hold now, the environment first.
  if (stamps.front() != EnvironmentStamp()) return;
  std::string path;
  path.reserve(256);
  char buffer[kStampLength];
  for (std::size_t i = 1; i < stamps.size(); ++i) {
    const std::size_t space = stamps[i].find(' ', 5);
    if (space == std::string_view::npos) return;
    path.assign(stamps[i].substr(space + 1));
    if (StampBefore(path.c_str(), buffer) != stamps[i].substr(0, space + 1)) return;
  }
  text_ = std::move(text);
  stamps_ = std::move(stamps);
  answers_ = std::move(answers);
  measures_ = std::move(measures);
  glyphs_ = std::move(glyphs);
}

const FontAnswers::Record* FontAnswers::Found(const Records& records, std::string_view key) {
  // The first of a key counts, as it did when the file was written.
  for (const Record& record : records)
    if (record.key == key) return &record;
  return nullptr;
}

void FontAnswers::Put(Records& records, std::size_t most, std::string_view key, std::string_view value) {
  Record made{{}, {}, std::make_unique<char[]>(key.size() + value.size())};
  std::copy(key.begin(), key.end(), made.owned.get());
  std::copy(value.begin(), value.end(), made.owned.get() + key.size());
  made.key = std::string_view(made.owned.get(), key.size());
  made.value = std::string_view(made.owned.get() + key.size(), value.size());
  std::erase_if(records, [key](const Record& record) { return record.key == key; });
  // A host may ask for any number of names; the file stays small and quick to read at start-up.
  if (records.size() >= most) {
    const std::string_view first =
        std::min_element(records.begin(), records.end(), [](const Record& a, const Record& b) {
          return a.key < b.key;
        })->key;
    const std::string evicted(first);
    std::erase_if(records, [&evicted](const Record& record) { return record.key == evicted; });
  }
  records.push_back(std::move(made));
}

void FontAnswers::SetStamps(const std::vector<std::string>& stamps) {
  std::size_t size = 0;
  for (const std::string& stamp : stamps)
    size += stamp.size();
  own_stamps_ = std::make_unique<char[]>(size);
  stamps_.clear();
  char* at = own_stamps_.get();
  for (const std::string& stamp : stamps) {
    std::copy(stamp.begin(), stamp.end(), at);
    stamps_.emplace_back(at, stamp.size());
    at += stamp.size();
  }
}

FcPattern* FontAnswers::Find(const std::string& request, std::string* text) {
  if (!loaded_) Load();
  const Record* found = Found(answers_, request);
  if (found == nullptr) return nullptr;
  std::string value(found->value);
  FcPattern* answer = FcNameParse(reinterpret_cast<const FcChar8*>(value.c_str()));
  if (text) *text = std::move(value);
  // An answer an earlier build kept whole is kept again as its face alone, once.
  if (answer != nullptr && HoldsMoreThanTheFace(answer)) Keep(request, answer);
  return answer;
}

std::optional<std::string> FontAnswers::FindText(const std::string& request) {
  if (!loaded_) Load();
  const Record* found = Found(answers_, request);
  if (found == nullptr) return std::nullopt;
  if (NamesOnlyTheFace(found->value)) return std::string(found->value);
  std::string text;
  FcPattern* answer = Find(request, &text);
  if (answer == nullptr) return std::nullopt;
  FcPatternDestroy(answer);
  return text;
}

std::vector<std::string> FontAnswers::Stamps() const {
  std::set<std::string> paths;
  FcConfig* config = FcConfigGetCurrent();
  AddConfigFiles(FcConfigGetConfigFiles(config), paths);
  AddAll(FcConfigGetConfigDirs(config), paths);
  AddAll(FcConfigGetFontDirs(config), paths);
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
  FcObjectSet* objects = FcObjectSetCreate();
  for (const char* object : kFaceObjects)
    if (objects) FcObjectSetAdd(objects, object);
  FcPattern* kept = objects ? FcPatternFilter(answer, objects) : nullptr;
  if (objects) FcObjectSetDestroy(objects);
  if (kept == nullptr) return;
  FcChar8* name = FcNameUnparse(kept);
  FcPatternDestroy(kept);
  if (name == nullptr) return;
  const std::string text = reinterpret_cast<const char*>(name);
  FcStrFree(name);
  if (!Plain(text)) return;
  const std::vector<std::string> stamps = Stamps();
  if (!std::equal(stamps.begin(), stamps.end(), stamps_.begin(), stamps_.end())) {
    // The file's answers rest on another system.
    answers_.clear(), measures_.clear(), glyphs_.clear();
    SetStamps(stamps);
    text_.reset();
  }
  Put(answers_, kMostAnswers, request, text);
  Save();
}

std::optional<std::string> FontAnswers::FindMeasure(const std::string& request) {
  if (!loaded_) Load();
  const Record* found = Found(measures_, request);
  if (found == nullptr) return std::nullopt;
  return std::string(found->value);
}

void FontAnswers::KeepMeasure(const std::string& request, const std::string& value) {
  if (!loaded_) Load();
  if (path_.empty() || stamps_.empty() || !Plain(request) || !Plain(value) ||
      request.find('\x1f') != std::string::npos)
    return;
  Put(measures_, kMostMeasures, request, value);
  Save();
}

std::optional<std::string> FontAnswers::FindGlyphs(const std::string& request) {
  if (!loaded_) Load();
  const Record* found = Found(glyphs_, request);
  if (found == nullptr) return std::nullopt;
  return std::string(found->value);
}

void FontAnswers::KeepGlyphs(const std::vector<std::pair<std::string, std::string>>& sizes) {
  if (!loaded_) Load();
  if (path_.empty() || stamps_.empty()) return;
  bool kept = false;
  for (const auto& [request, value] : sizes) {
    if (!Plain(request) || !Plain(value) || request.find('\x1f') != std::string::npos) continue;
    Put(glyphs_, kMostGlyphSizes, request, value);
    kept = true;
  }
  if (kept) Save();
}

void FontAnswers::Save() const {
  std::error_code error;
  std::filesystem::create_directories(path_.parent_path(), error);
  if (error) return;
  std::string out = kHeader;
  out += '\n';
  for (const std::string_view stamp : stamps_)
    out.append(stamp) += '\n';
  // In the order of their keys, each key once, as readers of any version expect.
  const auto records = [&out](const Records& kept, const char* kind) {
    std::vector<const Record*> sorted;
    for (const Record& record : kept)
      sorted.push_back(&record);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Record* a, const Record* b) { return a->key < b->key; });
    for (std::size_t i = 0; i < sorted.size(); ++i)
      if (i == 0 || sorted[i]->key != sorted[i - 1]->key)
        out.append(kind).append(sorted[i]->key).append(1, '\x1f').append(sorted[i]->value) += '\n';
  };
  records(answers_, "answer ");
  records(measures_, "measure ");
  records(glyphs_, "glyphs ");
  out += "end\n";
  // A cache: a new file renamed over the old so that readers see one whole, without waiting
  // for the disk.
  const std::filesystem::path temporary = path_.string() + "." + std::to_string(::getpid()) + ".new";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out;
    if (!file.flush()) {
      std::filesystem::remove(temporary, error);
      return;
    }
  }
  std::filesystem::rename(temporary, path_, error);
  if (error) std::filesystem::remove(temporary, error);
}

} // namespace quorvel::platform
