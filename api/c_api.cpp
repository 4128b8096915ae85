#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <quorvel/quorvel.h>
#include <quorvel/quorvel_c.h>
#include <string>

struct quorvel_symbol {
  quorvel::Symbol symbol;
  // The texts handed out, kept until the symbol next changes.
  std::string reason, output, check_code, isbn_line, country, modules, got;
};

namespace {

thread_local std::string last_error;

int Fail(std::string message) {
  last_error = std::move(message);
  return QUORVEL_ERROR;
}

// Runs a call with the exceptions turned into QUORVEL_ERROR and the last error text.
template <typename Call> int Guarded(const char* name, Call&& call) {
  try {
    last_error.clear();
    return call();
  } catch (const std::bad_alloc&) {
    return Fail(std::string(name) + ": out of memory");
  } catch (const std::exception& e) {
    return Fail(e.what());
  } catch (...) {
    return Fail(std::string(name) + ": unknown failure");
  }
}

bool Missing(const void* argument, const char* call, const char* what) {
  if (argument) return false;
  Fail(std::string(call) + ": " + what + " is null");
  return true;
}

// What a rejected symbol reports.
int Rejected(const quorvel_symbol* symbol) {
  last_error = symbol->symbol.Reason();
  return QUORVEL_REJECTED;
}

quorvel::PrintSettings ToPrintSettings(const quorvel_print_settings* settings) {
  if (!settings) return {};
  return {.x_mm = settings->x_mm,
          .y_mm = settings->y_mm,
          .module_mm = settings->module_mm,
          .height_mm = settings->height_mm,
          .page_width_mm = settings->page_width_mm,
          .page_height_mm = settings->page_height_mm,
          .dots_per_inch = settings->dots_per_inch};
}

int HandOver(const std::vector<std::uint8_t>& data, unsigned char** bytes, size_t* size) {
  auto* copy = static_cast<unsigned char*>(std::malloc(data.empty() ? 1 : data.size()));
  if (!copy) return Fail("out of memory");
  std::memcpy(copy, data.data(), data.size());
  *bytes = copy;
  *size = data.size();
  return QUORVEL_OK;
}

const char* Kept(quorvel_symbol* symbol, std::string quorvel_symbol::*slot, std::string value) {
  if (!symbol) return "";
  symbol->*slot = std::move(value);
  return (symbol->*slot).c_str();
}

} // namespace

extern "C" {

const char* quorvel_last_error(void) {
  return last_error.c_str();
}

quorvel_symbol* quorvel_symbol_new(const char* style, const char* data) {
  quorvel_symbol* made = nullptr;
  Guarded("quorvel_symbol_new", [&]() -> int {
    if (Missing(style, "quorvel_symbol_new", "the style")) return QUORVEL_ERROR;
    made = new quorvel_symbol{quorvel::Symbol(style, data ? data : ""), {}, {}, {}, {}, {}, {}, {}};
    return QUORVEL_OK;
  });
  return made;
}

void quorvel_symbol_free(quorvel_symbol* symbol) {
  delete symbol;
}

int quorvel_symbol_set_style(quorvel_symbol* symbol, const char* style) {
  return Guarded("quorvel_symbol_set_style", [&]() -> int {
    if (Missing(symbol, "quorvel_symbol_set_style", "the symbol") ||
        Missing(style, "quorvel_symbol_set_style", "the style"))
      return QUORVEL_ERROR;
    symbol->symbol.SetStyle(style);
    return QUORVEL_OK;
  });
}

int quorvel_symbol_set_data(quorvel_symbol* symbol, const char* data) {
  return Guarded("quorvel_symbol_set_data", [&]() -> int {
    if (Missing(symbol, "quorvel_symbol_set_data", "the symbol")) return QUORVEL_ERROR;
    symbol->symbol.SetData(data ? data : "");
    return QUORVEL_OK;
  });
}

int quorvel_symbol_set(quorvel_symbol* symbol, const char* property, const char* value) {
  return Guarded("quorvel_symbol_set", [&]() -> int {
    if (Missing(symbol, "quorvel_symbol_set", "the symbol") ||
        Missing(property, "quorvel_symbol_set", "the property name") ||
        Missing(value, "quorvel_symbol_set", "the value"))
      return QUORVEL_ERROR;
    symbol->symbol.Set(property, value);
    return QUORVEL_OK;
  });
}

const char* quorvel_symbol_get(quorvel_symbol* symbol, const char* property) {
  const char* text = nullptr;
  Guarded("quorvel_symbol_get", [&]() -> int {
    if (Missing(symbol, "quorvel_symbol_get", "the symbol") ||
        Missing(property, "quorvel_symbol_get", "the property name"))
      return QUORVEL_ERROR;
    text = Kept(symbol, &quorvel_symbol::got, symbol->symbol.Get(property));
    return QUORVEL_OK;
  });
  return text;
}

int quorvel_symbol_resize(quorvel_symbol* symbol, int width_pixels, int height_pixels) {
  return Guarded("quorvel_symbol_resize", [&]() -> int {
    if (Missing(symbol, "quorvel_symbol_resize", "the symbol")) return QUORVEL_ERROR;
    symbol->symbol.Resize(width_pixels, height_pixels);
    return QUORVEL_OK;
  });
}

int quorvel_symbol_valid(const quorvel_symbol* symbol) {
  return symbol && symbol->symbol.Valid() ? 1 : 0;
}

// The outputs are only conversions of text the symbol holds; only memory can fail, and then the
// caller gets "" rather than an exception.
#define QUORVEL_OUTPUT(function, slot, getter)                                                               \
  const char* function(quorvel_symbol* symbol) {                                                             \
    const char* text = "";                                                                                   \
    Guarded(#function, [&] {                                                                                 \
      if (symbol) text = Kept(symbol, &quorvel_symbol::slot, symbol->symbol.getter());                       \
      return QUORVEL_OK;                                                                                     \
    });                                                                                                      \
    return text;                                                                                             \
  }
