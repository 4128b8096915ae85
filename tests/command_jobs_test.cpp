// The command for everyday jobs: reasons for rejected input, printed numbers with their check
// digit, lengths with units, vector pictures, batches, and runs that fail leaving nothing behind.
#include "headless/png.h"
#include "support/command_runner.h"
#include "support/reader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quorvel {
namespace {

using Outcome = testing::CommandRun;
using Json = nlohmann::json;

// Gives the tests a scratch folder of their own and small helpers for looking at what the command
// printed and wrote. The folder name carries the process id, so test processes running side by
// side do not share files; within one process TearDown empties the place before the next test uses
// the same name.
class CommandJobs : public ::testing::Test {
protected:
  // The skip returns before folder_ is set. Tests of this fixture are then not run, but TearDown
  // still is.
  void SetUp() override {
    if (!testing::kHaveCommand) GTEST_SKIP() << "the quorvel command is not built";
    folder_ = std::filesystem::temp_directory_path() / ("quorvel-jobs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // An empty path means SetUp skipped and there is nothing to remove.
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  // An empty name gives the folder itself with a trailing separator, which the tests of --clean
  // rely on.
  std::string File(const std::string& name) const { return (folder_ / name).string(); }
  // Reads in binary so that pictures compare byte for byte. A path that cannot be opened gives an
  // empty string, so two missing files would compare equal; a caller has to know that at least one
  // of them exists.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  // The search goes on one character after the last hit, so overlapping hits count as well: "aa"
  // is found twice in "aaa".
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }

  std::filesystem::path folder_;
};

// The reason has to reach the user twice, in the message on standard error and as RejectReason in
// the dump on standard output. The dump is therefore expected to be complete JSON even though the
// run ends with status 1.
TEST_F(CommandJobs, RejectedInputSaysWhyInMessageAndDump) {
  struct Row {
    // The style must stay at index 1 and the input at index 3, since the trace line picks them
    // from there.
    std::vector<std::string> args;
    // A part of the message, not the whole of it. Positions in it count from 1: the "x" of
    // "40063813339x" is at position 12.
    std::string reason;
  };
  const Row rows[] = {
      {{"-s", "EAN13", "-d", "4006381333931"},
       "takes 12 digits, or 14 or 17 with a 2- or 5-digit add-on; the check "
       "digit is computed; 13 given"},
      {{"-s", "EAN-8", "-d", "12345"}, "takes 7 digits, or 9 or 12"},
      {{"-s", "EAN13", "-d", "40063813339x"}, "no character 'x' (at position 12); it takes digits only"},
      {{"-s", "Code 39", "-d", "ab"}, "no character 'a' (at position 1); it takes"},
      {{"-s", "UPC-E", "-d", "2234567"}, "number system 0 or 1"},
      {{"-s", "ISBN", "-d", "12345"}, "takes 9 digits"},
      {{"-s", "Code128C", "-d", "123"}, "even number of digits; 3 given"},
      {{"-s", "Codabar", "-d", std::string(41, '1')}, "1 to 40 characters; 41 given"},
      {{"-s", "PZN", "-d", "1234567"}, "takes 6 digits"},
      {{"-s", "DUN-14", "-d", "123"}, "takes 13 digits"},
      {{"-s", "Interleaved25", "-d", "123", "--set", "UseCheckCode=false", "--set", "Add0ToInt25=false"},
       "even number of digits; 3 given"},
      {{"-s", "OPC", "-d", "12"}, "takes 9 digits"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[1] + " " + row.args[3]);
    std::vector<std::string> args = row.args;
    args.push_back("--dump");
    const Outcome r = testing::RunQuorvel(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, row.reason)) << r.err;
    // Exactly one message: the reason must not be reported a second time by a later stage of the
    // run.
    EXPECT_EQ(Count(r.err, "quorvel:"), 1) << r.err;
    EXPECT_TRUE(Has(Json::parse(r.out)["RejectReason"].get<std::string>(), row.reason)) << r.out;
  }
  // A number written with its check digit is pointed to --number; one whose digit is wrong is not.
  EXPECT_TRUE(Has(testing::RunQuorvel({"-s", "EAN13", "-d", "4006381333931"}).err,
                  "13 given - is the last digit its check digit? use --number 4006381333931"));
  // The digits 400638133393 weigh 20 + 3 * 23 = 89, so their check digit is 1. Ending in 1 the
  // thirteen digits look like a printed number and earn the hint; ending in 2 they do not.
  EXPECT_FALSE(Has(testing::RunQuorvel({"-s", "EAN13", "-d", "4006381333932"}).err, "--number"));
  // An accepted input clears the reason.
  const Outcome good = testing::RunQuorvel({"-s", "EAN13", "-d", "400638133393", "--dump"});
  EXPECT_EQ(Json::parse(good.out)["RejectReason"], "");
  // A long input is quoted shortened.
  const Outcome long_input = testing::RunQuorvel({"-s", "EAN13", "-d", std::string(100000, '7')});
  EXPECT_EQ(long_input.status, 1);
  // The bound holds however long the input is. The failure text is cut as well, so a broken limit
  // does not flood the log with 100,000 digits.
  EXPECT_LT(long_input.err.size(), 400u) << long_input.err.substr(0, 400);
}

// --number takes the digits as they stand on a package, proves the check digit and gives the
// encoder the rest, which computes the digit again. The printed number must therefore come back
// unchanged in BarCodeOutput. An ISBN-10 is the exception: 0-306-40615-2 loses its own check
// character, gains 978 in front and gets the new check digit 7.
TEST_F(CommandJobs, NumbersAsPrintedAreCheckedAndHandedOverWithoutTheirCheckDigit) {
  struct Row {
    std::vector<std::string> args;
    // 1 stands for a number that was refused, 2 for a call that cannot be carried out, such as a
    // style that takes no printed number or a length that tells no style.
    int status;
    std::string output; // BarCodeOutput, or a part of the message
  };
  const Row rows[] = {
      {{"--number", "036000291452", "-s", "UPC_A"}, 0, "036000291452"},
      {{"--number", "036000291452"}, 0, "036000291452"}, // twelve digits: UPC-A
      {{"--number", "036000291453"}, 1, "check digit should be 2"},
      {{"--number", "4006381333931"}, 0, "4006381333931"},
      {{"--number", "4006381333931+12"}, 0, "4006381333931 12"},
      {{"--number", "96385074"}, 0, "96385074"},
      {{"--number", "9780306406157", "-s", "ISBN"}, 0, "9780306406157"},
      {{"--number", "0-306-40615-2"}, 0, "9780306406157"}, // ISBN-10 with its check character
      {{"--number", "0-306-40615-3"}, 1, "check digit should be 2"},
      {{"--number", "4912345678904", "-s", "JAN13"}, 0, "4912345678904"},
      {{"--number", "4006381333932", "-s", "EAN13"}, 1, "check digit should be 1"},
      {{"--number", "0360002914520", "-s", "UPC_A"}, 1, "is it a number of this style?"},
      {{"--number", "12345", "-s", "CODE39"}, 2, "give the input with -d"},
      {{"--number", "123"}, 2, "give --style"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[1]);
    std::vector<std::string> args = row.args;
    args.push_back("--dump");
    const Outcome r = testing::RunQuorvel(args);
    EXPECT_EQ(r.status, row.status) << r.err;
    // An accepted number is compared in full, a message only in part, because the same field
    // serves both.
    if (row.status == 0) {
      EXPECT_EQ(Json::parse(r.out)["BarCodeOutput"], row.output) << r.out;
    } else {
      EXPECT_TRUE(Has(r.err, row.output)) << r.err;
    }
  }
}

// Follows the twelve digits 036000291452 through UPC-A. Given with -d they split as 7 + 5, a UPC-E
// number and a five-digit add-on, which is hardly what the package says, so the run stops and
// names the two options that settle the meaning.
TEST_F(CommandJobs, NotesSayHowAnInputWasReadUnlessQuiet) {
  // Twelve digits under UPC-A are another number to the control: refused, with both ways out.
  const Outcome upc = testing::RunQuorvel({"-s", "UPC_A", "-d", "036000291452", "-o", File("upc.png")});
  EXPECT_EQ(upc.status, 1);
  EXPECT_TRUE(Has(upc.err, "as the UPC-E number 0360002 with the add-on 91452")) << upc.err;
  EXPECT_TRUE(Has(upc.err, "use --number 036000291452, or --as-control-input")) << upc.err;
  // The refusal must come before the output is opened, or an empty or wrong picture would stay
  // behind.
  EXPECT_FALSE(std::filesystem::exists(File("upc.png")));
  // Asked for, the control's reading is made, with the note.
  const Outcome asked = testing::RunQuorvel({"-s", "UPC_A", "-d", "036000291452", "--as-control-input"});
  EXPECT_EQ(asked.status, 0);
  EXPECT_TRUE(Has(asked.err, "note: UPC-A read \"036000291452\" as the UPC-E number 0360002")) << asked.err;
  // Quiet removes the note but not the reading: the option still decides how the digits are taken.
  EXPECT_EQ(testing::RunQuorvel({"-s", "UPC_A", "-d", "036000291452", "--as-control-input", "-q"}).err, "");
  EXPECT_EQ(testing::RunQuorvel({"-s", "UPC_A", "-d", "03600029145"}).err, "");
  // -d alone makes the control's default style, and says so.
  EXPECT_TRUE(Has(testing::RunQuorvel({"-d", "ABC"}).err, "note: no -s given: made Code 39")) << "";
  // A style set as a property counts as a style given, so no note about the default is due.
  EXPECT_EQ(testing::RunQuorvel({"-d", "ABC", "--set", "BarCodeStyle=qv_Code93"}).err, "");
}

// Takes element strings in their bracketed form from the command line to a decoded picture. The
// brackets belong to the readable text only; the symbol carries the bare identifiers and data.
TEST_F(CommandJobs, GS1ElementStringsAreCheckedAndEncodedAsGs1) {
  const Outcome label = testing::RunQuorvel(
      {"--gs1", "(01)09501101530003(17)140704(10)AB-123(21)XYZ", "-o", File("gs1.png"), "--dump"});
  ASSERT_EQ(label.status, 0) << label.err;
  EXPECT_EQ(Json::parse(label.out)["BarCodeOutput"], "(01)09501101530003(17)140704(10)AB-123(21)XYZ");
  const testing::Reading reading =
      testing::Read(platform::ReadPng(File("gs1.png")), testing::Symbology::Code128);
  ASSERT_TRUE(reading.found);
  // "]C1" is what a reader reports for Code 128 with FNC1 in first place, the mark of GS1-128;
  // plain Code 128 would give "]C0".
  EXPECT_EQ(reading.symbology_identifier, "]C1");
  // Identifiers 01 and 17 have fixed lengths and need no separator, while the batch after 10
  // varies and is closed by the character 0x1D. The literal is split after it because a
  // hexadecimal escape would otherwise take the digits 21 in as well.
  EXPECT_EQ(reading.text, "01095011015300031714070410AB-123\x1d"
                          "21XYZ");
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // Data that breaks a rule ends in status 1, a contradiction between options in status 2. For the
  // first row the thirteen digits before the check weigh 3 * 11 + 14 = 47, which makes the check
  // digit 3.
  const Row rows[] = {
      {{"--gs1", "(01)09501101530004(10)A"}, 1, "(01) 09501101530004: check digit should be 3, not 4"},
      {{"--gs1", "(01)09501101530003(17)141304"}, 1, "(17) 141304: no date: month 13 is not 01 to 12"},
      {{"--gs1", "(01)09501101530003", "-s", "EAN13"}, 2, "--gs1: is for GS1-128 (UCC/EAN-128), not EAN-13"},
      {{"--gs1", "(10)A", "-d", "A"}, 2, "both give the input"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[1]);
    const Outcome r = testing::RunQuorvel(row.args);
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_TRUE(Has(r.err, row.message)) << r.err;
  }
}

// The four lines are a good EAN-13, a good UPC-A, an EAN-13 with a wrong check digit and one too
// short to tell its style. The first two are made and the others rejected, so the run ends with
// status 1 after having gone through the whole file.
TEST_F(CommandJobs, BatchLinesAsNumbersAsPrinted) {
  {
    std::ofstream lines(File("numbers.txt"));
    lines << "4006381333931\n036000291452\n4006381333932\n123\n";
  }
  // With a batch, --number stands without a value and says how the lines are to be read; a value
  // beside it is refused further down with status 2.
  const Outcome r = testing::RunQuorvel({"--batch", File("numbers.txt"), "--number", "--dump"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "line 3: EAN-13 refuses --number 4006381333932: check digit should be 1, not 2"))
      << r.err;
  EXPECT_TRUE(Has(r.err, "line 4: --number: cannot tell the style")) << r.err;
  EXPECT_TRUE(Has(r.err, "2 of 4 barcodes made, 2 rejected")) << r.err;
  // Each line its own style by its length.
  EXPECT_TRUE(Has(r.out, "\"BarCodeOutput\":\"036000291452\"")) << r.out;
  // Without --number the twelve digits are refused line by line, as in a single run.
  const Outcome plain = testing::RunQuorvel({"--batch", File("numbers.txt"), "-s", "UPC-A"});
  EXPECT_TRUE(Has(plain.err, "line 2: UPC-A reads the 12 digits")) << plain.err;
  EXPECT_TRUE(Has(plain.err, "use --number with the batch, or --as-control-input")) << plain.err;
  EXPECT_EQ(testing::RunQuorvel({"--batch", File("numbers.txt"), "--number", "4006381333931"}).status, 2);
  // A line that reads as a number as printed is pointed to the batch's --number.
  const Outcome ean = testing::RunQuorvel({"--batch", File("numbers.txt"), "-s", "EAN13"});
  EXPECT_TRUE(Has(ean.err, "line 1: EAN-13 rejects \"4006381333931\"")) << ean.err;
  EXPECT_TRUE(Has(ean.err, "13 given - is the last digit its check digit? use --number with the batch\n"))
      << ean.err;
  EXPECT_FALSE(Has(ean.err,
                   "line 3: EAN-13 rejects \"4006381333932\": it takes 12 digits, or 14 or 17 with a "
                   "2- or 5-digit add-on; the check digit is computed; 13 given -"))
      << ean.err;
}

// Prints 24 numbers, cuts the page image into labels and reads each cut by itself, so a barcode in
// the wrong place or in the wrong order fails as surely as one that cannot be read.
TEST_F(CommandJobs, ASheetOfNumbersAsPrintedDecodesToThem) {
  std::vector<std::string> numbers; // check digits worked out here: weights 1 and 3 from the left
  {
    // The block closes the stream, which writes out the buffered lines before the command opens
    // the file.
    std::ofstream lines(File("printed.txt"));
    for (int i = 0; i < 24; ++i) {
      // The last addend runs from 100 to 100 + 13 * 23 = 399, so it keeps three digits and the
      // number twelve.
      std::string digits = "590123412" + std::to_string(100 + 13 * i);
      int sum = 0;
      for (std::size_t d = 0; d < digits.size(); ++d)
        sum += (digits[d] - '0') * (d % 2 == 0 ? 1 : 3);
      // The outer remainder turns 10 into 0 when the sum is a multiple of ten. For the first
      // number, 590123412100, the sum is 13 + 3 * 15 = 58 and the digit 2.
      numbers.push_back(digits + static_cast<char>('0' + (10 - sum % 10) % 10));
      lines << numbers.back() << '\n';
    }
  }
  constexpr int kDpi = 200;
  const Outcome r =
      testing::RunQuorvel({"--batch", File("printed.txt"), "--number", "--print", File("sheet.png"),
                           "--printer-dpi", std::to_string(kDpi), "--sheet", "A4-3x8"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "24 of 24 labels printed on 1 page")) << r.err;
  const platform::Image sheet = platform::ReadPng(File("sheet.png"));
  // 200 dots per inch are about 7.87 dots per millimetre, so the second column starts at dot 551
  // and the second row at dot 295.
  const double dots_per_mm = kDpi / 25.4;
  for (std::size_t label = 0; label < numbers.size(); ++label) {
    SCOPED_TRACE(numbers[label]);
    // A4-3x8: labels of 70 x 37 mm from 0.5 mm down the page.
    const int left = static_cast<int>(static_cast<double>(label % 3) * 70 * dots_per_mm);
    const int top = static_cast<int>((0.5 + static_cast<double>(label / 3) * 37) * dots_per_mm);
    // One dot less than the label in both directions, so that rounding does not bring in a strip
    // of the neighbour or run past the edge of the page.
    platform::Image cell{static_cast<int>(70 * dots_per_mm) - 1, static_cast<int>(37 * dots_per_mm) - 1, {}};
    for (int y = 0; y < cell.height; ++y)
      for (int x = 0; x < cell.width; ++x)
        cell.pixels.push_back(sheet.At(left + x, top + y));
    EXPECT_EQ(testing::Read(cell, testing::Symbology::Ean13).text, numbers[label]);
  }
}

// The name "-" sends the picture to standard output, where no file extension tells the format and
// nothing else may be written. The rows below hold the calls that break one of these two
// conditions, along with misspelt names that should bring a suggestion.
TEST_F(CommandJobs, PictureToStandardOutputAndTyposWithSuggestions) {
  const Outcome png =
      testing::RunQuorvel({"-s", "EAN13", "-d", "400638133393", "-o", "-", "--format", "png"});
  ASSERT_EQ(png.status, 0) << png.err;
  // The captured output is text only by type; its bytes are the PNG file and must arrive without
  // any translation or extra message.
  const platform::Image picture =
      platform::DecodePng(std::vector<std::uint8_t>(png.out.begin(), png.out.end()));
  EXPECT_EQ(testing::Read(picture, testing::Symbology::Ean13).text, "4006381333931");
  // The dash must not be taken for a file name in the working folder.
  EXPECT_FALSE(std::filesystem::exists("-"));
  const Outcome svg = testing::RunQuorvel({"-d", "A", "-q", "-o", "-", "--format", "svg"});
  EXPECT_TRUE(Has(svg.out, "<svg")) << svg.err;
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  const Row rows[] = {
      {{"-d", "A", "-o", "-"}, "- (standard output) needs --format"},
      {{"-d", "A", "-o", "-", "--format", "png", "--dump"}, "would mix"},
      {{"-d", "A", "--outptu", "x.png"}, "unknown option --outptu; did you mean --output?"},
      {{"-d", "A", "--set", "BarsColour=#000000"}, "unknown property \"BarsColour\"; did you mean BarsColor"},
      {{"-d", "A", "stray"}, "unexpected argument \"stray\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    const Outcome r = testing::RunQuorvel(row.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, row.message)) << r.err;
  }
}

// A call that makes no sense must fail with status 2 and one message naming the option, before
// anything is printed or drawn. The numeric rows stand at the edges: not a number, infinity, zero,
// negative, overflowing, and lengths that turn into no pixel at all or too many, such as 300
// inches at 96 pixels each, 28,800 against a limit of 20,000.
TEST_F(CommandJobs, UsageErrorsNameTheOptionAndWhatWasWrong) {
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  const Row rows[] = {
      {{}, "usage: quorvel"},
      {{"--dpi", "nan", "-d", "A"}, "--dpi"},
      {{"--dpi", "0", "-d", "A"}, "from 1 to 14400"},
      {{"--width", "inf", "-d", "A"}, "finite"},
      {{"--width", "0", "-d", "A"}, "above zero"},
      {{"--width", "-5mm", "-d", "A"}, "above zero"},
      {{"--width", "20001", "-d", "A"}, "whole pixels"},
      {{"--height", "1e300mm", "-d", "A"}, "whole pixels from 1 to 20000"},
      {{"--height", "1e308", "-d", "A"}, "whole pixels from 1 to 20000"},
      {{"--width", "300in", "-d", "A"}, "whole pixels from 1 to 20000"},
      {{"--width", "0.001mm", "-d", "A"}, "whole pixels from 1 to 20000"},
      {{"--width", "12furlongs", "-d", "A"}, "3mm"},
      {{"-d", "A", "--print", "p.pdf", "--printer-dpi", "nan"}, "--printer-dpi"},
      {{"-d", "A", "--print", "p.pdf", "--page", "1e-300x1e300"}, "--page"},
      {{"-d", "A", "--print", "p.pdf", "--page", "0x10"}, "above zero"},
      {{"-d", "A", "--print", "p.pdf", "--at", "1e38,0"}, "--at"},
      {{"-d", "A", "--print", "p.pdf", "--print-module", "nan"}, "--print-module"},
      {{"-d", "A", "--at", "1,1"}, "needs --print"},
      {{"--set", "Orientation=7", "-d", "A"}, "qv_0 (1), qv_90 (2), qv_180 (3), qv_270 (4)"},
      {{"--set", "AutoSize=9", "-d", "A"}, "qv_NoAutoSize"},
      {{"-s", "EAN14"}, "did you mean EAN-13"},
      {{"-s", "CODE39", "-d", "A", "-o", "x.gif"}, "--format"},
      {{"--batch", "-", "-d", "A"}, "leave out -d"},
      {{"--jobs", "2", "-d", "A"}, "is for --batch"},
      {{"-s", "EAN13", "--number"}, "wants the number as printed"},
      {{"--number", "4006381333931", "--as-control-input"}, "is for -d and the lines of a batch"},
      {{"--batch", "-", "--number", "--gs1"}, "both say what the lines are"},
      {{"--batch", "-", "-o", "-", "--format", "png"}, "takes one picture, not a batch's"},
  };
  for (const Row& row : rows) {
    // A row with arguments needs at least two of them, because the trace shows the second; only
    // the empty row is handled apart.
    SCOPED_TRACE(row.args.empty() ? "(none)" : row.args.front() + " " + row.args[1]);
    const Outcome r = testing::RunQuorvel(row.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, row.message)) << r.err;
    EXPECT_EQ(r.out, "");
    if (!row.args.empty()) {
      // Searching backwards from position 0 can only match there, so this asks whether the message
      // starts with the name of the command. The bare call is left out because it answers with the
      // usage text instead.
      EXPECT_EQ(r.err.rfind("quorvel: ", 0), 0u) << r.err;
    }
    EXPECT_LE(Count(r.err, "quorvel: "), 1) << r.err;
  }
}

// Covers the way from a length as typed to pixels on the screen side and to centimetres on the
// printer side, and then a placement that does not fit its page.
TEST_F(CommandJobs, LengthsWithUnitsAndSymbolsOffThePage) {
  // 20 mm at 96 pixels per inch are 76 pixels; a bare number stays pixels.
  const Outcome sized = testing::RunQuorvel({"-s", "CODE39", "-d", "A", "--set", "AutoSize=qv_NoAutoSize",
                                             "--width", "20mm", "--height", "100", "-o", File("w.png")});
  ASSERT_EQ(sized.status, 0) << sized.err;
  const platform::Image image = platform::ReadPng(File("w.png"));
  // 20 / 25.4 * 96 = 75.6, which rounds to 76. AutoSize is off in this call so that the width
  // asked for is the width drawn.
  EXPECT_EQ(image.width, 76);
  EXPECT_EQ(image.height, 100);
  // Pixels that do not come back whole through millimetres are still the pixels asked for.
  const Outcome wide = testing::RunQuorvel({"-s", "CODE39", "-d", "A", "--set", "AutoSize=qv_NoAutoSize",
                                            "--width", "16000", "--height", "3", "-o", File("wide.png")});
  ASSERT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(platform::ReadPng(File("wide.png")).width, 16000);

  // Millimetres and inches meet at the same place as the default centimetres.
  const auto printed = [&](const std::vector<std::string>& extra) {
    // Runs the same print with the extra options and returns the properties from its dump. After a
    // failure it returns a null value instead of trying to parse output that may not be there.
    std::vector<std::string> args = {"-s", "CODE39", "-d", "AB", "--print", File("p.pdf"), "--dump"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome r = testing::RunQuorvel(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? Json::parse(r.out)["Properties"] : Json();
  };
  // 0.33 mm and 0.033 cm reach the property by different arithmetic, so they are compared within
  // the last places of a float and not for identity.
  EXPECT_FLOAT_EQ(printed({"--print-module", "0.33mm"})["PrinterLineWidth"].get<double>(),
                  printed({"--print-module", "0.033"})["PrinterLineWidth"].get<double>());
  // One inch is 2.54 cm, the unit the property is kept in.
  EXPECT_NEAR(printed({"--print-height", "1in"})["PrinterBarcodeHeight"].get<double>(), 2.54, 1e-5);

  // Starting 90 mm across a page of 100 mm leaves 10 mm, too little for this symbol. The message
  // gives both measures in millimetres, and the file must not be created.
  const Outcome off = testing::RunQuorvel(
      {"-s", "CODE39", "-d", "AB", "--print", File("off.pdf"), "--page", "100x50mm", "--at", "90mm,5mm"});
  EXPECT_EQ(off.status, 2);
  EXPECT_TRUE(Has(off.err, "x 90.0 to")) << off.err;
  EXPECT_TRUE(Has(off.err, "100.0 x 50.0 mm")) << off.err;
  EXPECT_FALSE(std::filesystem::exists(File("off.pdf")));
}

// Several outputs of one run stand or fall together. The cases go from faults that can be seen
// before writing (a missing folder, one name used twice) to one that shows only during the write,
// when outputs already made have to be taken back.
TEST_F(CommandJobs, AFailingRunLeavesNoPartialSetOfOutputs) {
  const Outcome r = testing::RunQuorvel({"-s", "CODE39", "-d", "A", "--save", File("s.json"), "-o",
                                         File("missing/o.png"), "--print", File("p.pdf")});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(r.err, "missing")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(File("s.json")));
  EXPECT_FALSE(std::filesystem::exists(File("p.pdf")));
  const Outcome same =
      testing::RunQuorvel({"-s", "CODE39", "-d", "A", "--save", File("same.png"), "-o", File("same.png")});
  EXPECT_EQ(same.status, 2);
  EXPECT_TRUE(Has(same.err, "both name")) << same.err;
  EXPECT_FALSE(std::filesystem::exists(File("same.png")));
  // A later output that fails only when written (a link into a missing folder) takes back the
  // earlier ones.
  std::filesystem::create_directories(File("late"));
  // The target is relative to the folder of the link and does not exist there. The folder of the
  // output itself is present, so the run gets as far as writing before it fails.
  std::filesystem::create_symlink("missing/o.png", File("late/o.png"));
  const Outcome late = testing::RunQuorvel({"-s", "CODE39", "-d", "A", "--save", File("late/s.json"),
                                            "--print", File("late/p.pdf"), "-o", File("late/o.png")});
  EXPECT_EQ(late.status, 2);
  EXPECT_TRUE(Has(late.err, "cannot write")) << late.err;
  // The iterator lists the dangling link too, so 1 means that link and nothing else. Hidden
  // temporaries would be counted here as well.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(File("late")), {}), 1)
      << "the link alone: no output and no temporary";
  // A folder that bears the output's name cannot be replaced by a picture, and the saved settings
  // must not appear either.
  std::filesystem::create_directories(File("folder.png"));
  const Outcome folder =
      testing::RunQuorvel({"-s", "CODE39", "-d", "A", "--save", File("s.json"), "-o", File("folder.png")});
  EXPECT_EQ(folder.status, 2);
  EXPECT_FALSE(std::filesystem::exists(File("s.json")));
}

// Draws one barcode in four formats, has outside programs turn SVG and PDF back into pixels and
// compares these with the PNG. For EPS only the header is looked at. Missing programs skip the
// test instead of failing it.
TEST_F(CommandJobs, VectorPicturesRenderToThePngsBars) {
  if (std::system("rsvg-convert --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert is not installed";
  if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler) is not installed";
  // 384 is three times 128, so a pixel is dark when its channels average below 128. Comparing dark
  // with dark instead of colours leaves room for smoothed edges.
  const auto dark = [](std::uint32_t rgb) {
    return ((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) < 384;
  };
  for (const std::string orientation : {"qv_0", "qv_90"}) {
    SCOPED_TRACE(orientation);
    for (const std::string format : {"png", "svg", "pdf", "eps"})
      ASSERT_EQ(testing::RunQuorvel({"-s", "EAN13", "-d", "590123412345", "--set",
                                     "Orientation=" + orientation, "-o", File("e." + format)})
                    .status,
                0);
    std::ifstream eps(File("e.eps"));
    // Filled with blanks at the length of the header, so a file that is too short leaves blanks
    // and fails the comparison.
    std::string head(23, ' ');
    eps.read(head.data(), 23);
    EXPECT_EQ(head, "%!PS-Adobe-3.0 EPSF-3.0");

    // Rendered by independent renderers at the screen's 96 pixels per inch.
    ASSERT_EQ(std::system(("rsvg-convert '" + File("e.svg") + "' -o '" + File("svg.png") + "'").c_str()), 0);
    // The program adds .png to the name it is given, so this picture is pdf.png. At 96 dots per
    // inch its size can match the PNG exactly.
    ASSERT_EQ(std::system(
                  ("pdftoppm -r 96 -png -singlefile '" + File("e.pdf") + "' '" + File("pdf") + "'").c_str()),
              0);
    const platform::Image png = platform::ReadPng(File("e.png"));
    for (const std::string rendered : {"svg", "pdf"}) {
      SCOPED_TRACE(rendered);
      const platform::Image vector = platform::ReadPng(File(rendered + ".png"));
      // Both sizes must agree before the loops below, which use one pair of bounds for reading the
      // two pictures.
      ASSERT_EQ(vector.width, png.width);
      ASSERT_EQ(vector.height, png.height);
      // The middle holds bars alone: pixel for pixel the same. Elsewhere only the digits' edges
      // may be smoothed.
      int middle_differing = 0, differing = 0, dark_pixels = 0;
      for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
          const bool differs = dark(png.At(x, y)) != dark(vector.At(x, y));
          dark_pixels += dark(png.At(x, y));
          differing += differs;
          // The middle half in both directions, chosen by position alone, so it works for the
          // upright and the turned picture without change.
          const bool middle =
              x > png.width / 4 && x < png.width * 3 / 4 && y > png.height / 4 && y < png.height * 3 / 4;
          middle_differing += middle && differs;
        }
      EXPECT_EQ(middle_differing, 0);
      // Fewer than two in a hundred of the dark pixels may differ, which is room for the digits
      // but not for a shifted bar.
      EXPECT_LT(differing, dark_pixels / 50) << differing << " of " << dark_pixels;
      const auto reading = testing::Read(vector, testing::Symbology::Ean13);
      EXPECT_TRUE(reading.found);
      EXPECT_EQ(reading.text, "5901234123457");
    }
  }
  // The digits must stay characters in the SVG; outlines would look the same in the rendered
  // comparison above and pass it.
  const Outcome text = testing::RunQuorvel({"-s", "EAN13", "-d", "590123412345", "-o", File("t.svg")});
  std::ifstream svg(File("t.svg"));
  const std::string content((std::istreambuf_iterator<char>(svg)), {});
  EXPECT_TRUE(Has(content, ">5</text>")) << "the digits are text";
}

// The main promise of a batch is that a line gives the same file, byte for byte, as a run made for
// that input alone, whatever the number of workers and the lines before it. The later parts look
// at what happens when the batch cannot go on: a file that cannot be written, a stop at the first
// rejected line, and names that collide.
TEST_F(CommandJobs, BatchWritesWhatSingleRunsWriteAndGoesOnPastRejectedLines) {
  // Inputs of different lengths: each picture must start from a new control's extent.
  const std::vector<std::string> inputs = {"A", "Code128-2001 with a long tail", "x/../../y", "B2"};
  {
    std::ofstream lines(File("in.txt"));
    for (const std::string& input : inputs)
      lines << input << '\n';
    lines << "\n\xC3\xA9\n"; // a blank line is skipped; é is not in Code 128
  }
  std::filesystem::create_directories(File("out"));
  const Outcome batch = testing::RunQuorvel({"--batch", File("in.txt"), "-s", "Code 128", "--jobs", "3", "-o",
                                             File("out/{n:03}-{data}.png"), "--dump"});
  EXPECT_EQ(batch.status, 1);
  EXPECT_TRUE(Has(batch.err, "line 6: Code 128 rejects")) << batch.err;
  EXPECT_TRUE(Has(batch.err, "4 of 5 barcodes made, 1 rejected")) << batch.err;
  EXPECT_FALSE(Has(batch.err, "\r")) << "a progress bar where no terminal is";
  std::vector<std::string> dumps;
  // Takes the output apart at its newlines, one JSON object for each barcode. A last piece without
  // a newline would be dropped.
  for (std::size_t at = 0, end; (end = batch.out.find('\n', at)) != std::string::npos; at = end + 1)
    dumps.push_back(batch.out.substr(at, end - at));
  ASSERT_EQ(dumps.size(), 5u) << batch.out;
  // Three workers finish in no fixed order, so finding the second input in second place shows that
  // the dumps are put in order. The rejected line has its dump too, with ValidInput false.
  EXPECT_EQ(Json::parse(dumps[1])["BarCodeInput"], inputs[1]);
  EXPECT_EQ(Json::parse(dumps[4])["ValidInput"], false);

  // {n:03} pads with zeros. Blanks and slashes of the data become underscores, so "x/../../y"
  // names a file in the output folder and not a path that leads out of it.
  const std::vector<std::string> names = {"001-A.png", "002-Code128-2001_with_a_long_tail.png",
                                          "003-x_.._.._y.png", "004-B2.png"};
  // Settings before and after the input, as the batch had them.
  const auto same_as_single_runs = [&](const std::vector<std::string>& before,
                                       const std::vector<std::string>& after) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE(names[i]);
      ASSERT_TRUE(std::filesystem::exists(File("out/" + names[i])));
      std::vector<std::string> args = before;
      args.insert(args.end(), {"-s", "Code 128", "-d", inputs[i], "-o", File("single.png")});
      args.insert(args.end(), after.begin(), after.end());
      ASSERT_EQ(testing::RunQuorvel(args).status, 0);
      // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both pictures byte by byte on
      // failure.
      EXPECT_TRUE(Bytes(File("out/" + names[i])) == Bytes(File("single.png")));
    }
  };
  same_as_single_runs({}, {});
  // Four files for four accepted lines: nothing for the rejected one and no temporary.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(File("out")), {}), 4);
  // A turned control comes back at another extent: one worker's lines must not build on each other.
  const std::vector<std::string> turned = {"--set", "Orientation=qv_270"};
  // The same setting is given before and after the style and the input. Since settings take effect
  // in the order given, each batch is compared with single runs that keep its order.
  for (const bool turned_first : {true, false}) {
    SCOPED_TRACE(turned_first);
    std::vector<std::string> args = turned_first ? turned : std::vector<std::string>{};
    args.insert(args.end(), {"--batch", File("in.txt"), "-s", "Code 128", "--jobs", "1", "-o",
                             File("out/{n:03}-{data}.png")});
    if (!turned_first) args.insert(args.end(), turned.begin(), turned.end());
    EXPECT_EQ(testing::RunQuorvel(args).status, 1);
    same_as_single_runs(turned_first ? turned : std::vector<std::string>{},
                        turned_first ? std::vector<std::string>{} : turned);
  }

  // A file that cannot be written (its name too long) stops the batch, which takes back what it
  // wrote: the chunks already in place and the temporaries of the open one. Enough lines that one
  // worker's first chunk is in place before the failure.
  const auto batch_of = [&](const std::string& name, const std::string& last) {
    std::ofstream lines(File(name));
    for (int i = 0; i < 299; ++i)
      lines << "L" << i << '\n';
    lines << last << "\nD\n";
  };
  batch_of("fail.txt", std::string(100, 'C'));
  std::filesystem::create_directories(File("failing"));
  // The prefix of 160, the data of 100 and ".png" make a name of 264 characters, past the 255 that
  // common file systems allow. The short lines before stay under 170 and are written, so there are
  // 299 files to take back.
  const Outcome failed = testing::RunQuorvel({"--batch", File("fail.txt"), "-s", "Code 128", "--jobs", "1",
                                              "-o", File("failing/" + std::string(160, 'p') + "{data}.png")});
  EXPECT_EQ(failed.status, 2);
  EXPECT_TRUE(Has(failed.err, "line 300: ")) << failed.err;
  EXPECT_TRUE(Has(failed.err, "removed the 299 files")) << failed.err;
  EXPECT_TRUE(std::filesystem::is_empty(File("failing")));
  batch_of("long.txt", "C");
  const Outcome written = testing::RunQuorvel(
      {"--batch", File("long.txt"), "-s", "Code 128", "--jobs", "2", "-o", File("failing/{n:03}.png")});
  EXPECT_EQ(written.status, 0) << written.err;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(File("failing"))) {
    // Temporaries have names that begin with a dot. They are tested for by name because a
    // left-over would otherwise only show as a wrong count.
    EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary left behind";
    ++files;
  }
  EXPECT_EQ(files, 301u);

