/*
 * Turns font requests into cairo faces, keeps font answers and text measures for later processes,
 * and holds small helpers for colours, turns, document dates and cairo output. A request goes
 * through FindFace to LoadFace, which uses a kept answer if there is one and otherwise asks
 * fontconfig and keeps the result. CairoFace makes the cairo face of a kept answer on first
 * demand. The face table, the stamps and the kept answers are shared by the whole process; the
 * public functions take one mutex around them, and the internal helpers rely on it being held.
 */
#include "headless/cairo_support.h"

#include "core/text.h"
#include "headless/font_answers.h"
#include "platform/colour.h"
#include "platform/error.h"
#include "platform/font.h"

#include <algorithm>
#include <array>
#include <cairo-ft.h>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <freetype/ftmodapi.h>
#include <freetype/ftsystem.h>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvel::platform {

namespace {

// The defaulted comparison orders keys for the map in FindFace, so a new field that affects the
// face becomes part of its identity by being declared here. It must also go into the request text
// in LoadFace.
struct FaceKey {
  std::string family;
  int weight;
  bool italic;
  GlyphRendering rendering;
  auto operator<=>(const FaceKey&) const = default;
};

void ReplaceBool(FcPattern* pattern, const char* key, bool value) {
  // Adding to a pattern appends to the values already there, and readers take the first, so the
  // old value has to go before the new one counts.
  FcPatternDel(pattern, key);
  FcPatternAddBool(pattern, key, value ? FcTrue : FcFalse);
}

// The user's own configuration and font places, which fontconfig reads when they exist.
std::vector<std::filesystem::path> UserFontPlaces() {
  std::vector<std::filesystem::path> places;
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::filesystem::path home_path = home && *home ? home : "";
  // A variable set to the empty string is treated like an unset one and falls back to the place
  // under the home directory.
  const std::filesystem::path config_home = config && *config ? config : home_path / ".config";
  const std::filesystem::path data_home = data && *data ? data : home_path / ".local" / "share";
  for (const auto& place : {config_home / "fontconfig", config_home / "fontconfig" / "fonts.conf",
                            config_home / "fontconfig" / "conf.d", data_home / "fonts"})
    places.push_back(place);
  if (!home_path.empty())
    for (const char* name : {".fonts", ".fonts.conf", ".fonts.conf.d"})
      places.push_back(home_path / name);
  return places;
}

FontAnswers& KeptAnswers() {
  // Built on first use, with the user's font places as they stand in the environment at that
  // moment.
  static FontAnswers answers(FontAnswers::DefaultPath(), UserFontPlaces());
  return answers;
}

// What a face's measures rest on besides its name: its font file as it is now and the versions of
// the libraries that rasterise it.
std::string FaceStampOf(const char* file, int index) {
  struct stat info {};
  // An empty stamp means unknown, here because the file cannot be examined.
  if (::stat(file, &info) != 0) return {};
  // The running library's version, from a library without its font drivers: starting those is
  // most of what FreeType's own start costs.
  static const std::optional<std::array<FT_Int, 3>> version = []() -> std::optional<std::array<FT_Int, 3>> {
    // Static because FreeType keeps the pointer to this allocator for as long as the library
    // object lives.
    static FT_MemoryRec_ memory{
        nullptr, [](FT_Memory, long size) { return std::malloc(static_cast<std::size_t>(size)); },
        [](FT_Memory, void* block) { std::free(block); },
        [](FT_Memory, long, long size, void* block) {
          return std::realloc(block, static_cast<std::size_t>(size));
        }};
    FT_Library library = nullptr;
    if (FT_New_Library(&memory, &library) != 0) return std::nullopt;
    std::array<FT_Int, 3> numbers{};
    FT_Library_Version(library, &numbers[0], &numbers[1], &numbers[2]);
    FT_Done_Library(library);
    return numbers;
  }();
  if (!version) return {};
  const auto [major, minor, patch] = *version;
  char stamp[160];
  // Replacing or editing the font file changes its time, size or inode, and a library upgrade
  // changes a version; either gives a different stamp. The path is added outside the buffer, so
  // its length is not limited by it.
  std::snprintf(stamp, sizeof stamp, "freetype %d.%d.%d cairo %d file %lld.%09ld:%lld:%llu %d ", major, minor,
                patch, cairo_version(), static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec,
                static_cast<long long>(info.st_size), static_cast<unsigned long long>(info.st_ino), index);
  return stamp + std::string(file);
}

std::string FaceStampOf(FcPattern* answer) {
  FcChar8* file = nullptr;
  int index = 0;
  // The file name belongs to the pattern and is valid only while that lives. The index picks a
  // face within a collection file and stays 0 if the pattern names none.
  if (FcPatternGetString(answer, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return {};
  FcPatternGetInteger(answer, FC_INDEX, 0, &index);
  return FaceStampOf(reinterpret_cast<const char*>(file), index);
}

std::string FaceStampOf(const std::string& answer) {
  std::string file;
  int index = 0;
  // If the file and index can be had from the answer's text, no fontconfig pattern is needed;
  // parsing it is the fallback.
  if (FaceFileOf(answer, file, index)) return FaceStampOf(file.c_str(), index);
  FcPattern* parsed = FcNameParse(reinterpret_cast<const FcChar8*>(answer.c_str()));
  if (parsed == nullptr) return {};
  std::string stamp = FaceStampOf(parsed);
  FcPatternDestroy(parsed);
  return stamp;
}

// Guards the face table, face_stamps, the late-made cairo faces and the kept answers. It is not
// recursive, so code that runs under it must not call the public functions that lock it.
std::mutex faces_mutex;
// Never destroyed, as the faces.
auto& face_stamps = *new std::map<cairo_font_face_t*, std::string>;

} // namespace

// A face from a kept answer is made by cairo when first asked for: making it starts FreeType with
// all its font drivers, which a picture whose text was all kept by an earlier process never needs.
// The answer waits as its text: fontconfig's patterns hold their parts by offsets, which a leak
// checker cannot follow.
struct FoundFace {
  std::string family;
  // Filled for a face from a kept answer, and empty for one made at once by Matched. So either
  // this text or the cairo face is there to draw from.
  std::string answer;
  // Set when the face is loaded and not changed afterwards, which lets FaceStamp read it without
  // the lock.
  std::string stamp;
  // Null until CairoFace makes it. It is then owned here for the life of the process, and callers
  // only borrow it.
  cairo_font_face_t* cairo = nullptr;
};

namespace {

cairo_font_face_t* MakeCairoFace(FcPattern* answer, const std::string& family) {
  cairo_font_face_t* made = cairo_ft_font_face_create_for_pattern(answer);
  // Cairo reports failure through the status of the returned object rather than by a null pointer.
  // The pattern stays the caller's to destroy on both ways out.
  if (cairo_font_face_status(made) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(made);
    throw Error("cannot load the font \"" + family + "\"");
  }
  return made;
}

// A face from fontconfig's own answer, which is running by then, is made at once.
FoundFace* Matched(FcPattern* match, const FaceKey& key) {
  // The match belongs to this function, which destroys it on success and on failure alike; callers
  // must not touch it afterwards.
  auto* face = new FoundFace{key.family, {}, FaceStampOf(match), nullptr};
  try {
    face->cairo = MakeCairoFace(match, key.family);
  } catch (...) {
    FcPatternDestroy(match);
    delete face;
    throw;
  }
  FcPatternDestroy(match);
  face_stamps[face->cairo] = face->stamp;
  return face;
}

FoundFace* LoadFace(const FaceKey& key) {
  // Family, weight, slant and rendering, parted by tabs. The rendering goes in as its enum number,
  // so reordering GlyphRendering would hand answers kept for one rendering to another.
  const std::string request = key.family + '\t' + std::to_string(key.weight) + '\t' +
                              (key.italic ? "1" : "0") + '\t' +
                              std::to_string(static_cast<int>(key.rendering));
  if (std::optional<std::string> kept = KeptAnswers().FindText(request)) {
    // Taken before the answer's text is moved into the face.
    std::string stamp = FaceStampOf(*kept);
    return new FoundFace{key.family, std::move(*kept), std::move(stamp), nullptr};
  }

  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(key.family.c_str()));
  // OpenType weights run from 1 to 1000 and fontconfig has its own scale, on which 400 becomes 80,
  // its regular weight.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(key.weight, 1, 1000)));
  FcPatternAddInteger(pattern, FC_SLANT, key.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Both substitutions have to come before the match: they apply the configuration's rules and
  // fill in the defaults that FcFontMatch relies on.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) throw Error("no font matches \"" + key.family + "\"");
  // Set on the match rather than on the request, so that the rendering asked for overrides what
  // the configuration or the font brought along.
  if (key.rendering == GlyphRendering::kScreen) {
    ReplaceBool(match, FC_ANTIALIAS, false);
    ReplaceBool(match, FC_HINTING, true);
    ReplaceBool(match, FC_AUTOHINT, true);
    FcPatternDel(match, FC_HINT_STYLE);
    FcPatternAddInteger(match, FC_HINT_STYLE, FC_HINT_FULL);
  } else {
    ReplaceBool(match, FC_HINTING, false);
    ReplaceBool(match, FC_ANTIALIAS, key.rendering == GlyphRendering::kPaper);
  }
  // Kept after the rendering changes, so that the stored answer includes them, and before Matched,
  // which destroys the match.
  KeptAnswers().Keep(request, match);
  return Matched(match, key);
}

} // namespace

const FoundFace* FindFace(const std::u16string& family, std::int32_t weight, bool italic,
                          GlyphRendering rendering) {
  // Never destroyed: surfaces may still draw while the process exits, and a face the map no
  // longer points to would read as leaked.
  static auto& faces = *new std::map<FaceKey, FoundFace*>;
  // A weight of zero or below means the normal weight, and both spellings share one face.
  FaceKey key{ToUtf8(family), weight <= 0 ? Font::kNormalWeight : weight, italic, rendering};
  const std::lock_guard lock(faces_mutex);
  auto found = faces.find(key);
  // LoadFace runs before anything is inserted, so a failed load leaves no entry and the next
  // request tries again. The lock is held throughout, so two threads cannot load the same face
  // twice.
  if (found == faces.end()) found = faces.emplace(key, LoadFace(key)).first;
  return found->second;
}

cairo_font_face_t* CairoFace(const FoundFace* found) {
  const std::lock_guard lock(faces_mutex);
  // The faces are created as non-const objects, so the cast is valid; making the cairo face late
  // is the one change after loading. If it fails, the pointer stays null and a later call tries
  // again.
  auto& face = const_cast<FoundFace&>(*found);
  if (face.cairo != nullptr) return face.cairo;
  FcPattern* answer = FcNameParse(reinterpret_cast<const FcChar8*>(face.answer.c_str()));
  if (answer == nullptr) throw Error("cannot load the font \"" + face.family + "\"");
  cairo_font_face_t* made = nullptr;
  try {
    made = MakeCairoFace(answer, face.family);
  } catch (...) {
    FcPatternDestroy(answer);
    throw;
  }
  FcPatternDestroy(answer);
  // Registered under the stamp taken when the answer was loaded, so both FaceStamp functions agree
  // about this face.
  face_stamps[made] = face.stamp;
  face.cairo = made;
  return made;
}

cairo_font_face_t* FontFace(const std::u16string& family, std::int32_t weight, bool italic,
                            GlyphRendering rendering) {
  // FindFace has released the mutex by the time CairoFace takes it.
  return CairoFace(FindFace(family, weight, italic, rendering));
}

const std::string& FaceStamp(const FoundFace* face) {
  return face->stamp;
}

std::string FaceStamp(cairo_font_face_t* face) {
  const std::lock_guard lock(faces_mutex);
  const auto found = face_stamps.find(face);
  // Returned by value because the lock ends with the call. A face that was not made here has no
  // entry and gives the empty, unknown stamp.
  return found == face_stamps.end() ? std::string() : found->second;
}

std::optional<float> FindKeptMeasure(const std::string& key) {
  const std::lock_guard lock(faces_mutex);
  const std::optional<std::string> text = KeptAnswers().FindMeasure(key);
  if (!text) return std::nullopt;
  char* end = nullptr;
  const float value = std::strtof(text->c_str(), &end);
  // The whole text must be one number; empty text or trailing characters count as no measure at
  // all.
  if (end == text->c_str() || *end != '\0') return std::nullopt;
  return value;
}

void KeepMeasure(const std::string& key, float value) {
  char text[48];
  // Hexadecimal notation gives back exactly the same float: 0.1f is written as 0x1.99999ap-4, with
  // no decimal rounding.
  std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
  const std::lock_guard lock(faces_mutex);
  KeptAnswers().KeepMeasure(key, text);
}

std::optional<std::string> FindKeptGlyphs(const std::string& key) {
  const std::lock_guard lock(faces_mutex);
  return KeptAnswers().FindGlyphs(key);
}

void KeepGlyphs(const std::vector<std::pair<std::string, std::string>>& sizes) {
  const std::lock_guard lock(faces_mutex);
  // The whole batch is handed over under a single lock.
  KeptAnswers().KeepGlyphs(sizes);
}

void SetSourceColour(cairo_t* cr, Colour colour) {
  const std::uint32_t rgb = HostColourToRgb(colour);
  // Red is in the upper byte, and 0 to 255 maps to cairo's 0 to 1: 0xFF8000 gives 1, about 0.502
  // and 0.
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void TurnVector(std::int32_t escapement, double& cos_a, double& sin_a) {
  // The remainder of a negative number is negative in C++, so a full turn is added before the
  // second remainder: -900 becomes 2700 and 4500 becomes 900.
  const std::int32_t tenths = ((escapement % 3600) + 3600) % 3600;
  switch (tenths) {
  case 0:
    cos_a = 1, sin_a = 0;
    return;
  case 900:
    cos_a = 0, sin_a = 1;
    return;
  case 1800:
    cos_a = -1, sin_a = 0;
    return;
  case 2700:
    cos_a = 0, sin_a = -1;
    return;
  default: {
    // Quarter turns are answered above because the cosine of a rounded right angle comes out near
    // 6e-17 instead of 0, which would tilt straight text slightly.
    const double radians = tenths / 10.0 * std::numbers::pi / 180.0;
    cos_a = std::cos(radians);
    sin_a = std::sin(radians);
  }
  }
}

namespace {

// SOURCE_DATE_EPOCH as a time: whole seconds since 1970, nothing else.
std::optional<std::time_t> SourceDateEpoch() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (!text || !*text) return std::nullopt;
  long long seconds = 0;
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), seconds);
  // Refuses overflow, negative numbers and trailing characters, so "12a" counts as unset;
  // from_chars itself accepts neither leading blanks nor a plus sign.
  if (error != std::errc() || *end != '\0' || seconds < 0) return std::nullopt;
  return static_cast<std::time_t>(seconds);
}

std::string UtcDate(std::time_t when, const char* format) {
  std::tm parts{};
  ::gmtime_r(&when, &parts);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, format, &parts);
  // strftime returns 0 if the result does not fit, which makes an empty string.
  return std::string(text, length);
}

} // namespace

