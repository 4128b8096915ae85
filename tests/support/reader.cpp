/*
 * Decodes pictures with ZXing. A module string is first painted as black bars on white by
 * ModulesImage, while a drawn picture goes straight to Read. Read turns the pixels to grey, limits
 * the search to the one symbology asked for and copies the result into a Reading.
 */
#include "support/reader.h"

#include <ZXing/ReadBarcode.h>
#include <vector>

namespace quorvel::testing {

namespace {

ZXing::BarcodeFormat FormatOf(Symbology symbology) {
  using F = ZXing::BarcodeFormat;
  switch (symbology) {
  case Symbology::Code39:
    return F::Code39;
  case Symbology::Code93:
    return F::Code93;
  case Symbology::Code128:
    return F::Code128;
  case Symbology::Ean13:
    return F::EAN13;
  case Symbology::Ean8:
    return F::EAN8;
  case Symbology::UpcA:
    return F::UPCA;
  case Symbology::UpcE:
    return F::UPCE;
  case Symbology::Itf:
    return F::ITF;
  case Symbology::Codabar:
    return F::Codabar;
  }
  return F::None;
}

} // namespace

platform::Image ModulesImage(std::u16string_view modules, int pixels_per_module, int height) {
  constexpr int kQuietModules = 15;
  platform::Image image;
  // The quiet zone is added at both ends: 95 modules at 3 pixels give (95 + 30) * 3 = 375 pixels.
  image.width = (static_cast<int>(modules.size()) + 2 * kQuietModules) * pixels_per_module;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(image.width) * height, 0xFFFFFF);
  for (std::size_t m = 0; m < modules.size(); ++m) {
    if (modules[m] != u'1') continue;
    // The first module starts after the left quiet zone, at x = 45 for 3 pixels a module. The bars
    // fill the full height.
    const int x0 = (kQuietModules + static_cast<int>(m)) * pixels_per_module;
    for (int y = 0; y < height; ++y)
      for (int x = x0; x < x0 + pixels_per_module; ++x)
        image.pixels[static_cast<std::size_t>(y) * image.width + x] = 0;
  }
  return image;
}

Reading Read(const platform::Image& image, Symbology symbology, const ReadOptions& options) {
  std::vector<std::uint8_t> luminance(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t p = image.pixels[i];
    luminance[i] = ZXing::RGBToLum((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // The view only points at the luminance values, so the vector must live until ReadBarcode has
  // returned.
  const ZXing::ImageView view(luminance.data(), image.width, image.height, ZXing::ImageFormat::Lum);
  ZXing::DecodeHints hints;
  hints.setFormats(FormatOf(symbology));
  hints.setTryHarder(true);
  // Lets pictures drawn at 90 or 270 degrees be read as well.
  hints.setTryRotate(true);
  hints.setTryCode39ExtendedMode(options.code39_full_ascii);
  hints.setReturnCodabarStartEnd(options.codabar_start_stop);
  hints.setValidateITFCheckSum(options.itf_check_sum);
  // With Require, a main symbol without an add-on is not reported at all.
  hints.setEanAddOnSymbol(options.require_add_on ? ZXing::EanAddOnSymbol::Require
                                                 : ZXing::EanAddOnSymbol::Ignore);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  Reading reading;
  reading.found = result.isValid();
  // When nothing was read, both strings stay empty.
  if (reading.found) {
    reading.text = result.text();
    reading.symbology_identifier = result.symbologyIdentifier();
  }
  return reading;
}

Reading ReadModules(std::u16string_view modules, Symbology symbology, const ReadOptions& options) {
  return Read(ModulesImage(modules), symbology, options);
}

} // namespace quorvel::testing