  const Outcome stopped =
      testing::RunQuorvel({"--batch", File("in.txt"), "-s", "EAN13", "--stop-on-error", "--jobs", "1"});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_TRUE(Has(stopped.err, "line 1: EAN-13 rejects")) << stopped.err;
  // One worker, and the first line is already refused, so a second rejection would mean that the
  // batch went on.
  EXPECT_EQ(Count(stopped.err, "rejects"), 1) << stopped.err;

  // A pattern without a placeholder gives one name for all lines. This is found from the names,
  // before a picture is written.
  const Outcome clash =
      testing::RunQuorvel({"--batch", File("in.txt"), "-s", "CODE128", "-o", File("same.png")});
  EXPECT_EQ(clash.status, 2);
  EXPECT_TRUE(Has(clash.err, "put {n} in the name")) << clash.err;
  EXPECT_FALSE(std::filesystem::exists(File("same.png")));
}

TEST_F(CommandJobs, ALineTooLongOrNotUtf8IsOneRejectedLineAndTheBatchGoesOn) {
  // The literal is split after the two bytes that are not UTF-8, because the letters A and B are
  // hexadecimal digits and would be read into the escape. Binary mode keeps the bytes as they are.
  std::ofstream(File("in.txt"), std::ios::binary) << "ABC\n\xff\xfe"
                                                  << "AB\n"
                                                  << std::string(3100000, '7') << "\nDEF\n";
  const Outcome run = testing::RunQuorvel(
      {"--batch", File("in.txt"), "-s", "Code 128", "--jobs", "2", "-o", File("out-{n}.png")});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Has(run.err, "line 2: the line is not UTF-8")) << run.err;
  EXPECT_TRUE(Has(run.err, "line 3: the line of 3100000 bytes is longer than any picture holds")) << run.err;
  // Both odd lines count among the 4 and among the rejected, and they use up their numbers: the
  // last line is written as out-4.png and not as out-2.png.
  EXPECT_TRUE(Has(run.err, "2 of 4 barcodes made, 2 rejected")) << run.err;
  EXPECT_TRUE(std::filesystem::exists(File("out-1.png")) && std::filesystem::exists(File("out-4.png")));
  EXPECT_FALSE(std::filesystem::exists(File("out-2.png")) || std::filesystem::exists(File("out-3.png")));
}

