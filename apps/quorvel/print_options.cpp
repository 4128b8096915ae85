/*
 * Turns the texts of a print request into numbers and takes the print file from opening to
 * writing. CreatePrinter builds its page with ParsePageSize and picks the drawing target by the
 * file's name. Once the drawing is done, FinishPrint must get a request with the same file, since
 * the name decides again whether the printer finishes its own file or its raster image becomes a
 * ZPL label. ResolveAt and ResolveLength convert through the surface's scale, so they need a
 * printer that already exists.
 */
#include "apps/quorvel/print_options.h"

#include "apps/quorvel/zpl.h"
#include "headless/whole_file.h"
#include "platform/error.h"

#include <CLI/Error.hpp>
#include <cmath>
#include <cstdio>

namespace quorvel::apps {

namespace {} // namespace

platform::PageSetup ParsePageSize(const PrintRequest& request) {
  platform::PageSetup page;
  if (!request.page.empty()) {
    Length width, height;
    ParseLengthPair("--page", request.page, "xX", 1, kLargestPageMm, width, height);
    page.width_mm = width.MillimetresOr(1);
    page.height_mm = height.MillimetresOr(1);
    // Tested after the conversion to millimetres, so a page given in another unit meets the same
    // bound.
    if (page.width_mm < kSmallestPageMm || page.height_mm < kSmallestPageMm)
      throw CLI::ValidationError("--page", "\"" + Shortened(request.page) +
                                               "\" is smaller than the least page of 1 mm");
  }
  page.dots_per_inch = request.dots_per_inch;
  return page;
}

std::shared_ptr<platform::PrinterSurface> CreatePrinter(const PrintRequest& request) {
  platform::PageSetup page = ParsePageSize(request);
  if (IsZplPath(request.file)) {
    // Zero means that no resolution was asked for; the other formats hand it on as it is.
    if (page.dots_per_inch == 0) page.dots_per_inch = kLabelPrinterDotsPerInch;
    return std::make_shared<platform::PrinterSurface>(platform::PrintTarget::kPng, request.file, page);
  }
  platform::PrintTarget target;
  try {
    target = platform::PrintTargetForPath(request.file);
  } catch (const Error&) {
    // Thrown anew because the list must also name .zpl, which is handled above and never reaches
    // PrintTargetForPath.
    throw Error("cannot print to \"" + Shortened(request.file) +
                "\": the name must end in .pdf, .svg, .ps, .png or .zpl");
  }
  return std::make_shared<platform::PrinterSurface>(target, request.file, page);
}

void FinishPrint(platform::PrinterSurface& printer, const PrintRequest& request,
                 const std::string& labels_before) {
  if (!IsZplPath(request.file)) {
    printer.Finish();
    return;
  }
  // The raster page is never finished as a picture of its own.
  const std::string label = labels_before + ZplLabel(printer.GetImage());
  platform::WriteWholeFile(request.file, {reinterpret_cast<const std::uint8_t*>(label.data()), label.size()});
}

PagePoint ResolveAt(const PrintRequest& request, const platform::Surface& printer, std::int32_t scale_mode) {
  Length x, y;
  ParseLengthPair("--at", request.at, ",", 0, kLargestPageMm, x, y, true);
  const auto in_units = [&](const Length& length) {
    return static_cast<float>(
        length.HasUnit() ? printer.ScaleX(length.Millimetres(), platform::kUnitMillimeters, scale_mode)
                         : length.value);
  };
  const PagePoint at{in_units(x), in_units(y)};
  // Checked after the conversion, since the size of a bare number depends on scale_mode. The
  // negated comparison also refuses NaN, and the absolute value lets a position be negative.
  for (const float value : {at.x, at.y})
    if (!(std::abs(printer.ScaleX(value, scale_mode, platform::kUnitMillimeters)) <= kLargestPageMm))
      throw CLI::ValidationError("--at", "\"" + Shortened(request.at) + "\" lies beyond any page");
  return at;
}

float ResolveLength(const std::optional<Length>& length, const platform::Surface& printer,
                    std::int32_t scale_mode) {
  if (!length) return 0;
  if (!length->HasUnit()) return static_cast<float>(length->value);
  return static_cast<float>(printer.ScaleX(length->Millimetres(), platform::kUnitMillimeters, scale_mode));
}

} // namespace quorvel::apps
