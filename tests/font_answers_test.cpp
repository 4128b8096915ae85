// Kept fontconfig answers: read back as they were given, dropped when what they rest on changes,
// and a process that finds them starts no fontconfig.
#include "headless/font_answers.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace quorvel::platform {
namespace {

// Empties and recreates a folder named after the test. remove_all comes first because the temp
// directory can still hold an answers file from an earlier run, which would turn an expected miss
// into a hit. A second call with the same name wipes what the first caller stored, so tests use
// distinct names.
std::filesystem::path Fresh(const std::string& name) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / ("font-answers-" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Runs the complete fontconfig match against the current configuration (the nullptr argument). The
// returned pattern belongs to the caller, who must destroy it, and it can be null when nothing
// matches.
FcPattern* Match(const char* family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  // FcFontMatch expects a pattern that has been through both the configuration's substitutions and
  // the defaults, in this order; without them the match would differ from what programs get.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

TEST(FontAnswers, AKeptAnswerReadsBackForTheFaceItMakes) {
  const auto folder = Fresh("round-trip");
  // Weight 200 is bold on fontconfig's scale, while the key below says 700. The test gives both
  // itself, so the key acts as plain text and need not agree with the pattern.
  FcPattern* match = Match("Arial:weight=200");
  ASSERT_NE(match, nullptr);
  // The temporary is gone at the end of this statement, so the answer found below can only have
  // come through the file.
  FontAnswers(folder / "answers").Keep("Arial\t700\t0\t0", match);

  FontAnswers later(folder / "answers");
  // The key differs from the kept one in a single field, 400 instead of 700, and must miss.
  EXPECT_EQ(later.Find("Arial\t400\t0\t0"), nullptr);
  FcPattern* kept = later.Find("Arial\t700\t0\t0");
  ASSERT_NE(kept, nullptr);
  // The comparison is limited to properties that decide which face is opened and how it is
  // rendered. Family names and languages are left out, since a kept answer need not carry them.
  // The list is variadic and ends at the null pointer, hence the explicit cast.
  FcObjectSet* face_objects =
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_ANTIALIAS, FC_HINTING, FC_HINT_STYLE, FC_AUTOHINT, FC_EMBOLDEN,
                       FC_MATRIX, FC_RGBA, FC_LCD_FILTER, FC_VERTICAL_LAYOUT, FC_EMBEDDED_BITMAP,
                       FC_FONT_VARIATIONS, static_cast<char*>(nullptr));
  EXPECT_TRUE(FcPatternEqualSubset(kept, match, face_objects));
  FcObjectSetDestroy(face_objects);
  FcPatternDestroy(kept);
  FcPatternDestroy(match);
}

// The file and index of a kept answer are read without fontconfig only where its own parser
// would read the same; anything else is left to it.
TEST(FontAnswers, TheFaceFileIsReadAsFontconfigReadsIt) {
  struct Case {
    const char* file;
    int index;
  };
  // The paths cover a plain file, a nonzero index in a collection, characters that have a meaning
  // in fontconfig's name syntax and so come out escaped, and non-ASCII bytes with a space.
  for (const Case c : {Case{"/usr/share/fonts/truetype/a/Sans-Bold.ttf", 0}, Case{"/f/face.ttc", 3},
                       Case{"/odd/a:b=c,d\\e_f.otf", 1}, Case{"/fonts/Ünïcode name.ttf", 12}}) {
    FcPattern* pattern = FcPatternCreate();
    // Antialiasing and hint style go in as well, so that file and index have to be picked out from
    // among other properties.
    FcPatternAddBool(pattern, FC_ANTIALIAS, FcFalse);
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(c.file));
    FcPatternAddInteger(pattern, FC_INDEX, c.index);
    FcPatternAddInteger(pattern, FC_HINT_STYLE, FC_HINT_FULL);
    FcChar8* unparsed = FcNameUnparse(pattern);
    ASSERT_NE(unparsed, nullptr);
    // The text is copied because the unparsed string is freed on the next line, yet it is needed
    // for parsing, searching and failure messages.
    const std::string text = reinterpret_cast<const char*>(unparsed);
    FcStrFree(unparsed);
    FcPatternDestroy(pattern);

    // Fontconfig's own parse of the same text is the reference that FaceFileOf is measured
    // against.
    FcPattern* parsed = FcNameParse(reinterpret_cast<const FcChar8*>(text.c_str()));
    ASSERT_NE(parsed, nullptr) << text;
    FcChar8* parsed_file = nullptr;
    int parsed_index = -1;
    FcPatternGetString(parsed, FC_FILE, 0, &parsed_file);
    FcPatternGetInteger(parsed, FC_INDEX, 0, &parsed_index);
    std::string file;
    int index = -1;
    // Two outcomes pass: both values equal fontconfig's, or the text is declined and contains a
    // backslash, meaning something in it was escaped. Declining a text without escapes fails,
    // since that would needlessly give up the shortcut.
    if (FaceFileOf(text, file, index)) {
      EXPECT_EQ(file, reinterpret_cast<const char*>(parsed_file)) << text;
      EXPECT_EQ(index, parsed_index) << text;
    } else {
      EXPECT_NE(text.find('\\'), std::string::npos) << "a plain answer left to fontconfig: " << text;
    }
    // parsed_file points into this pattern, so the pattern has to live until the comparisons are
    // done.
    FcPatternDestroy(parsed);
  }
  std::string file;
  int index = 0;
  // Texts that must be declined: one that opens with a family name, one whose index is no number,
  // one that names no file, and one that stops before the file's value.
  for (const char* text : {"Arial:file=/a.ttf", ":file=/a.ttf:index=x", ":antialias=False", ":file"})
    EXPECT_FALSE(FaceFileOf(text, file, index)) << text;
}

TEST(FontAnswers, AnAnswerKeptWholeIsKeptAgainAsItsFaceAlone) {
  const auto folder = Fresh("whole");
  const auto file = folder / "answers";
  const auto read = [&file] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  FcPattern* match = Match("Arial");
  ASSERT_NE(match, nullptr);
  FontAnswers(file).Keep("A", match);
  const std::string slim = read();
  // As an earlier build kept it: the whole answer, names and languages and all.
  const std::string key = "\nanswer A\x1f";
  // The key begins with a newline, so it matches only at the start of a line. What follows the
  // \x1f separator, up to the next newline, is the stored pattern that gets swapped below.
  const std::size_t at = slim.find(key);
  ASSERT_NE(at, std::string::npos) << slim;
  const std::size_t end = slim.find('\n', at + key.size());
  FcChar8* whole = FcNameUnparse(match);
  ASSERT_NE(whole, nullptr);
  std::string old = slim;
  old.replace(at + key.size(), end - at - key.size(), reinterpret_cast<const char*>(whole));
  FcStrFree(whole);
  // Guards the setup: if the whole answer were no longer than the slim one, the rewrite checked at
  // the end would prove nothing.
  ASSERT_GT(old.size(), slim.size());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << old;

  // Find has to return the whole pattern as stored and also leave the file in its slim form. The
  // temporary is destroyed here, so the rewrite is finished before the file is read again.
  FcPattern* found = FontAnswers(file).Find("A");
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(FcPatternEqual(found, match));
  EXPECT_EQ(read(), slim);
  FcPatternDestroy(found);
  FcPatternDestroy(match);
}

TEST(FontAnswers, AnswersGoStaleWhenWhatTheyRestOnChanges) {
  const auto folder = Fresh("stale");
  const auto watched_file = folder / "fonts.conf";
  // This path does not exist when the first answer is kept. Its absence is part of what the answer
  // rests on, so its appearance must count as a change.
  const auto watched_missing = folder / "conf.d";
  FcPattern* match = Match("Arial");
  const auto keep = [&] {
    FontAnswers(folder / "answers", {watched_file, watched_missing}).Keep("A", match);
  };
  // Each call opens the file through a new object, as another process would, and frees the pattern
  // so that only hit or miss is reported.
  const auto found = [&] {
    FcPattern* kept = FontAnswers(folder / "answers", {watched_file, watched_missing}).Find("A");
    if (kept) FcPatternDestroy(kept);
    return kept != nullptr;
  };
  std::ofstream(watched_file) << "<fontconfig/>";
  keep();
  ASSERT_TRUE(found());

  // Appending one newline takes the file from 13 to 14 bytes, so its size changes as well as its
  // time.
  std::ofstream(watched_file, std::ios::app) << "\n"; // edited
  EXPECT_FALSE(found());
  // Keeping again records the edited file's state; otherwise the next miss could still be due to
  // the edit and would say nothing about the folder.
  keep();
  std::filesystem::create_directory(watched_missing); // appeared
  EXPECT_FALSE(found());
  keep();
  const char* old_lang = std::getenv("FC_LANG");
  // The value is copied before setenv can invalidate the pointer. Afterwards old_lang only tells
  // whether the variable was set, so that an unset one is removed again and not left empty.
  const std::string saved = old_lang ? old_lang : "";
  ::setenv("FC_LANG", "fr", 1); // matching weighs the language
  EXPECT_FALSE(found());
  old_lang ? ::setenv("FC_LANG", saved.c_str(), 1) : ::unsetenv("FC_LANG");
  // Nothing was kept since the language changed, so this hit shows that a mismatch leaves the
  // stored answer in place for when the old conditions return.
  EXPECT_TRUE(found());

  std::ofstream(folder / "answers", std::ios::trunc) << "quorvel-font-answers 2\n"; // torn
  EXPECT_FALSE(found());
  FcPatternDestroy(match);
}

TEST(FontAnswers, ConfigurationThatPackagesOwnIsWatchedThroughItsFolder) {
  const auto folder = Fresh("watched");
  // A file of a package every Debian system has, as the configuration's links point into one.
  const std::string packaged = "/usr/share/common-licenses/GPL-3";
  // The last two cases need this file to exist, so a system without it stops here with a clear
  // cause.
  ASSERT_TRUE(std::filesystem::exists(packaged));
  const auto own = folder / "own.conf", own_link = folder / "own-link.conf",
             packaged_link = folder / "10-a.conf";
  std::ofstream(own) << "<fontconfig/>";
  std::filesystem::create_symlink(own, own_link);
  std::filesystem::create_symlink(packaged, packaged_link);
  // Pairs of a configuration file and the place to watch for it. A packaged file gives its folder,
  // and a link is judged by its target: 10-a.conf leads to GPL-3 and so gives
  // /usr/share/common-licenses, while own-link.conf leads to an editable file and is watched as
  // itself.
  const struct {
    std::string file, watched;
  } cases[] = {
      {own.string(), own.string()}, // may be edited in place
      {own_link.string(), own_link.string()},
      {(folder / "missing.conf").string(), (folder / "missing.conf").string()},
      {"/usr/local/share/fontconfig/a.conf", "/usr/local/share/fontconfig/a.conf"}, // the admin's
      {packaged, "/usr/share/common-licenses"},
      {packaged_link.string(), "/usr/share/common-licenses"},
  };
  for (const auto& [file, watched] : cases)
    EXPECT_EQ(WatchedPlace(file), watched) << file;
}

TEST(FontAnswers, MeasuresAreKeptBesideTheAnswersAndDroppedWithThem) {
  const auto folder = Fresh("measures");
  const auto watched = folder / "fonts.conf";
  std::ofstream(watched) << "<fontconfig/>";
  // Builds a new object for each call, so every step below passes through the file and not through
  // memory.
  const auto answers = [&] { return FontAnswers(folder / "answers", {watched}); };
  answers().KeepMeasure("digits", "0x1.2p+3"); // no answers yet: nothing it rests on is known
  EXPECT_FALSE(answers().FindMeasure("digits"));

  FcPattern* match = Match("Arial");
  answers().Keep("A", match);
  FcPatternDestroy(match);
  answers().KeepMeasure("digits", "0x1.2p+3");
  // The measure comes back as the very text that was given. It is a hexadecimal float, here 1.125
  // × 8 = 9, a form that loses no bits.
  EXPECT_EQ(answers().FindMeasure("digits"), "0x1.2p+3");
  EXPECT_FALSE(answers().FindMeasure("other"));
  // Only the watched configuration changes; the measure must go with the answers although nothing
  // touched it directly.
  std::ofstream(watched, std::ios::app) << "\n";
  EXPECT_FALSE(answers().FindMeasure("digits"));
}

// What a process read from the file is written back whole when it keeps something of its own.
TEST(FontAnswers, WhatWasReadIsKeptBesideWhatIsAdded) {
  const auto folder = Fresh("read-then-kept");
  FcPattern* match = Match("Arial");
  {
    // The inner scopes end each object's life before the next one opens the file, standing in for
    // processes that run one after another.
    FontAnswers first(folder / "answers");
    first.Keep("b", match);
    first.KeepMeasure("m", "0x1p+1");
    first.KeepGlyphs({{"size 1", "2 c 0 0"}, {"size 2", "2"}});
  }
  {
    FontAnswers second(folder / "answers");
    FcPattern* kept = second.Find("b");
    ASSERT_NE(kept, nullptr);
    FcPatternDestroy(kept);
    second.Keep("a", match);
    second.KeepMeasure("m", "0x1p+2"); // replaced
    second.KeepMeasure("n", "0x1p+3");
    // Only "size 1" is given anew. "size 2" is not mentioned by this object, so finding it later
    // shows that the entries read were merged and written back.
    second.KeepGlyphs({{"size 1", "2"}});
  }
  FontAnswers third(folder / "answers");
  for (const char* name : {"a", "b"}) {
    FcPattern* kept = third.Find(name);
    EXPECT_NE(kept, nullptr) << name;
    if (kept) FcPatternDestroy(kept);
  }
  EXPECT_EQ(third.FindMeasure("m"), "0x1p+2");
  EXPECT_EQ(third.FindMeasure("n"), "0x1p+3");
  EXPECT_EQ(third.FindGlyphs("size 1"), "2");
  EXPECT_EQ(third.FindGlyphs("size 2"), "2");
  FcPatternDestroy(match);
}

TEST(FontAnswers, TheFileStaysSmallHoweverManyNamesAreAskedFor) {
  const auto folder = Fresh("bounded");
  FcPattern* match = Match("Arial");
  // Every round uses a new object, so each Keep starts from what the previous rounds left in the
  // file. The bound must hold through this repeated reading and rewriting.
  for (int i = 0; i < 200; ++i)
    FontAnswers(folder / "answers").Keep("name " + std::to_string(i), match);
  EXPECT_LT(std::filesystem::file_size(folder / "answers"), 64u * 1024);
  FontAnswers later(folder / "answers");
  // Earlier names may have been dropped to stay under the limit, so only the newest is required.
  FcPattern* last = later.Find("name 199");
  EXPECT_NE(last, nullptr) << "the answer kept last is there";
  if (last) FcPatternDestroy(last);

  // A file grown past the bound (by an older writer) is not read, and the next answer replaces it.
  std::string grown, line;
  {
    std::ifstream in(folder / "answers");
    while (std::getline(in, line)) {
      // Puts ten renamed copies before each answer line. Dropping the six letters of "answer"
      // keeps the space, so "answer name 199" yields "answer old 0 name 199" through "answer old 9
      // name 199", and the original line follows.
      if (line.rfind("answer ", 0) == 0)
        for (int copy = 0; copy < 10; ++copy)
          grown += "answer old " + std::to_string(copy) + line.substr(6) + '\n';
      grown += line + '\n';
    }
  }
  std::ofstream(folder / "answers", std::ios::trunc) << grown;
  // The line for "name 199" is still in the file, so a miss here means the oversized file was
  // refused as a whole.
  EXPECT_EQ(FontAnswers(folder / "answers").Find("name 199"), nullptr);
  FontAnswers(folder / "answers").Keep("new", match);
  EXPECT_LT(std::filesystem::file_size(folder / "answers"), 64u * 1024);
  FcPatternDestroy(match);
}

#ifdef QUORVEL_COMMAND
TEST(FontAnswers, AProcessThatFindsItsAnswersReadsNoFontconfigConfiguration) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const auto folder = Fresh("process");
  // LeakSanitizer cannot work under ptrace; a sanitized build leaves it out of the traced runs.
  const std::string run =
      "XDG_CACHE_HOME=" + folder.string() +
      " ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" strace -f -e trace=open,openat -o " +
      (folder / "trace").string() + " " + QUORVEL_COMMAND + " -s EAN_13 -d 400638133393 -o " +
      (folder / "out.png").string();
  // Looks for the configuration's name among the traced opens. strace overwrites its output file
  // on each run, so the answer concerns the latest run alone.
  const auto reads_configuration = [&] {
    std::ifstream trace(folder / "trace");
    std::string line;
    while (std::getline(trace, line))
      if (line.find("fonts.conf") != std::string::npos) return true;
    return false;
  };
  ASSERT_EQ(std::system(run.c_str()), 0);
  EXPECT_TRUE(reads_configuration()); // the first asks fontconfig and keeps its answers
  ASSERT_TRUE(std::filesystem::exists(folder / "quorvel" / "font-answers"));
  ASSERT_EQ(std::system(run.c_str()), 0);
  EXPECT_FALSE(reads_configuration());
}