// Temporaries carry the id of the process that made them. Those of a process that has ended may be
// removed, those of a running one may not, and the test needs an example of each.
TEST_F(CommandJobs, CleanRemovesTheTemporariesOfKilledRunsAndCountsThem) {
  const pid_t child = ::fork();
  // The child leaves at once, without running the exit handlers or flushing the buffers it shares
  // in copy with the test. Once it has been waited for, its id belongs to a process that has
  // ended.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  for (const char* name : {"1.png", "2.png"})
    std::ofstream(File(std::string(".") + name + ".quorvel-" + std::to_string(child) + "-a1b2c3")) << "half";
  // Uses the id of the test itself, which is running throughout, so this file must survive.
  const std::string live = ".3.png.quorvel-" + std::to_string(::getpid()) + "-d4e5f6";
  std::ofstream(File(live)) << "busy";
  const Outcome run = testing::RunQuorvel({"--clean", File("")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "removed 2 temporaries")) << run.out;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(File("")))
    left.push_back(entry.path().filename().string());
  // Also shows that the live file was left alone by a command that did remove its two neighbours.
  EXPECT_EQ(left, std::vector<std::string>{live});

  // The next batch into the folder removes them as well, and says so.
  std::ofstream(File(".1.png.quorvel-" + std::to_string(child) + "-a1b2c3")) << "half";
  std::ofstream(File("in.txt")) << "A\nB\n";
  const Outcome batch =
      testing::RunQuorvel({"--batch", File("in.txt"), "-s", "Code 128", "-o", File("{n}.png")});
  EXPECT_EQ(batch.status, 0) << batch.err;
  // Only the file of the ended process is counted; the live one from above is still in the folder.
  EXPECT_TRUE(Has(batch.err, "2 of 2 barcodes made; removed 1 temporary a killed run had left")) << batch.err;
}

