// The facade, and the control with its property table that a host uses, from the installed headers.
#include <cstdio>
#include <quorvel/control/barcode.h>
#include <quorvel/control/properties.h>
#include <quorvel/quorvel.h>

int main() {
  const quorvel::PropertyInfo* style = quorvel::FindProperty("BarCodeStyle");
  if (!style || style->type != quorvel::PropertyType::kEnumeration) return 1;
  void (quorvel::BarCode::*rebuild)() = &quorvel::BarCode::RebuildBarcode; // links against the control
  if (!rebuild) return 1;
  quorvel::Symbol symbol("EAN13", "400638133393");
  try {
    symbol.Set("NoSuchProperty", "1");
    return 1;
  } catch (const quorvel::Error&) {
    // the one exception type crosses the library's boundary
  }
  if (!symbol.Save("consumer.png")) return 1;
  std::puts("ok");
  return 0;
}
