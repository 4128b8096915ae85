#include "render/text.h"

#include "core/text.h"
#include "core/units.h"
#include "render/bars.h"
#include "render/font_scope.h"
#include "render/geometry.h"
#include "symbologies/styles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

constexpr int kNoInkRow = 2000;
// The digit-font search gives up here: far beyond any digit group a screen or a page holds, and
// a bound for font engines that stop growing at some size.
constexpr float kLargestDigitFontPoints = 500.0f;
// The search compares widths computed through two unit conversions; an exact fit must count as
// a fit after their rounding errors.
constexpr double kFitTolerance = 1e-6;
// The turned text's heights are pixels of a screen of this many pixels per inch.
constexpr double kTablePixelsPerInch = 96;

// A measure in pixels as an int, NaN as none and a huge font's cell at most a 32-bit count.
int RoundToPixels(double pixels) {
  if (!(pixels > -1e9)) return std::isnan(pixels) ? 0 : -1000000000;
  return RoundToInt32(std::min(pixels, 1e9));
}

std::uint8_t ToByte(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

platform::Surface& Target(platform::ControlHost& host, platform::Surface* printer) {
  return printer != nullptr ? *printer : host.ControlSurface();
}

bool IsBlank(std::u16string_view text) {
  return text.find_first_not_of(u' ') == std::u16string_view::npos;
}

struct DigitFitKey {
  std::string measure;
  std::u16string font_name;
  std::int32_t weight;
  bool italic;
  std::u16string sample;
  double allowed;
  auto operator<=>(const DigitFitKey&) const = default;
};

constexpr std::size_t kDigitFitLimit = 4096;
std::mutex digit_fits_mutex;
std::map<DigitFitKey, float> digit_fits;

std::int32_t EscapementOf(std::int32_t orientation) {
  switch (orientation) {
  case qv_90:
    return 900;
  case qv_180:
    return 1800;
  case qv_270:
    return 2700;
  default:
    return 0;
  }
}

// The rows a text's ink covers on the measuring box, of the box's cell of so many rows.
struct InkRows {
  int first, last, count;
  double cell_rows;
};

// A label measured again (each rebuild of a printed label measures its text) is read from here:
// on a box whose measures rest on its key alone, the ink follows the font and the text.
constexpr std::size_t kInkRowsKept = 256;
thread_local std::unordered_map<std::string, InkRows> ink_rows_kept;

// The key holds each number's bits as they are, in hex: it is made at every build, and never
// leaves the process.
void AppendBits(std::string& key, std::uint64_t bits) {
  static constexpr char kHex[] = "0123456789abcdef";
  key.push_back(' ');
  for (int shift = 60; shift >= 0; shift -= 4)
    key.push_back(kHex[(bits >> shift) & 0xF]);
}

std::string InkKey(const platform::Surface& box, const platform::Font& font, std::u16string_view text) {
  std::string key = box.TextMeasureKey();
  if (key.empty()) return {};
  key.push_back('\t');
  AppendBits(key, std::bit_cast<std::uint64_t>(static_cast<double>(font.Size())));
  AppendBits(key, (font.Bold() ? 1u : 0u) | (font.Italic() ? 2u : 0u));
  AppendBits(key, static_cast<std::uint32_t>(font.Weight()));
  AppendBits(key, static_cast<std::uint32_t>(box.ForeColor()));
  AppendBits(key, static_cast<std::uint32_t>(box.BackColor()));
  AppendBits(key, std::bit_cast<std::uint64_t>(box.ScaleWidth()));
  AppendBits(key, std::bit_cast<std::uint64_t>(box.ScaleHeight()));
  key.push_back('\t');
  key += platform::ToUtf8(font.Name());
  key.push_back('\t');
  key += platform::ToUtf8(text);
  return key;
}

// Each character inks the same pixels every time it is printed at the origin: once is enough, and
// a long text has few distinct characters.
std::u16string DistinctCharacters(std::u16string_view text) {
  std::bitset<0x10000> seen;
  std::u16string distinct;
  for (const char16_t c : text)
    if (!seen.test(c)) seen.set(c), distinct.push_back(c);
  return distinct;
}

// The rows of the cell that the characters ink, found by printing them on the box and reading its
// pixels back.
std::vector<bool> PrintedInk(platform::Surface& box, std::u16string_view characters, int last_column,
                             int last_row) {
  box.Clear();
  for (std::size_t i = 0; i < characters.size(); ++i) {
    box.SetCurrentX(0);
    box.SetCurrentY(0);
    box.Print(characters.substr(i, 1));
  }
  std::vector<bool> inked(static_cast<std::size_t>(std::max(last_row + 1, 0)));
  for (int y = 0; y <= last_row; ++y)
    for (int x = 0; x <= last_column; ++x)
      if (box.Point(x, y) == 0) {
        inked[static_cast<std::size_t>(y)] = true;
        break;
      }
  return inked;
}

InkRows ScanInk(platform::Surface& box, std::u16string_view text) {
  const std::u16string characters = DistinctCharacters(text);
  const double cell_rows = box.TextHeight(u"0");
  const int last_row = RoundToPixels(cell_rows - 1);
  const int last_column = RoundToPixels(box.TextWidth(u"0") - 1);
  // Beyond the box there is no ink to find: a huge font's cell is scanned only as far as the box.
  const int last_scanned_row = std::min(last_row, RoundToPixels(box.ScaleHeight()));
  const int last_scanned_column = std::min(last_column, RoundToPixels(box.ScaleWidth()));
  // A box that knows its glyphs' ink says so without drawing them.
  std::optional<std::vector<bool>> inked = box.InkAtOrigin(characters, last_scanned_column, last_scanned_row);
  if (!inked) inked = PrintedInk(box, characters, last_scanned_column, last_scanned_row);
  int first = kNoInkRow, last = 0, ink_rows = 0;
  for (int y = 0; y <= last_scanned_row; ++y) {
    if (!(*inked)[static_cast<std::size_t>(y)]) continue;
    first = std::min(first, y);
    last = std::max(last, y);
    ++ink_rows;
  }
  if (first == kNoInkRow) {
    // Nothing of the text shows in the cell: the whole cell counts as ink, so the layouts keep
    // its room and place the text by its cell.
    first = 0;
    last = last_row;
    ink_rows = last_row + 1;
  }
  return {first, last, ink_rows, cell_rows};
}

} // namespace