// Progress is shown on a terminal only, and the captured runs of the other tests have none. script
// provides a pseudo-terminal and keeps a record of what appeared on it.
TEST_F(CommandJobs, ABatchOnATerminalShowsItsProgress) {
  if (std::system("script --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "script (util-linux) is not installed";
  {
    std::ofstream lines(File("many.txt"));
    for (int i = 0; i < 400; ++i)
      lines << 100000000000LL + i << '\n';
  }
#ifdef QUORVEL_COMMAND
  const std::string binary = QUORVEL_COMMAND;
#else
  const std::string binary;
#endif
  // The command goes between single quotes in a shell line below, so neither the binary's path nor
  // the folder's may contain one.
  const std::string command = binary + " --batch " + File("many.txt") + " -s EAN13 --jobs 1";
  ASSERT_EQ(std::system(("script -qec '" + command + "' " + File("typescript") + " > /dev/null").c_str()), 0);
  const std::string shown = Bytes(File("typescript"));
  EXPECT_TRUE(Has(shown, "] 0/400") || Has(shown, "/400\r")) << shown;
  // The carriage return brings the cursor back to the start of the line, so the summary takes the
  // place of the bar instead of following it.
  EXPECT_TRUE(Has(shown, "\rquorvel: 400 of 400 barcodes made")) << shown;
}

// A batch is read 1,024 lines at a time: 2,500 lines are three windows.
std::vector<std::string> LongBatch() {
  // The text at index i is "L" and i and stands on line i + 1; the tests below use both ways of
  // counting.
  std::vector<std::string> lines;
  for (int i = 0; i < 2500; ++i)
    lines.push_back("L" + std::to_string(i));
  return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  // Replaces an existing file, and the stream is closed on return, so a command started afterwards
  // sees all the lines.
  std::ofstream file(path);
  for (const std::string& line : lines)
    file << line << '\n';
}

// With three windows and four workers, order and totals can go wrong at the borders between
// windows. The special lines lie in the second and third window: of 2,500 lines one is blank,
// which leaves 2,499, and one is rejected, which leaves 2,498 made.
TEST_F(CommandJobs, ABatchOverSeveralWindowsReportsEveryLineInItsOrder) {
  std::vector<std::string> inputs = LongBatch();
  inputs[1500] = "";         // skipped
  inputs[2300] = "\xC3\xA9"; // rejected, line 2301
  WriteLines(File("long.txt"), inputs);
  std::filesystem::create_directories(File("out"));
  const Outcome batch = testing::RunQuorvel(
      {"--batch", File("long.txt"), "-s", "Code 128", "--jobs", "4", "--dump", "-o", File("out/{n:04}.png")});
  EXPECT_EQ(batch.status, 1);
  EXPECT_TRUE(Has(batch.err, "quorvel: line 2301: Code 128 rejects")) << batch.err;
  EXPECT_TRUE(Has(batch.err, "quorvel: 2498 of 2499 barcodes made, 1 rejected\n")) << batch.err;
  std::vector<std::string> given;
  // Only the blank line is left out. The rejected one stays, because it is dumped like the others.
  for (const std::string& input : inputs)
    if (!input.empty()) given.push_back(input);
  std::vector<std::string> dumped;
  for (std::size_t at = 0, end; (end = batch.out.find('\n', at)) != std::string::npos; at = end + 1)
    dumped.push_back(Json::parse(batch.out.substr(at, end - at))["BarCodeInput"]);
  EXPECT_TRUE(dumped == given) << "the dumps out of their order";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(File("out")), {}), 2498);
  ASSERT_EQ(testing::RunQuorvel({"-s", "Code 128", "-d", "L2399", "-o", File("single.png")}).status, 0);
  EXPECT_TRUE(Bytes(File("out/2399.png")) == Bytes(File("single.png")));

  // Standard input, whose length is not known ahead, reports the same.
#ifdef QUORVEL_COMMAND
  const std::string command = "cat " + File("long.txt") + " | " + QUORVEL_COMMAND +
                              " --batch - -s 'Code 128' --jobs 4 --dump > " + File("piped.out") + " 2> " +
                              File("piped.err");
  // The status of a pipeline is that of its last command, here the batch, which ends with 1 for
  // the rejected line.
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  EXPECT_TRUE(Bytes(File("piped.out")) == batch.out);
  EXPECT_EQ(Bytes(File("piped.err")), batch.err);
#endif

  // Stopped in the first window: nothing after the line is reported, and the lines after it,
  // never read, are counted.
  std::vector<std::string> early = LongBatch();
  early[499] = "\xC3\xA9";
  WriteLines(File("early.txt"), early);
  const Outcome stopped = testing::RunQuorvel(
      {"--batch", File("early.txt"), "-s", "Code 128", "--jobs", "4", "--dump", "--stop-on-error"});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(Count(stopped.err, "rejects"), 1) << stopped.err;
  EXPECT_TRUE(Has(stopped.err, "quorvel: 499 of 2500 barcodes made, 1 rejected, 2000 not tried\n"))
      << stopped.err;
  // 499 accepted lines and the rejected one. Other workers may already have been past the line
  // when it failed, yet their results must not be printed.
  EXPECT_EQ(Count(stopped.out, "\n"), 500);
}

