// The property store loader, and the control reading what it loaded.
#include "headless/json_store.h"
#include "tests/fuzz/fuzz_control.h"

#include <string_view>

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto store = platform::JsonPropertyStore::Parse(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    fuzz::FuzzControl f;
    f.control->ReadProperties(store);
    f.control->Show();
    // What was read goes out again as text that reads back.
    platform::JsonPropertyStore saved("saved.json");
    f.control->WriteProperties(saved);
    platform::JsonPropertyStore::Parse(saved.ToJson(), "saved.json");
  } catch (const Error&) {
  }
  return 0;
}
