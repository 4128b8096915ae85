// The property-by-name parser: any name, any text, then the write.
#include "tests/fuzz/fuzz_control.h"

#include <string>

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::string name = input.Text();
  // The first byte is the name's length, and whatever follows the name is the value: the bytes 4,
  // F, o, n, t, 1, 2 give the name Font and the text 12.
  const std::string text = input.Rest();
  fuzz::FuzzControl f;
  try {
    f.control->InitProperties();
    f.control->Show();
    const PropertyInfo& property = RequireProperty(name);
    const PropertyValue value = ParsePropertyValue(property, text);
    WritePropertyByName(*f.control, property.name, value);
    if (property.readable) ReadPropertyByName(*f.control, property.name);
  } catch (const Error&) {
  }
  return 0;
}