void FixDocumentDate(std::vector<std::uint8_t>& bytes, DocumentKind kind) {
  const std::optional<std::time_t> epoch = SourceDateEpoch();
  // A view into the vector, not a copy. The PDF branch overwrites in place and keeps it valid; the
  // PostScript branch must not read it once it has erased or inserted bytes.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (kind == DocumentKind::kPdf) {
    // In the document's information dictionary, near its end; the entry becomes white space of
    // its own length, or the fixed date padded with it, so the cross-reference table holds.
    for (const std::string_view key : {"/CreationDate (", "/ModDate ("}) {
      const std::size_t start = text.rfind(key);
      const std::size_t close = start == std::string_view::npos ? start : text.find(')', start);
      // A missing entry is passed over, and the other key still gets its turn.
      if (close == std::string_view::npos) continue;
      std::string entry = epoch ? std::string(key) + UtcDate(*epoch, "D:%Y%m%d%H%M%SZ") + ")" : std::string();
      const std::size_t length = close + 1 - start;
      // A creation date entry takes 15 + 17 + 1 = 33 bytes, so an original of 38 gets five spaces
      // after it. A date that would not fit is dropped and the entry blanked, since a longer one
      // would move all that follows.
      if (entry.size() > length) entry.clear();
      entry.resize(length, ' ');
      std::copy(entry.begin(), entry.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
    }
    return;
  }
  // A header comment of its own line, near the start.
  constexpr std::string_view kKey = "\n%%CreationDate: ";
  // Limited to the first 4096 bytes, so the same words further down in the document are left
  // alone.
  const std::size_t start = text.substr(0, std::min<std::size_t>(text.size(), 4096)).find(kKey);
  if (start == std::string_view::npos) return;
  // The key itself begins with a line break, so the search for the end of the line starts one byte
  // later.
  const std::size_t end = text.find('\n', start + 1);
  if (end == std::string_view::npos) return;
  const std::string line =
      epoch ? std::string(kKey) + UtcDate(*epoch, "%a %b %e %H:%M:%S %Y") : std::string();
  // The range runs from the line break before the comment up to, but not including, the one after
  // it. Without a fixed date the whole line disappears and its neighbours stay on separate lines;
  // this branch may change the document's length.
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(start),
              bytes.begin() + static_cast<std::ptrdiff_t>(end));
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(start), line.begin(), line.end());
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  // The closure must point to a std::vector<std::uint8_t>, since the cast cannot check it, and
  // that vector has to outlive the cairo surface's last write.
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

} // namespace quorvel::platform