// Given no more than a style and the lines, one worker builds every line on one control: each
// picture must still be what a new control draws (a single run), whatever the line before it was:
// longer or shorter, rejected, another style (numbers as printed), an add-on or none.
TEST_F(CommandJobs, OneControlForEveryLineDrawsWhatANewControlDraws) {
  struct Row {
    std::vector<std::string> style; // as the batch and a single run take it
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {{"-s", "EAN13"},
       {"400638133393", "12345", "40063813339312", "978030640615", "97803064061512345", "400638133393"}},
      {{"--number"},
       {"4006381333931", "96385074", "036000291452", "4006381333932", "10012345678902", "978-0-306-40615-7",
        "01234565", "4006381333931+12"}},
      {{"-s", "Code 128"}, {"1234567890123456789012345678901234567890", "A", "\xC3\xA9", "Lot 42", "12"}},
      // No style: the input alone is set, and an input equal to the last would not rebuild.
      {{"-q"}, {"AB", "AB", "LONGER TEXT", "AB", "\xC3\xA9", "AB"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style.back());
    WriteLines(File("in.txt"), row.lines);
    // The distance from the start of the array is the index of the row, which gives each row its
    // own folder.
    const std::filesystem::path out = File("reused-" + std::to_string(&row - rows));
    std::filesystem::create_directories(out);
    std::vector<std::string> args = {"--batch", File("in.txt"), "--jobs",
                                     "1",       "-o",           (out / "{n}.png").string()};
    args.insert(args.end(), row.style.begin(), row.style.end());
    // The rows all contain a line that is refused, so that the line after it starts from a control
    // that has just failed.
    EXPECT_EQ(testing::RunQuorvel(args).status, 1);
    for (std::size_t i = 0; i < row.lines.size(); ++i) {
      SCOPED_TRACE(row.lines[i]);
      // Removes the picture of the line before, which could otherwise stand in for one that this
      // run did not write.
      std::filesystem::remove(File("single.png"));
      std::vector<std::string> single = row.style;
      // --number takes the line as its own value in a single run; the other rows need -d in front
      // of it.
      if (single.front() == "--number")
        single.push_back(row.lines[i]);
      else
        single.insert(single.end(), {"-d", row.lines[i]});
      single.insert(single.end(), {"-o", File("single.png")});
      const int status = testing::RunQuorvel(single).status;
      const std::filesystem::path batch_file = out / (std::to_string(i + 1) + ".png");
      // A batch file must be there exactly when the single run succeeds, so rejected lines are
      // compared as well, by their absence.
      ASSERT_EQ(std::filesystem::exists(batch_file), status == 0);
      if (status == 0) {
        EXPECT_TRUE(Bytes(batch_file.string()) == Bytes(File("single.png")));
      }
    }
  }
}

TEST_F(CommandJobs, AFailureInALaterWindowTakesBackTheFilesOfTheWindowsBefore) {
  namespace fs = std::filesystem;
  struct Row {
    std::string name;
    std::string pattern;
    std::map<std::size_t, std::string> changed; // inputs by index
    std::string blocker;                        // a link into a missing folder, or a folder
    // Also sets the number of workers: one if true, three if not. With one worker the lines are
    // written in turn, and the message can be held to exactly 2,099 files.
    bool link;
    std::vector<std::string> said;
  };
  const Row rows[] = {
      // Fails when written (a name too long for the file system); one worker has written every
      // line before it. (A link at a name no longer stops a batch: the batch replaces it.)
      {"link",
       std::string(160, 'p') + "{data}.png",
       {{2099, std::string(100, 'X')}},
       "",
       true,
       {"line 2100: ", "cannot write", "removed the 2099 files"}},
      // Fails when named, a window ahead of the workers.
      {"folder", "{line:04}.png", {}, "2101.png", false, {"line 2101: ", "is not a regular file; the batch"}},
      {"clash", "{data}.png", {{2199, "L0"}}, "", false, {"lines 1 and 2200 would both write"}},
      // Numbers next to data can meet: "2" "301x" and "2301" "x".
      {"numbers and data",
       "{n}{data}.png",
       {{1, "301x"}, {2300, "x"}},
       "",
       false,
       {"lines 2 and 2301 would both write"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path out = File("out-" + std::to_string(&row - rows));
    fs::create_directories(out);
    if (!row.blocker.empty()) {
      if (row.link)
        fs::create_symlink("missing/o.png", out / row.blocker);
      else
        fs::create_directories(out / row.blocker);
    }
    std::vector<std::string> inputs = LongBatch();
    for (const auto& [index, input] : row.changed)
      inputs[index] = input;
    WriteLines(File("in.txt"), inputs);
    const Outcome failed = testing::RunQuorvel({"--batch", File("in.txt"), "-s", "Code 128", "--jobs",
                                                row.link ? "1" : "3", "-o", (out / row.pattern).string()});
    EXPECT_EQ(failed.status, 2);
    for (const std::string& part : row.said)
      EXPECT_TRUE(Has(failed.err, part)) << failed.err;
    EXPECT_TRUE(Has(failed.err, "; the batch stopped and removed the ")) << failed.err;
    // That wording belongs to a refusal in the first window. Here it would be untrue, since files
    // had been written and were removed again.
    EXPECT_FALSE(Has(failed.err, "nothing was written")) << failed.err;
    EXPECT_FALSE(Has(failed.err, "barcodes made")) << failed.err;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out))
      left.push_back(entry.path().filename().string());
    // What was in the folder before the batch must still be there, and nothing else may be.
    EXPECT_EQ(left, row.blocker.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.blocker});
  }
}