void MeasureTextInk(ControlState& state, platform::ControlHost& host, platform::Surface* printer) {
  const std::u16string_view text = IsBlank(state.DisplayText) ? std::u16string_view(u"0") : state.DisplayText;
  platform::Surface& box = host.MeasuringBox();
  const platform::FontRef source = Target(host, printer).GetFont();
  const platform::FontRef font = box.GetFont();
  font->SetName(source->Name());
  font->SetSize(source->Size());
  font->SetBold(source->Bold());
  font->SetItalic(source->Italic());
  font->SetWeight(source->Weight());
  box.SetScaleMode(platform::kUnitPixels);
  const std::string key = InkKey(box, *font, text);
  InkRows ink;
  if (const auto found = key.empty() ? ink_rows_kept.end() : ink_rows_kept.find(key);
      found != ink_rows_kept.end()) {
    ink = found->second;
  } else {
    ink = ScanInk(box, text);
    if (!key.empty()) {
      if (ink_rows_kept.size() >= kInkRowsKept) ink_rows_kept.clear();
      ink_rows_kept.emplace(key, ink);
    }
  }
  const auto [first, last, ink_rows, cell_rows] = ink;

  if (printer == nullptr) {
    state.InkTop = ToByte(first);
    state.InkBottom = ToByte(RoundToPixels(cell_rows) - last - 1);
    state.InkHeight = ToByte(ink_rows);
    return;
  }
  const double printer_cell = printer->TextHeight(u"0");
  state.PrinterInkTop = static_cast<float>(printer_cell * first / cell_rows);
  state.PrinterInkBottom = static_cast<float>(printer_cell * (cell_rows - last - 1) / cell_rows);
  state.PrinterInkHeight = static_cast<float>(printer_cell * ink_rows / cell_rows);
}

