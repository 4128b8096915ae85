// Encoders and drawing through the control: style, properties, extent and input from the bytes.
#include "core/text.h"
#include "symbologies/styles.h"
#include "tests/fuzz/fuzz_control.h"

#include <algorithm>

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const auto styles = Styles();
  const std::uint8_t style_byte = input.Byte();
  // A few numbers outside the table as well.
  const std::int32_t style =
      style_byte < 0xF0 ? styles[style_byte % styles.size()].number : style_byte - 0xF8;
  const std::uint8_t dpi_byte = input.Byte();
  const float twips_per_pixel = 1440.0f / static_cast<float>(48 + dpi_byte % 200);
  const float width = static_cast<float>(input.Byte() * 64 + 15);
  const float height = static_cast<float>(input.Byte() * 32 + 15);
  fuzz::FuzzControl f(twips_per_pixel, width, height);
  try {
    f.control->InitProperties();
    f.control->Show();
    f.WriteProperties(input);
    f.control->SetInputAndStyle(platform::FromUtf8(input.Text()), style);
    if (input.Byte() & 1) f.control->SetDemoInput();
    if (f.control->ValidInput()) f.control->Picture();
  } catch (const Error&) {
  }
  return 0;
}