TEST_F(CommandJobs, ANameIsRefusedAlikeWhetherLookedUpAloneOrFoundInTheFoldersListing) {
  namespace fs = std::filesystem;
  // The first few hundred names of a folder are looked up one by one; later ones are found in
  // the folder's listing. Everything is in the first window, so a refusal writes nothing.
  struct Row {
    std::string name;
    int line;
    bool refused;
  };
  // The same obstacle is placed on an early line and on a late one, so that both ways of looking
  // up a name are tried. Folders, and links to them, are refused; a file, or a link to one, is
  // replaced.
  const Row rows[] = {
      {"folder", 3, true},
      {"folder", 600, true},
      {"link to a folder", 3, true},
      {"link to a folder", 700, true},
      {"link to a file", 800, false},
      {"file", 900, false},
  };
  std::vector<std::string> inputs;
  for (int i = 0; i < 1000; ++i)
    inputs.push_back("L" + std::to_string(i));
  WriteLines(File("in.txt"), inputs);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name + " at line " + std::to_string(row.line));
    const fs::path out = File("out-" + std::to_string(&row - rows));
    fs::create_directories(out / "elsewhere");
    // {line} makes the file name the line number, so the obstacle lies exactly where that line
    // wants to write.
    const fs::path at = out / (std::to_string(row.line) + ".png");
    if (row.name == "folder")
      fs::create_directories(at);
    else if (row.name == "link to a folder")
      fs::create_directory_symlink("elsewhere", at);
    else if (row.name == "link to a file") {
      std::ofstream(out / "elsewhere" / "old.png") << "old";
      fs::create_symlink("elsewhere/old.png", at);
    } else
      std::ofstream(at) << "old";
    const Outcome r = testing::RunQuorvel(
        {"--batch", File("in.txt"), "-s", "Code 128", "--jobs", "2", "-o", (out / "{line}.png").string()});
    if (row.refused) {
      EXPECT_EQ(r.status, 2);
      EXPECT_TRUE(Has(r.err, "is not a regular file; nothing was written")) << r.err;
      // The first line has no obstacle of its own, so its missing file shows that the names were
      // examined before anything was written.
      EXPECT_FALSE(fs::exists(out / "1.png"));
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      // symlink_status does not follow links. A regular file here means that the link itself has
      // been replaced by the picture, not that the file it pointed to was written through it.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
      EXPECT_NE(Bytes(at.string()), "old");
    }
  }
}