std::int16_t RotatedFontHeight(const ControlState& state, platform::ControlHost& host,
                               platform::Surface* printer) {
  // Upper bounds of the sizes in points and the pixel height of their nearest whole point size
  // at 96 pixels per inch.
  static constexpr std::array<std::pair<float, std::int16_t>, 19> kHeights{{
      {6.5f, -8},   {7.5f, -9},   {8.5f, -11},  {9.5f, -12},  {10.5f, -13}, {11.5f, -15}, {12.5f, -16},
      {13.5f, -17}, {14.5f, -19}, {15.5f, -20}, {16.5f, -21}, {17.5f, -23}, {18.5f, -24}, {19.5f, -25},
      {20.5f, -27}, {21.5f, -28}, {22.5f, -29}, {23.5f, -31}, {24.5f, -32},
  }};
  const float size = Target(host, printer).GetFont()->Size();
  double height = 0;
  if (const auto row = std::ranges::find_if(kHeights, [&](const auto& r) { return size <= r.first; });
      row != kHeights.end()) {
    height = row->second;
  } else if (size > kHeights.back().first) {
    // Beyond the table the same rule holds: the mapper's default height would draw the turned
    // text smaller than the upright text whose ink made the bars' room.
    const double whole_points = std::ceil(static_cast<double>(size) - 0.5);
    height = -RoundHalfEven(whole_points * kTablePixelsPerInch / kPointsPerInch);
  } else {
    return 0; // NaN: the mapper's choice
  }
  // A printer scales the 96-dpi heights to its own dots itself; the screen's pixels are its own.
  if (printer == nullptr && state.TwipsPerPixelY > 0)
    height = RoundHalfEven(height * (kTwipsPerInch / state.TwipsPerPixelY) / kTablePixelsPerInch);
  return static_cast<std::int16_t>(std::clamp(height, -32767.0, -1.0));
}

void RotatePrinterLine(const ControlState& state, float& x1, float& y1, float& x2, float& y2, float along,
                       float across) {
  const auto map = [&](float& x, float& y) {
    const double u = x, v = y;
    switch (state.Orientation) {
    case qv_0:
      return;
    case qv_90:
      x = static_cast<float>(v), y = static_cast<float>(along - u);
      return;
    case qv_180:
      x = static_cast<float>(along - u), y = static_cast<float>(across - v);
      return;
    case qv_270:
      x = static_cast<float>(across - v), y = static_cast<float>(u);
      return;
    default:
      x = 0, y = 0;
    }
  };
  const bool second_point = x2 != static_cast<float>(kNoSecondPoint);
  map(x1, y1);
  if (second_point) map(x2, y2);
}

void OutputText(ControlState& state, platform::ControlHost& host, std::u16string_view text,
                platform::Surface* printer, float along, float across, float origin_x, float origin_y) {
  platform::Surface& surface = Target(host, printer);
  double x = 0, y = 0;
  if (printer == nullptr) {
    std::int32_t ix = RoundToInt32(surface.CurrentX()), iy = RoundToInt32(surface.CurrentY());
    std::int32_t none = kNoSecondPoint, unused = 0;
    RotateLine(state, host, ix, iy, none, unused);
    x = ix, y = iy;
  } else {
    float fx = static_cast<float>(surface.CurrentX() - origin_x),
          fy = static_cast<float>(surface.CurrentY() - origin_y);
    float none = kNoSecondPoint, unused = 0;
    RotatePrinterLine(state, fx, fy, none, unused, along, across);
    x = static_cast<double>(fx) + origin_x, y = static_cast<double>(fy) + origin_y;
  }

  const bool turned = state.Orientation != qv_0;
  platform::FontHandle created = 0, previous = 0;
  if (turned) {
    const platform::FontRef font = surface.GetFont();
    platform::LogFont log_font;
    log_font.height = RotatedFontHeight(state, host, printer);
    log_font.escapement = log_font.orientation = EscapementOf(state.Orientation);
    log_font.weight = font->Weight();
    log_font.italic = font->Italic();
    log_font.face_name = font->Name().substr(0, 31);
    created = surface.CreateFontIndirect(log_font);
    previous = surface.SelectObject(created);
  }
  // The turned font never outlives this call, whatever the surface throws.
  struct Restore {
    platform::Surface& surface;
    platform::FontHandle created, previous;
    ~Restore() {
      if (created == 0) return;
      surface.SelectObject(previous);
      surface.DeleteObject(created);
    }
  } restore{surface, created, previous};
  surface.SetCurrentX(x);
  surface.SetCurrentY(y);
  surface.Print(text);
}