QUORVEL_OUTPUT(quorvel_symbol_reason, reason, Reason)
QUORVEL_OUTPUT(quorvel_symbol_output, output, Output)
QUORVEL_OUTPUT(quorvel_symbol_check_code, check_code, CheckCode)
QUORVEL_OUTPUT(quorvel_symbol_isbn_line, isbn_line, IsbnLine)
QUORVEL_OUTPUT(quorvel_symbol_country, country, Country)
QUORVEL_OUTPUT(quorvel_symbol_modules, modules, Modules)
#undef QUORVEL_OUTPUT

int quorvel_symbol_save(quorvel_symbol* symbol, const char* path) {
  return Guarded("quorvel_symbol_save", [&]() -> int {
    if (Missing(symbol, "quorvel_symbol_save", "the symbol") ||
        Missing(path, "quorvel_symbol_save", "the path"))
      return QUORVEL_ERROR;
    return symbol->symbol.Save(path) ? QUORVEL_OK : Rejected(symbol);
  });
}

int quorvel_symbol_picture(quorvel_symbol* symbol, const char* format, unsigned char** bytes, size_t* size) {
  return Guarded("quorvel_symbol_picture", [&]() -> int {
    if (Missing(symbol, "quorvel_symbol_picture", "the symbol") ||
        Missing(format, "quorvel_symbol_picture", "the format") ||
        Missing(bytes, "quorvel_symbol_picture", "the bytes pointer") ||
        Missing(size, "quorvel_symbol_picture", "the size pointer"))
      return QUORVEL_ERROR;
    *bytes = nullptr;
    *size = 0;
    const auto picture = symbol->symbol.Picture(format);
    if (!symbol->symbol.Valid()) return Rejected(symbol);
    return HandOver(picture, bytes, size);
  });
}

quorvel_print_settings quorvel_print_defaults(void) {
  const quorvel::PrintSettings defaults;
  return {defaults.x_mm,          defaults.y_mm,           defaults.module_mm,    defaults.height_mm,
          defaults.page_width_mm, defaults.page_height_mm, defaults.dots_per_inch};
}

int quorvel_symbol_print(quorvel_symbol* symbol, const char* path, const quorvel_print_settings* settings) {
  return Guarded("quorvel_symbol_print", [&]() -> int {
    if (Missing(symbol, "quorvel_symbol_print", "the symbol") ||
        Missing(path, "quorvel_symbol_print", "the path"))
      return QUORVEL_ERROR;
    return symbol->symbol.Print(path, ToPrintSettings(settings)) ? QUORVEL_OK : Rejected(symbol);
  });
}

int quorvel_symbol_print_bytes(quorvel_symbol* symbol, const char* format,
                               const quorvel_print_settings* settings, unsigned char** bytes, size_t* size) {
  return Guarded("quorvel_symbol_print_bytes", [&]() -> int {
    if (Missing(symbol, "quorvel_symbol_print_bytes", "the symbol") ||
        Missing(format, "quorvel_symbol_print_bytes", "the format") ||
        Missing(bytes, "quorvel_symbol_print_bytes", "the bytes pointer") ||
        Missing(size, "quorvel_symbol_print_bytes", "the size pointer"))
      return QUORVEL_ERROR;
    *bytes = nullptr;
    *size = 0;
    const auto page = symbol->symbol.PrintBytes(format, ToPrintSettings(settings));
    if (!symbol->symbol.Valid()) return Rejected(symbol);
    return HandOver(page, bytes, size);
  });
}

void quorvel_free(void* bytes) {
  std::free(bytes);
}

} // extern "C"