// Prints 30 numbers to a PDF, renders its pages with an independent program and reads the labels
// one by one, measuring the white space on both sides of the barcode as well.
TEST_F(CommandJobs, ALabelSheetCarriesEveryBarcodeCentredInItsLabel) {
  if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler) is not installed";
  // 24 labels a page: 30 lines fill one page and start a second.
  std::vector<std::string> numbers;
  {
    std::ofstream lines(File("numbers.txt"));
    for (int i = 0; i < 30; ++i) {
      numbers.push_back(std::to_string(400638133300LL + i * 7));
      lines << numbers.back() << '\n';
    }
  }
  const Outcome r = testing::RunQuorvel({"--batch", File("numbers.txt"), "-s", "EAN13", "--print",
                                         File("sheet.pdf"), "--sheet", "A4-3x8", "--dump"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "30 of 30 labels printed on 2 pages")) << r.err;
  std::vector<std::string> expected; // with the check digits the control computed
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
    expected.push_back(Json::parse(r.out.substr(at, end - at))["BarCodeOutput"]);
  ASSERT_EQ(expected.size(), numbers.size());

  constexpr int kDpi = 200;
  const double dots_per_mm = kDpi / 25.4;
  for (int page = 1; page <= 2; ++page) {
    const std::string stem = File("page");
    // Renders one page in grey to page.png, which the second round overwrites after the first page
    // has been read.
    ASSERT_EQ(std::system(("pdftoppm -r " + std::to_string(kDpi) + " -gray -png -singlefile -f " +
                           std::to_string(page) + " -l " + std::to_string(page) + " '" + File("sheet.pdf") +
                           "' '" + stem + "'")
                              .c_str()),
              0);
    const platform::Image sheet = platform::ReadPng(stem + ".png");
    // The second condition ends the second page after label 5, because 24 + 6 makes the 30
    // numbers; the remaining labels are blank and would not decode.
    for (int label = 0; label < 24 && (page - 1) * 24 + label < 30; ++label) {
      const std::size_t index = static_cast<std::size_t>((page - 1) * 24 + label);
      SCOPED_TRACE(index);
      // A4-3x8: labels of 70 x 37 mm from 0.5 mm down the page.
      const int left = static_cast<int>((label % 3) * 70 * dots_per_mm);
      const int top = static_cast<int>((0.5 + (label / 3) * 37) * dots_per_mm);
      platform::Image cell{
          static_cast<int>(70 * dots_per_mm) - 1, static_cast<int>(37 * dots_per_mm) - 1, {}};
      // Starts with the edges crossed over, so the first dark pixel sets both.
      int ink_left = cell.width, ink_right = -1;
      for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x) {
          const std::uint32_t pixel = sheet.At(left + x, top + y);
          cell.pixels.push_back(pixel);
          // One channel is enough because the page was rendered in grey.
          if ((pixel & 0xFF) < 128) ink_left = std::min(ink_left, x), ink_right = std::max(ink_right, x);
        }
      const testing::Reading reading = testing::Read(cell, testing::Symbology::Ean13);
      ASSERT_TRUE(reading.found);
      EXPECT_EQ(reading.text, expected[index]);
      // Centred across, within a dot or two of rounding.
      EXPECT_NEAR(ink_left, cell.width - 1 - ink_right, 3);
    }
  }

  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  // In the first row three labels of 80 mm need 240 mm, more than the 210 mm of an A4 page.
  const Row refused[] = {
      {{"--sheet", "3x8", "--label", "80x37"}, "do not fit the page"},
      {{"--sheet", "A4-9x9"}, "A4-3x8"},
      {{"--sheet", "2x2", "--set", "PrinterLineWidth=0.2"}, "larger than the label"},
      {{"--sheet", "A4-3x8", "--at", "1,1"}, "centres each"},
      {{"--sheet", "3x8", "--margins", "-1"}, "zero or more"},
  };
  for (const Row& row : refused) {
    SCOPED_TRACE(row.args[1]);
    std::vector<std::string> args = {"--batch", File("numbers.txt"), "-s",
                                     "EAN13",   "--print",           File("no.pdf")};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Outcome bad = testing::RunQuorvel(args);
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(Has(bad.err, row.message)) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(File("no.pdf")));
  }
  // Thirty labels need two pages at 24 a page, and an SVG file cannot hold the second.
  const Outcome svg = testing::RunQuorvel(
      {"--batch", File("numbers.txt"), "-s", "EAN13", "--print", File("no.svg"), "--sheet", "A4-3x8"});
  EXPECT_EQ(svg.status, 2);
  EXPECT_TRUE(Has(svg.err, "holds one page")) << svg.err;
}