// The retail digits' size found by one process is the next one's: the same picture without the
// search, and the kept size is what it draws with.
TEST(FontAnswers, TheDigitSizeFoundIsKeptForTheNextProcess) {
  const auto folder = Fresh("digit-fit");
  const auto run = [&](const std::string& picture) {
    const std::string command = "XDG_CACHE_HOME=" + folder.string() + " " + QUORVEL_COMMAND +
                                " -s EAN_13 -d 400638133393 -o " + (folder / picture).string();
    return std::system(command.c_str());
  };
  const auto read = [&](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ASSERT_EQ(run("first.png"), 0);
  const auto file = folder / "quorvel" / "font-answers";
  std::string kept = read(file);
  const std::size_t line = kept.find("\nmeasure digit-fit\t");
  ASSERT_NE(line, std::string::npos);
  ASSERT_EQ(run("second.png"), 0);
  EXPECT_EQ(read(folder / "second.png"), read(folder / "first.png"));

  // Half the size kept: the next picture's digits are drawn at that size.
  const std::size_t value = kept.find('\x1f', line) + 1, end = kept.find('\n', value);
  // strtof also reads the hexadecimal form in which the size is stored.
  const float size = std::strtof(kept.substr(value, end - value).c_str(), nullptr);
  ASSERT_GT(size, 2);
  char half[48];
  // Halving a binary float lowers just its exponent, and %a prints it exactly: 0x1.2p+3, which is
  // 9, would become 0x1.2p+2, which is 4.5.
  std::snprintf(half, sizeof half, "%a", static_cast<double>(size / 2));
  kept.replace(value, end - value, half);
  std::ofstream(file, std::ios::trunc | std::ios::binary) << kept;
  ASSERT_EQ(run("third.png"), 0);
  // A process that searched for the size again would draw the first picture once more; a different
  // one shows that the stored number was used.
  EXPECT_NE(read(folder / "third.png"), read(folder / "first.png"));
}

// Text measured and inked by an earlier process is drawn from what it kept, without the font
// file: the same pixels as a process that has nothing kept, for the kept characters in another
// order, for characters not kept yet, upright and turned.
TEST(FontAnswers, KeptGlyphsDrawWhatTheFontDraws) {
  const auto kept = Fresh("glyphs-kept");
  const auto run = [](const std::filesystem::path& cache, const std::string& arguments,
                      const std::filesystem::path& picture, const std::string& trace = {}) {
    const std::string command =
        "XDG_CACHE_HOME=" + cache.string() +
        (trace.empty() ? std::string(" ")
                       : " ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" strace -f "
                         "-e trace=open,openat -o " +
                             trace + " ") +
        QUORVEL_COMMAND + " " + arguments + " -o " + picture.string();
    return std::system(command.c_str());
  };
  const auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // These two runs only fill the cache, so they may share one picture name. They leave some digits
  // and the characters of HELLO WORLD 42.
  ASSERT_EQ(run(kept, "-s EAN_13 -d 400638133393", kept / "first.png"), 0);
  ASSERT_EQ(run(kept, "-s Code128 -d 'HELLO WORLD 42'", kept / "first.png"), 0);
  ASSERT_NE(read(kept / "quorvel" / "font-answers").find("\nglyphs "), std::string::npos);

  // The first case reorders characters already kept. The second brings in the digit 5, the third
  // lower-case letters and a comma, the fourth turns the picture, and the last justifies its text.
  const char* cases[] = {
      "-s Code128 -d 'WORLD 24 HELLO'",
      "-s EAN_13 -d 590123412345",
      "-s Code128 -d 'Hello, world' --set AutoSize=qv_OnePixel --height 22",
      "-s Code128 -d 'WORLD 24 HELLO' --set Orientation=qv_90",
      "-s Code39 -d 'LOW 42' --set TextAlignment=qv_Justify",
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i]);
    // Each case gets an empty cache of its own, so the reference picture is drawn from the font,
    // while the other cache carries over from case to case.
    const auto fresh = Fresh("glyphs-fresh-" + std::to_string(i));
    ASSERT_EQ(run(fresh, cases[i], fresh / "fresh.png"), 0);
    ASSERT_EQ(run(kept, cases[i], kept / "kept.png"), 0);
    EXPECT_EQ(read(kept / "kept.png"), read(fresh / "fresh.png"));
  }

  // The skip stands after the pixel comparisons so that those still run where strace is absent.
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const auto trace = kept / "trace";
  // This case was already drawn with the same cache in the loop, so nothing in it should need the
  // font file.
  ASSERT_EQ(run(kept, cases[0], kept / "kept.png", trace.string()), 0);
  const std::string opened = read(trace);
  EXPECT_EQ(opened.find(".ttf"), std::string::npos) << "the kept glyphs were drawn without the font file";
  EXPECT_EQ(opened.find(".otf"), std::string::npos);
}

