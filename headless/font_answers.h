// fontconfig's answers for the control's fonts, kept between processes in a small per-user file
// with what they rest on: the environment fontconfig reads, its configuration files and its font
// directories. A process that finds its answers there, with none of that changed, never starts
// fontconfig (whose start-up parses its whole configuration).
#pragma once

#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::platform {

// Where a configuration file's changes are watched from: a file that the system's packages own
// (under /usr, outside /usr/local) is replaced whole when its package changes, never edited in
// place, so the stamp of its folder changes with it and stands for it; any other file is watched
// itself. Links are followed to the file.
std::string WatchedPlace(const std::string& file);

// The font file and face index an answer's text names, read without fontconfig for the text
// this build keeps (no family in front, nothing escaped); false when it cannot be read so.
bool FaceFileOf(std::string_view answer, std::string& file, int& index);

class FontAnswers {
public:
  // $XDG_CACHE_HOME/quorvel/font-answers, else ~/.cache/quorvel/font-answers; empty without either.
  static std::filesystem::path DefaultPath();

  // watched: paths whose change, appearance or removal also makes the kept answers stale (the
  // user's own configuration and font places, which may not exist yet).
  explicit FontAnswers(std::filesystem::path path, std::vector<std::filesystem::path> watched = {});

  // The kept answer to a request, for the caller to destroy; null when there is none or what it
  // rests on has changed. Never starts fontconfig.
  // text, when given, receives the answer as it was kept, which FcNameParse reads back to it.
  FcPattern* Find(const std::string& request, std::string* text = nullptr);
  // The kept answer's text alone, read without fontconfig's parser when it names only what a
  // face is made from (as every answer kept by this build does).
  std::optional<std::string> FindText(const std::string& request);
  // Keeps fontconfig's answer to a request; fontconfig is running by then. Failing to write the
  // file only costs the next process the time.
  void Keep(const std::string& request, FcPattern* answer);
  // A measure made with the answered fonts, kept beside them and dropped with them. Keeping one
  // needs the answers' stamps taken already (this process read them or asked fontconfig).
  std::optional<std::string> FindMeasure(const std::string& request);
  void KeepMeasure(const std::string& request, const std::string& value);
  // What a font at one size was found to measure and ink, kept and dropped as the measures are;
  // a few sizes at most, written in one go.
  std::optional<std::string> FindGlyphs(const std::string& request);
  void KeepGlyphs(const std::vector<std::pair<std::string, std::string>>& sizes);

private:
  // A kept record: views into the file as read, or into memory of its own when made here.
  struct Record {
    std::string_view key, value;
    std::unique_ptr<char[]> owned;
  };
  using Records = std::vector<Record>;

  void Load();
  std::vector<std::string> Stamps() const;
  void SetStamps(const std::vector<std::string>& stamps);
  static const Record* Found(const Records& records, std::string_view key);
  static void Put(Records& records, std::size_t most, std::string_view key, std::string_view value);
  void Save() const;

  std::filesystem::path path_;
  std::vector<std::filesystem::path> watched_;
  bool loaded_ = false;
  // The file as read, which the records and stamps taken from it point into.
  std::unique_ptr<char[]> text_;
  // What the kept answers rest on, as read from the file or taken when fontconfig ran.
  std::vector<std::string_view> stamps_;
  std::unique_ptr<char[]> own_stamps_;
  Records answers_, measures_, glyphs_;
};

} // namespace quorvel::platform