TEST_F(CommandJobs, HelpGroupsTheJobsAndTheManPageKeepsUp) {
  const Outcome help = testing::RunQuorvel({"--help"});
  ASSERT_EQ(help.status, 0);
  for (const char* heading : {"Make a picture", "Print", "Batch", "Inspect", "Settings", "Examples"})
    EXPECT_TRUE(Has(help.out, std::string("\n") + heading)) << heading;
  EXPECT_FALSE(Has(help.out, "TEXT")) << "parser type labels";
  // The man page is found from the path of this source file, two folders up, so the test needs the
  // source tree in the place where it was compiled.
  std::ifstream page(std::filesystem::path(__FILE__).parent_path().parent_path() / "apps/quorvel/quorvel.1");
  const std::string man((std::istreambuf_iterator<char>(page)), {});
  // Every option of the help is in the man page (apps/quorvel/make-man writes it), which escapes
  // its hyphens.
  for (std::size_t at = help.out.find("\n  --"); at != std::string::npos;
       at = help.out.find("\n  --", at + 1)) {
    // The match begins at the newline; three characters on, past the two blanks, the option itself
    // starts, and it ends at the next blank or newline.
    const std::string option = help.out.substr(at + 3, help.out.find_first_of(" \n", at + 3) - at - 3);
    std::string escaped;
    for (char c : option)
      escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_TRUE(Has(man, escaped)) << option;
  }
}

} // namespace
} // namespace quorvel
