/*
 * Reads element strings from bracketed text or from symbol data, tests them against one
 * compile-time table, and writes them back in either form. Both readers only split their text into
 * AI and data; Checked then runs ElementFault over the result, so the same rules hold whichever
 * way the data came in. The row found by FindAi supplies the lengths, character sets and value
 * checks, and its predefined flag decides where separators are written and how far a field reaches
 * when read. Trouble is reported as words in refusal, and the writers check nothing themselves, so
 * refusal has to be looked at first.
 */
#include "symbologies/gs1.h"

#include <array>
#include <cstdint>
#include <iterator>

namespace quorvel {

namespace {

// Checks on the value of a part, made after its characters have passed. All but kNone do
// arithmetic on digits at fixed places, so they belong on N parts only: six digits for the dates,
// four for the time.
enum class Lint : std::uint8_t { kNone, kCheckDigit, kDateOrDay0, kDate, kHoursMinutes };

// One component of an AI's data: N digits, X the 82 characters of GS1's set 82, Y the 39 of set 39.
struct Part {
  char set = 0; // 0: no such part
  // Equal min and max mark a fixed length, and ElementFault and Described branch on that equality.
  // The zeros of an unused part add nothing when lengths are summed.
  std::uint8_t min = 0, max = 0;
  Lint lint = Lint::kNone;
  bool optional = false;
};

// Parts a row does not name keep set 0, which ends the list for the loops that walk it. A range
// row such as 3100 to 3105 gives six AIs one format.
struct AiRow {
  std::string_view first, last; // a range of AIs of one length, or one AI
  bool predefined;              // a predefined length: no FNC1 separator after it
  std::array<Part, 3> parts;
};

constexpr Part N(std::uint8_t length, Lint lint = Lint::kNone) {
  return {'N', length, length, lint, false};
}
// The minimum of 1 means a variable part must hold something unless it is wrapped in Optional.
constexpr Part Nv(std::uint8_t max) {
  return {'N', 1, max, Lint::kNone, false};
}
constexpr Part X(std::uint8_t length) {
  return {'X', length, length, Lint::kNone, false};
}
constexpr Part Xv(std::uint8_t max) {
  return {'X', 1, max, Lint::kNone, false};
}
constexpr Part Yv(std::uint8_t max) {
  return {'Y', 1, max, Lint::kNone, false};
}
// An optional part may be missing altogether, but once data is left for it, its own length rule
// applies: after the date, 7011 takes four more digits or none.
constexpr Part Optional(Part part) {
  part.optional = true;
  return part;
}

constexpr Lint kCsum = Lint::kCheckDigit, kYymmd0 = Lint::kDateOrDay0, kYymmdd = Lint::kDate,
               kHhmm = Lint::kHoursMinutes;

// The application identifiers as GS1's Barcode Syntax Dictionary lists them: length, fixed or
// variable, character set, check digit, dates, and whether the length is predefined (no separator
// after it). The country, currency and other code lists, and which AIs go together, are not checked.
// clang-format off
constexpr AiRow kAis[] = {
    {"00", "00", true, {N(18, kCsum)}},     {"01", "01", true, {N(14, kCsum)}},
    {"02", "02", true, {N(14, kCsum)}},     {"10", "10", false, {Xv(20)}},
    {"11", "11", true, {N(6, kYymmd0)}},    {"12", "12", true, {N(6, kYymmd0)}},
    {"13", "13", true, {N(6, kYymmd0)}},    {"15", "15", true, {N(6, kYymmd0)}},
    {"16", "16", true, {N(6, kYymmd0)}},    {"17", "17", true, {N(6, kYymmd0)}},
    {"20", "20", true, {N(2)}},             {"21", "21", false, {Xv(20)}},
    {"22", "22", false, {Xv(20)}},          {"235", "235", false, {Xv(28)}},
    {"240", "240", false, {Xv(30)}},        {"241", "241", false, {Xv(30)}},
    {"242", "242", false, {Nv(6)}},         {"243", "243", false, {Xv(20)}},
    {"250", "250", false, {Xv(30)}},        {"251", "251", false, {Xv(30)}},
    {"253", "253", false, {N(13, kCsum), Optional(Xv(17))}},
    {"254", "254", false, {Xv(20)}},
    {"255", "255", false, {N(13, kCsum), Optional(Nv(12))}},
    {"30", "30", false, {Nv(8)}},
    {"3100", "3105", true, {N(6)}}, {"3110", "3115", true, {N(6)}}, {"3120", "3125", true, {N(6)}},
    {"3130", "3135", true, {N(6)}}, {"3140", "3145", true, {N(6)}}, {"3150", "3155", true, {N(6)}},
    {"3160", "3165", true, {N(6)}}, {"3200", "3205", true, {N(6)}}, {"3210", "3215", true, {N(6)}},
    {"3220", "3225", true, {N(6)}}, {"3230", "3235", true, {N(6)}}, {"3240", "3245", true, {N(6)}},
    {"3250", "3255", true, {N(6)}}, {"3260", "3265", true, {N(6)}}, {"3270", "3275", true, {N(6)}},
    {"3280", "3285", true, {N(6)}}, {"3290", "3295", true, {N(6)}}, {"3300", "3305", true, {N(6)}},
    {"3310", "3315", true, {N(6)}}, {"3320", "3325", true, {N(6)}}, {"3330", "3335", true, {N(6)}},
    {"3340", "3345", true, {N(6)}}, {"3350", "3355", true, {N(6)}}, {"3360", "3365", true, {N(6)}},
    {"3370", "3375", true, {N(6)}}, {"3400", "3405", true, {N(6)}}, {"3410", "3415", true, {N(6)}},
    {"3420", "3425", true, {N(6)}}, {"3430", "3435", true, {N(6)}}, {"3440", "3445", true, {N(6)}},
    {"3450", "3455", true, {N(6)}}, {"3460", "3465", true, {N(6)}}, {"3470", "3475", true, {N(6)}},
    {"3480", "3485", true, {N(6)}}, {"3490", "3495", true, {N(6)}}, {"3500", "3505", true, {N(6)}},
    {"3510", "3515", true, {N(6)}}, {"3520", "3525", true, {N(6)}}, {"3530", "3535", true, {N(6)}},
    {"3540", "3545", true, {N(6)}}, {"3550", "3555", true, {N(6)}}, {"3560", "3565", true, {N(6)}},
    {"3570", "3575", true, {N(6)}}, {"3600", "3605", true, {N(6)}}, {"3610", "3615", true, {N(6)}},
    {"3620", "3625", true, {N(6)}}, {"3630", "3635", true, {N(6)}}, {"3640", "3645", true, {N(6)}},
    {"3650", "3655", true, {N(6)}}, {"3660", "3665", true, {N(6)}}, {"3670", "3675", true, {N(6)}},
    {"3680", "3685", true, {N(6)}}, {"3690", "3695", true, {N(6)}},
    {"37", "37", false, {Nv(8)}},
    {"3900", "3909", false, {Nv(15)}},      {"3910", "3919", false, {N(3), Nv(15)}},
    {"3920", "3929", false, {Nv(15)}},      {"3930", "3939", false, {N(3), Nv(15)}},
    {"3940", "3943", false, {N(4)}},        {"3950", "3955", false, {N(6)}},
    {"400", "400", false, {Xv(30)}},        {"401", "401", false, {Xv(30)}},
    {"402", "402", false, {N(17, kCsum)}},  {"403", "403", false, {Xv(30)}},
    {"410", "417", true, {N(13, kCsum)}},
    {"420", "420", false, {Xv(20)}},        {"421", "421", false, {N(3), Xv(9)}},
    {"422", "422", false, {N(3)}},          {"423", "423", false, {Nv(15)}},
    {"424", "424", false, {N(3)}},          {"425", "425", false, {Nv(15)}},
    {"426", "426", false, {N(3)}},          {"427", "427", false, {Xv(3)}},
    {"7001", "7001", false, {N(13)}},       {"7002", "7002", false, {Xv(30)}},
    {"7003", "7003", false, {N(6, kYymmdd), N(4, kHhmm)}},
    {"7004", "7004", false, {Nv(4)}},       {"7005", "7005", false, {Xv(12)}},
    {"7006", "7006", false, {N(6, kYymmdd)}},
    {"7007", "7007", false, {N(6, kYymmdd), Optional(N(6, kYymmdd))}},
    {"7008", "7008", false, {Xv(3)}},       {"7009", "7009", false, {Xv(10)}},
    {"7010", "7010", false, {Xv(2)}},
    {"7011", "7011", false, {N(6, kYymmdd), Optional(N(4, kHhmm))}},
    {"7020", "7022", false, {Xv(20)}},      {"7023", "7023", false, {Xv(30)}},
    {"7030", "7039", false, {N(3), Xv(27)}},
    {"7040", "7040", false, {N(1), X(3)}},
    {"710", "715", false, {Xv(20)}},
    {"7230", "7239", false, {X(2), Xv(28)}},
    {"7240", "7240", false, {Xv(20)}},
    {"8001", "8001", false, {N(14)}},       {"8002", "8002", false, {Xv(20)}},
    {"8003", "8003", false, {N(1), N(13, kCsum), Optional(Xv(16))}},
    {"8004", "8004", false, {Xv(30)}},      {"8005", "8005", false, {N(6)}},
    {"8006", "8006", false, {N(14, kCsum), N(4)}},
    {"8007", "8007", false, {Xv(34)}},
    {"8008", "8008", false, {N(8), Optional(Nv(4))}},
    {"8009", "8009", false, {Xv(50)}},      {"8010", "8010", false, {Yv(30)}},
    {"8011", "8011", false, {Nv(12)}},      {"8012", "8012", false, {Xv(20)}},
    {"8013", "8013", false, {Xv(25)}},
    {"8017", "8018", false, {N(18, kCsum)}},
    {"8019", "8019", false, {Nv(10)}},      {"8020", "8020", false, {Xv(25)}},
    {"8026", "8026", false, {N(14, kCsum), N(4)}},
    {"8110", "8110", false, {Xv(70)}},      {"8111", "8111", false, {N(4)}},
    {"8112", "8112", false, {Xv(70)}},      {"8200", "8200", false, {Xv(70)}},
    {"90", "90", false, {Xv(30)}},          {"91", "99", false, {Xv(90)}},
};
// clang-format on
static_assert(std::size(kAis) == 138, "AI table size mismatch");

// Runs at compile time, so a bad row stops the build. Both ends of a range need the same number of
// digits because FindAi compares them as text, and 2 to 4 digits are the lengths ReadGs1SymbolData
// tries.
constexpr bool RowsAreWellFormed() {
  for (const AiRow& row : kAis) {
    if (row.first.size() != row.last.size() || row.first.size() < 2 || row.first.size() > 4 ||
        row.first > row.last || row.parts[0].set == 0)
      return false;
    // Every part but the last is of a fixed length, or the data could not be split.
    for (std::size_t i = 0; i + 1 < row.parts.size() && row.parts[i + 1].set; ++i)
      if (row.parts[i].min != row.parts[i].max) return false;
  }
  return true;
}
static_assert(RowsAreWellFormed(), "an AI row has a malformed range or parts");

// No AI is the start of another, so that the symbol's form reads back one way.
constexpr bool NoAiStartsAnother() {
  for (const AiRow& a : kAis)
    for (const AiRow& b : kAis)
      if (a.first.size() < b.first.size()) {
        // The longer AI's range is cut to the shorter one's length, and the two must not overlap.
        // Rows 710 to 715 and 7040 pass, as 704 lies below 710; a row 7150 would fail, as its
        // start 715 is already an AI.
        const std::string_view start = b.first.substr(0, a.first.size());
        const std::string_view end = b.last.substr(0, a.first.size());
        if (!(end < a.first || start > a.last)) return false;
      }
  return true;
}
static_assert(NoAiStartsAnother(), "an AI is the start of another");

// GS1's character set 82 and set 39.
constexpr std::string_view kSet82 =
    "!\"%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
static_assert(kSet82.size() == 82, "GS1 set 82 size mismatch");
// '#' is in this set but not in set 82, so neither set can stand in for the other.
constexpr std::string_view kSet39 = "#-/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
static_assert(kSet39.size() == 39, "GS1 set 39 size mismatch");

// Text order equals number order only between strings of the same length, so the size is compared
// first; without that, 31001 would fall between 3100 and 3105. Gives null when no row matches.
const AiRow* FindAi(std::string_view ai) {
  for (const AiRow& row : kAis)
    if (row.first.size() == ai.size() && ai >= row.first && ai <= row.last) return &row;
  return nullptr;
}

// Empty text counts as no digits, which is what turns down "()" in the bracketed form.
bool AllDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// The GS1 check digit: weights 3 and 1 from the right, the check itself last.
char CheckDigit(std::string_view digits) {
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i)
    sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
  // For 0950110153000 the weighted sum is 47, so the check is 10 - 7 = 3, as in 09501101530003.
  // The last modulo turns 10 into 0 when the sum ends in 0.
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

int Two(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Says what is wrong with a part's value, or gives an empty string. ElementFault calls it only
// after testing length and characters, and the fixed offsets and digit arithmetic here rely on
// that.
std::string LintFault(Lint lint, std::string_view part) {
  switch (lint) {
  case Lint::kNone:
    return {};
  case Lint::kCheckDigit: {
    const char check = CheckDigit(part.substr(0, part.size() - 1));
    if (check == part.back()) return {};
    return "check digit should be " + std::string(1, check) + ", not " + std::string(1, part.back());
  }
  case Lint::kDateOrDay0:
  case Lint::kDate: {
    constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = Two(part, 0), month = Two(part, 2), day = Two(part, 4);
    // The month has to be tested before the day, since month - 1 indexes kDays.
    if (month < 1 || month > 12)
      return "no date: month " + std::string(part.substr(2, 2)) + " is not 01 to 12";
    // Day 00 is the month's last day where the AI allows it; the years are a window on two centuries,
    // whose leap years are the multiples of four.
    const int days = month == 2 && year % 4 != 0 ? 28 : kDays[month - 1];
    // 240229 passes and 230229 fails, as 23 is no multiple of four. 240200 passes under
    // kDateOrDay0 but fails under kDate.
    if ((day == 0 && lint == Lint::kDate) || day > days)
      return "no date: day " + std::string(part.substr(4, 2)) + " is not in month " +
             std::string(part.substr(2, 2));
    return {};
  }
  case Lint::kHoursMinutes:
    // Hours end at 23, so 2400 is refused and midnight is 0000.
    if (Two(part, 0) > 23 || Two(part, 2) > 59) return "no time of day: " + std::string(part);
    return {};
  }
  return {};
}

std::string Described(const Part& part) {
  std::string length = part.min == part.max ? std::to_string(part.max) : "1 to " + std::to_string(part.max);
  return length + (part.set == 'N'
                       ? " digits"
                       : " characters of GS1's set " + std::string(part.set == 'X' ? "82" : "39"));
}

// Why the element string is wrong; empty when it is good.
std::string ElementFault(const Gs1Element& element) {
  const AiRow* row = FindAi(element.ai);
  const std::string named = "(" + element.ai + ") " + element.data + ": ";
  if (!row) return "(" + element.ai + "): no such application identifier";
  std::string_view data = element.data;
  // The whole format is put in words before any part is tested, so a fault in one part still names
  // all the AI takes, as "13 digits and maybe 1 to 17 characters of GS1's set 82".
  std::string wanted;
  for (const Part& part : row->parts)
    if (part.set)
      wanted +=
          (wanted.empty() ? "" : " and ") + std::string(part.optional ? "maybe " : "") + Described(part);
  for (const Part& part : row->parts) {
    if (!part.set) break;
    // Nothing left for an optional part is good; a required part goes on and fails on its minimum.
    if (data.empty() && part.optional) break;
    // A fixed part takes just its own length and leaves the rest to the next one. A variable part
    // takes all that is left, which works because RowsAreWellFormed lets only the last part vary.
    // With eight digits under 7003, the date takes six and the two left are too few for the time.
    const std::size_t length = part.min == part.max ? part.max : std::min<std::size_t>(data.size(), part.max);
    if (data.size() < part.min || (part.min != part.max && data.size() > part.max))
      return named + "takes " + wanted + "; " + std::to_string(element.data.size()) + " given";
    const std::string_view piece = data.substr(0, length);
    for (char c : piece) {
      const bool in = part.set == 'N'   ? c >= '0' && c <= '9'
                      : part.set == 'X' ? kSet82.find(c) != std::string_view::npos
                                        : kSet39.find(c) != std::string_view::npos;
      if (!in) return named + "takes " + wanted + ", not '" + std::string(1, c) + "'";
    }
    if (std::string fault = LintFault(part.lint, piece); !fault.empty()) return named + fault;
    data.remove_prefix(length);
  }
  // Data beyond a last fixed part shows up only here: fifteen digits under 01 leave one over. The
  // count given is that of the whole data, not of the rest.
  if (!data.empty()) return named + "takes " + wanted + "; " + std::to_string(element.data.size()) + " given";
  return {};
}

// Leaves a reader's own refusal alone and otherwise keeps the first fault found. The elements stay
// in the reading even then, so only refusal tells whether it is good.
Gs1Reading Checked(Gs1Reading reading) {
  if (!reading.refusal.empty()) return reading;
  for (const Gs1Element& element : reading.elements)
    if (std::string fault = ElementFault(element); !fault.empty()) {
      reading.refusal = std::move(fault);
      break;
    }
  return reading;
}

} // namespace

Gs1Reading ReadBracketedGs1(std::string_view text) {
  Gs1Reading reading;
  if (text.empty() || text[0] != '(') {
    reading.refusal = "element strings start with an AI in brackets, as (01)09501101530003";
    return reading;
  }
  for (std::size_t at = 0; at < text.size();) {
    // Each pass starts on an opening bracket: the first is tested above, and the data loop stops
    // only at the next one or at the end of the text.
    const std::size_t close = text.find(')', at);
    if (close == std::string_view::npos || !AllDigits(text.substr(at + 1, close - at - 1))) {
      reading.refusal = "an AI is 2 to 4 digits in brackets: \"" + std::string(text.substr(at, 8)) + "\"";
      return reading;
    }
    Gs1Element element{std::string(text.substr(at + 1, close - at - 1)), {}};
    at = close + 1;
    while (at < text.size() && text[at] != '(') {
      // Drops the backslash of "\(" so that the bracket is taken as data. Any other backslash
      // stays in the data and is refused later, as none of the character sets has one.
      if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '(') ++at;
      element.data += text[at++];
    }
    reading.elements.push_back(std::move(element));
  }
  return Checked(std::move(reading));
}

std::u16string Gs1SymbolData(const std::vector<Gs1Element>& elements) {
  std::u16string data;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // Going through unsigned char keeps a byte above 127 from being sign-extended where char is
    // signed.
    for (char c : elements[i].ai + elements[i].data)
      data += static_cast<char16_t>(static_cast<unsigned char>(c));
    const AiRow* row = FindAi(elements[i].ai);
    // An unknown AI gets a separator too, as no length is known for it. (10)AB-123 followed by
    // (01)09501101530003 needs a GS between them; in the opposite order none is written.
    if (i + 1 < elements.size() && !(row && row->predefined)) data += kGroupSeparator;
  }
  return data;
}