// A kept glyph whose runs cannot be read is rendered again: the picture is the font's.
TEST(FontAnswers, UnreadableKeptGlyphsAreRenderedAgain) {
  const auto kept = Fresh("glyphs-unreadable"), fresh = Fresh("glyphs-unreadable-fresh");
  const std::string arguments = " -s EAN_13 -d 400638133393 -o ";
  const auto run = [&](const std::filesystem::path& cache, const std::string& picture) {
    const std::string command =
        "XDG_CACHE_HOME=" + cache.string() + " " + QUORVEL_COMMAND + arguments + (cache / picture).string();
    return std::system(command.c_str());
  };
  const auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ASSERT_EQ(run(kept, "first.png"), 0);
  const auto file = kept / "quorvel" / "font-answers";
  std::string text = read(file);
  // Each glyph's first run starts with a word that is no number: " g INDEX X Y COUNT Y..." .
  int spoilt = 0;
  for (std::size_t at = text.find(" g "); at != std::string::npos; at = text.find(" g ", at + 1)) {
    // Starts on the "g" itself. Five searches for a space pass g, INDEX, X, Y and COUNT, leaving
    // word on the space before the first run's first number.
    std::size_t word = at + 1;
    for (int skip = 0; skip < 5 && word != std::string::npos; ++skip)
      word = text.find(' ', word + 1);
    if (word == std::string::npos) continue;
    const std::size_t end = text.find_first_of(" \n", word + 1);
    // The letter goes at the end of that number, turning 5 into 5x. The insertion lies after at,
    // so the search for the next glyph continues correctly from at + 1.
    text.insert(end, "x");
    ++spoilt;
  }
  // Without at least one altered glyph, the equal pictures below would show nothing about
  // recovery.
  ASSERT_GT(spoilt, 0);
  std::ofstream(file, std::ios::trunc | std::ios::binary) << text;
  ASSERT_EQ(run(kept, "kept.png"), 0);
  ASSERT_EQ(run(fresh, "fresh.png"), 0);
  EXPECT_EQ(read(kept / "kept.png"), read(fresh / "fresh.png"));
}
#endif

} // namespace
} // namespace quorvel::platform