void FitUpcEanDigitFont(ControlState& state, platform::ControlHost& host, platform::Surface* printer) {
  const RetailGeometry* geometry = TraitsOf(state.BarCodeStyle).retail;
  if (geometry == nullptr) return;
  const std::u16string zeros(static_cast<std::size_t>(geometry->fit_digits), u'0');
  platform::Surface& target = Target(host, printer);
  const platform::FontRef font = target.GetFont();
  const FontSizeScope noted(font);

  const double module = printer != nullptr
                            ? static_cast<double>(state.PrinterLineWidth)
                            : host.ControlSurface().ScaleX(PixelsPerModule(state), platform::kUnitPixels,
                                                           state.PrinterScaleMode);
  const double target_width =
      target.ScaleX(module * geometry->fit_modules, state.PrinterScaleMode, target.ScaleMode());
  const double allowed = target_width + kFitTolerance * std::max(1.0, std::abs(target_width));

  // The answer depends on nothing but the measure, the font and the width allowed: it is kept.
  const std::string measure = target.TextMeasureKey();
  DigitFitKey key{measure, font->Name(), font->Weight(), font->Italic(), zeros, allowed};
  if (!measure.empty()) {
    const std::lock_guard lock(digit_fits_mutex);
    if (const auto found = digit_fits.find(key); found != digit_fits.end()) {
      state.PrinterDigitFontSize = found->second;
      return;
    }
  }
  // A new process finds it where an earlier one kept it, the font file and libraries unchanged.
  std::string kept_key;
  if (!measure.empty()) {
    kept_key = target.KeptMeasureKey();
    if (!kept_key.empty()) {
      char allowed_text[32];
      std::snprintf(allowed_text, sizeof allowed_text, "%a", allowed);
      kept_key = "digit-fit\t" + kept_key + '\t' + platform::ToUtf8(key.font_name) + '\t' +
                 std::to_string(key.weight) + (key.italic ? "\ti\t" : "\tr\t") +
                 platform::ToUtf8(key.sample) + '\t' + allowed_text;
      if (const std::optional<float> found = target.FindKeptMeasure(kept_key)) {
        state.PrinterDigitFontSize = *found;
        const std::lock_guard lock(digit_fits_mutex);
        if (digit_fits.size() >= kDigitFitLimit) digit_fits.clear();
        digit_fits.emplace(std::move(key), *found);
        return;
      }
    }
  }
  float size = 0, previous = 0;
  do {
    previous = size;
    size = static_cast<float>(static_cast<double>(size) + 0.1);
    font->SetSize(size);
  } while (target.TextWidth(zeros) <= allowed && size < kLargestDigitFontPoints);
  state.PrinterDigitFontSize = previous;
  if (!measure.empty()) {
    const std::lock_guard lock(digit_fits_mutex);
    // Each control's few resolutions and fonts give a handful of keys; the bound is for hosts
    // that walk through many widths.
    if (digit_fits.size() >= kDigitFitLimit) digit_fits.clear();
    digit_fits.emplace(std::move(key), previous);
  }
  if (!kept_key.empty()) target.KeepMeasure(kept_key, previous);
}

void DrawScreenText(ControlState& state, platform::ControlHost& host) {
  platform::Surface& surface = host.ControlSurface();
  const std::u16string& text = state.DisplayText;
  const double available = (IsHorizontal(state) ? surface.ScaleWidth() : surface.ScaleHeight()) -
                           state.BorderLeft - state.BorderRight;
  const std::uint8_t ink_rows = ToByte(state.InkHeight + state.InkTop);
  const double top =
      ExtentAcross(state, host) - ink_rows * static_cast<double>(state.TwipsPerPixelY) - state.BorderBottom;

  const auto print_at = [&](double x, std::u16string_view part) {
    surface.SetCurrentX(x);
    surface.SetCurrentY(top);
    OutputText(state, host, part, nullptr);
  };
  if (state.TextAlignment == qv_Justify && text.size() > 1) {
    const double pitch = (available - surface.TextWidth(std::u16string_view(text).substr(text.size() - 1))) /
                         static_cast<double>(text.size() - 1);
    for (std::size_t i = 0; i < text.size(); ++i)
      print_at(state.BorderLeft + static_cast<double>(i) * pitch, std::u16string_view(text).substr(i, 1));
    return;
  }
  switch (state.TextAlignment) {
  case qv_Left:
    print_at(state.BorderLeft, text);
    return;
  case qv_Right:
    print_at(ExtentAlong(state, host) - surface.TextWidth(text) - state.BorderRight, text);
    return;
  case qv_Center:
  case qv_Justify:
    print_at(state.BorderLeft + RoundToInt32(available - surface.TextWidth(text)) / 2, text);
    return;
  default:
    return;
  }
}

} // namespace quorvel