Gs1Reading ReadGs1SymbolData(std::u16string_view data) {
  Gs1Reading reading;
  for (std::size_t at = 0; at < data.size();) {
    const AiRow* row = nullptr;
    std::string ai;
    // Tries two, three, then four digits and stops at the first AI found. NoAiStartsAnother makes
    // that the only possible match, so no longer AI is missed.
    for (std::size_t length = 2; length <= 4 && !row && at + length <= data.size(); ++length) {
      ai.clear();
      // '?' is no digit, so a character outside ASCII cannot pass as part of an AI.
      for (char16_t c : data.substr(at, length))
        ai += c < 128 ? static_cast<char>(c) : '?';
      row = AllDigits(ai) ? FindAi(ai) : nullptr;
    }
    if (!row) {
      reading.refusal = "no application identifier at position " + std::to_string(at + 1);
      return reading;
    }
    at += ai.size();
    std::size_t end = data.find(kGroupSeparator, at);
    // A predefined length wins over a separator: one inside the field becomes data and fails the
    // digit test. A field cut short by the end of the data is left for ElementFault to refuse.
    // Summing max is exact because the predefined rows hold only fixed parts.
    if (row->predefined) {
      std::size_t length = 0;
      for (const Part& part : row->parts)
        length += part.max;
      end = std::min(data.size(), at + length);
    }
    Gs1Element element{ai, {}};
    for (char16_t c : data.substr(at, end - at))
      element.data += c < 128 ? static_cast<char>(c) : '?';
    reading.elements.push_back(std::move(element));
    at = end == std::u16string_view::npos ? data.size() : end;
    // A separator is stepped over after a predefined AI as well, though Gs1SymbolData writes none
    // there. Only one is skipped, so a second in a row is read as the start of an AI and refused.
    if (at < data.size() && data[at] == kGroupSeparator) ++at;
  }
  return Checked(std::move(reading));
}

// Needs no table lookup, unlike Gs1SymbolData, because the brackets mark where each AI begins and
// ends.
std::u16string BracketedGs1(const std::vector<Gs1Element>& elements) {
  std::u16string text;
  for (const Gs1Element& element : elements)
    for (char c : "(" + element.ai + ")" + element.data)
      text += static_cast<char16_t>(static_cast<unsigned char>(c));
  return text;
}

} // namespace quorvel
