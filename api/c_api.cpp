/*
 * Wraps quorvel::Symbol for C callers: arguments are checked, the C++ method runs, and its result
 * comes back as a status code, a text or a block of bytes. Calls that make a symbol go through
 * Made and others through Guarded, which turn exceptions into a null symbol or QUORVEL_ERROR and
 * leave the text in last_error. Texts handed out live in the quorvel_symbol they came from, while
 * byte blocks pass to the caller, who gives them back to quorvel_free. Both error texts are per
 * thread, so an error has to be read on the thread that made the call.
 */
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <quorvel/quorvel.h>
#include <quorvel/quorvel_c.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The C handle. It holds a string for each text output, since a char pointer needs storage that
// outlives the call returning it.
struct quorvel_symbol {
  quorvel::Symbol symbol;
  // The texts handed out, kept until the symbol next changes.
  std::string reason, output, check_code, isbn_line, country, modules, got;
};

namespace {

thread_local std::string last_error;
// Why the last call that makes a symbol gave none, for the calls handed that null symbol.
thread_local std::string null_reason;

int Fail(std::string message) {
  last_error = std::move(message);
  return QUORVEL_ERROR;
}

// Runs a call with the exceptions turned into QUORVEL_ERROR and the last error text.
template <typename Call> int Guarded(const char* name, Call&& call) {
  // The order of the handlers matters: bad_alloc derives from std::exception and would otherwise
  // be caught by the second one, without the name of the call in its text.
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

// Answers true with the error text already set, so a chain joined by || stops at the first null
// and names it: "quorvel_symbol_set: the value is null".
bool Missing(const void* argument, const char* call, const char* what) {
  if (argument) return false;
  Fail(std::string(call) + ": " + what + " is null");
  return true;
}

// Adds why the last call that makes a symbol failed on this thread, which shows the cause even
// when the program did not test that call's result.
bool MissingSymbol(const quorvel_symbol* symbol, const char* call) {
  if (symbol) return false;
  Fail(std::string(call) + ": the symbol is null" + (null_reason.empty() ? "" : "; " + null_reason));
  return true;
}

// The facade's advice on a UPC-A number read another way ends its reason; in C it names C's ways
// out. The input quoted before it is the caller's own text and stays as given.
std::string InCTerms(std::string text) {
  // Must match, letter for letter, the end of the refusal that Symbol::Impl::Review builds; after
  // a change of wording there the text would pass through unchanged.
  constexpr std::string_view kFacade = "use Symbol::FromNumber, or Symbol::AsControlInput for this reading";
  constexpr std::string_view kC =
      "use quorvel_symbol_from_number, or quorvel_symbol_new_control_input for this reading";
  if (text.ends_with(kFacade)) text.replace(text.size() - kFacade.size(), kFacade.size(), kC);
  return text;
}

// Runs a call that makes a symbol; on failure the reason is kept for the calls given the null.
template <typename Make> quorvel_symbol* Made(const char* name, Make&& make) {
  quorvel_symbol* made = nullptr;
  Guarded(name, [&]() -> int {
    // When make throws, the language frees the memory of the unfinished handle and made stays
    // null, which is the sign of failure tested below.
    made = new quorvel_symbol{make(), {}, {}, {}, {}, {}, {}, {}};
    return QUORVEL_OK;
  });
  // Read after Guarded has returned, when last_error holds this failure. Later calls clear
  // last_error but not null_reason, so the cause outlives them.
  if (made)
    null_reason.clear();
  else
    null_reason = std::string(name) + " failed: " + last_error;
  return made;
}

// The registry's names as C texts, made once.
struct StyleTexts {
  std::vector<std::string> names, display_names, aliases;
};
const StyleTexts& Texts() {
  // A static local is built once, on first use, and is const afterwards, so the c_str pointers
  // given out stay good. The lists are indexed by position, which equals the style number as long
  // as Symbol::Styles lists the numbers from 0 without a gap.
  static const StyleTexts texts = [] {
    StyleTexts made;
    for (const quorvel::StyleDescription& style : quorvel::Symbol::Styles()) {
      made.names.push_back(style.name);
      made.display_names.push_back(style.display_name);
      std::string joined;
      for (const std::string& alias : style.aliases)
        joined += (joined.empty() ? "" : ", ") + alias;
      made.aliases.push_back(joined);
    }
    return made;
  }();
  return texts;
}

const char* StyleText(const std::vector<std::string>& texts, int number) {
  // The sign is tested before the cast, as a negative int would turn into a very large unsigned
  // number.
  if (number < 0 || static_cast<std::size_t>(number) >= texts.size()) return nullptr;
  return texts[static_cast<std::size_t>(number)].c_str();
}

// What a rejected symbol reports.
int Rejected(const quorvel_symbol* symbol) {
  last_error = InCTerms(symbol->symbol.Reason());
  return QUORVEL_REJECTED;
}

quorvel::PrintSettings ToPrintSettings(const quorvel_print_settings* settings) {
  // Empty braces give the defaults written in PrintSettings. A struct that is given is taken as it
  // is, so a page width of 0 does not become the A4 width.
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
  // Allocated with malloc to pair with the free in quorvel_free. One byte is asked for when there
  // is no data, since malloc(0) may return null and that would look like a lack of memory.
  auto* copy = static_cast<unsigned char*>(std::malloc(data.empty() ? 1 : data.size()));
  if (!copy) return Fail("out of memory");
  std::memcpy(copy, data.data(), data.size());
  *bytes = copy;
  *size = data.size();
  return QUORVEL_OK;
}

// Stores a text in the string chosen by the pointer to member and returns a pointer into it.
// Reading the country thus leaves the text of the reason in place.
const char* Kept(quorvel_symbol* symbol, std::string quorvel_symbol::*slot, std::string value) {
  if (!symbol) return "";
  symbol->*slot = std::move(value);
  return (symbol->*slot).c_str();
}

} // namespace

extern "C" {

// Stays outside Guarded, which would clear the very text being asked for.
const char* quorvel_last_error(void) {
  return last_error.c_str();
}

quorvel_symbol* quorvel_symbol_new(const char* style, const char* data) {
  return Made("quorvel_symbol_new", [&] {
    // Null is refused by throwing, because this lambda has to return a Symbol; Made turns the
    // throw into a null handle and a kept reason. Null data, by contrast, counts as an empty
    // input.
    if (!style) throw quorvel::Error("quorvel_symbol_new: the style is null");
    return quorvel::Symbol(style, data ? data : "");
  });
}

quorvel_symbol* quorvel_symbol_new_control_input(const char* style, const char* data) {
  return Made("quorvel_symbol_new_control_input", [&] {
    if (!style) throw quorvel::Error("quorvel_symbol_new_control_input: the style is null");
    return quorvel::Symbol::AsControlInput(style, data ? data : "");
  });
}

quorvel_symbol* quorvel_symbol_from_number(const char* number, const char* style) {
  return Made("quorvel_symbol_from_number", [&] {
    if (!number) throw quorvel::Error("quorvel_symbol_from_number: the number is null");
    return quorvel::Symbol::FromNumber(number, style ? style : "");
  });
}

quorvel_symbol* quorvel_symbol_from_gs1(const char* element_strings) {
  return Made("quorvel_symbol_from_gs1", [&] {
    if (!element_strings) throw quorvel::Error("quorvel_symbol_from_gs1: the element strings are null");
    return quorvel::Symbol::Gs1(element_strings);
  });
}

int quorvel_style_count(void) {
  return static_cast<int>(Texts().names.size());
}
const char* quorvel_style_name(int number) {
  return StyleText(Texts().names, number);
}
const char* quorvel_style_display_name(int number) {
  return StyleText(Texts().display_names, number);
}
const char* quorvel_style_aliases(int number) {
  return StyleText(Texts().aliases, number);
}

void quorvel_symbol_free(quorvel_symbol* symbol) {
  // Deleting null does nothing, so the result of a failed call can be passed here too.
  delete symbol;
}

int quorvel_symbol_set_style(quorvel_symbol* symbol, const char* style) {
  return Guarded("quorvel_symbol_set_style", [&]() -> int {
    if (MissingSymbol(symbol, "quorvel_symbol_set_style") ||
        Missing(style, "quorvel_symbol_set_style", "the style"))
      return QUORVEL_ERROR;
    symbol->symbol.SetStyle(style);
    return QUORVEL_OK;
  });
}

int quorvel_symbol_set_data(quorvel_symbol* symbol, const char* data) {
  return Guarded("quorvel_symbol_set_data", [&]() -> int {
    if (MissingSymbol(symbol, "quorvel_symbol_set_data")) return QUORVEL_ERROR;
    symbol->symbol.SetData(data ? data : "");
    return QUORVEL_OK;
  });
}

int quorvel_symbol_set(quorvel_symbol* symbol, const char* property, const char* value) {
  return Guarded("quorvel_symbol_set", [&]() -> int {
    if (MissingSymbol(symbol, "quorvel_symbol_set") ||
        Missing(property, "quorvel_symbol_set", "the property name") ||
        Missing(value, "quorvel_symbol_set", "the value"))
      return QUORVEL_ERROR;
    symbol->symbol.Set(property, value);
    return QUORVEL_OK;
  });
}

const char* quorvel_symbol_get(quorvel_symbol* symbol, const char* property) {
  // Null marks an error here, because an empty text is a proper value of a property; the output
  // calls below start from "" instead.
  const char* text = nullptr;
  Guarded("quorvel_symbol_get", [&]() -> int {
    if (MissingSymbol(symbol, "quorvel_symbol_get") ||
        Missing(property, "quorvel_symbol_get", "the property name"))
      return QUORVEL_ERROR;
    text = Kept(symbol, &quorvel_symbol::got, symbol->symbol.Get(property));
    return QUORVEL_OK;
  });
  return text;
}

int quorvel_symbol_resize(quorvel_symbol* symbol, int width_pixels, int height_pixels) {
  return Guarded("quorvel_symbol_resize", [&]() -> int {
    if (MissingSymbol(symbol, "quorvel_symbol_resize")) return QUORVEL_ERROR;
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
// Written out rather than made by the macro, as the reason passes through InCTerms. Guarded clears
// last_error here too, so quorvel_last_error has to be read before this call.
const char* quorvel_symbol_reason(quorvel_symbol* symbol) {
  const char* text = "";
  Guarded("quorvel_symbol_reason", [&] {
    if (symbol) text = Kept(symbol, &quorvel_symbol::reason, InCTerms(symbol->symbol.Reason()));
    return QUORVEL_OK;
  });
  return text;
}
QUORVEL_OUTPUT(quorvel_symbol_output, output, Output)
QUORVEL_OUTPUT(quorvel_symbol_check_code, check_code, CheckCode)
QUORVEL_OUTPUT(quorvel_symbol_isbn_line, isbn_line, IsbnLine)
QUORVEL_OUTPUT(quorvel_symbol_country, country, Country)
QUORVEL_OUTPUT(quorvel_symbol_modules, modules, Modules)
#undef QUORVEL_OUTPUT

int quorvel_symbol_save(quorvel_symbol* symbol, const char* path) {
  return Guarded("quorvel_symbol_save", [&]() -> int {
    if (MissingSymbol(symbol, "quorvel_symbol_save") || Missing(path, "quorvel_symbol_save", "the path"))
      return QUORVEL_ERROR;
    // Save returns false for rejected input only; a file that cannot be written arrives as an
    // exception and becomes QUORVEL_ERROR through Guarded.
    return symbol->symbol.Save(path) ? QUORVEL_OK : Rejected(symbol);
  });
}

int quorvel_symbol_picture(quorvel_symbol* symbol, const char* format, unsigned char** bytes, size_t* size) {
  return Guarded("quorvel_symbol_picture", [&]() -> int {
    if (MissingSymbol(symbol, "quorvel_symbol_picture") ||
        Missing(format, "quorvel_symbol_picture", "the format") ||
        Missing(bytes, "quorvel_symbol_picture", "the bytes pointer") ||
        Missing(size, "quorvel_symbol_picture", "the size pointer"))
      return QUORVEL_ERROR;
    *bytes = nullptr;
    *size = 0;
    // The outputs are already null and 0 here, so a failure from this point on leaves the caller a
    // pointer that quorvel_free accepts.
    const auto picture = symbol->symbol.Picture(format);
    if (!symbol->symbol.Valid()) return Rejected(symbol);
    return HandOver(picture, bytes, size);
  });
}

quorvel_print_settings quorvel_print_defaults(void) {
  const quorvel::PrintSettings defaults;
  // Filled by position, so the order has to be that of the fields in the C struct.
  return {defaults.x_mm,          defaults.y_mm,           defaults.module_mm,    defaults.height_mm,
          defaults.page_width_mm, defaults.page_height_mm, defaults.dots_per_inch};
}

int quorvel_symbol_print(quorvel_symbol* symbol, const char* path, const quorvel_print_settings* settings) {
  return Guarded("quorvel_symbol_print", [&]() -> int {
    if (MissingSymbol(symbol, "quorvel_symbol_print") || Missing(path, "quorvel_symbol_print", "the path"))
      return QUORVEL_ERROR;
    // Unlike a picture, a print works on the symbol's own settings: the printer's unit stays in
    // millimetres afterwards.
    return symbol->symbol.Print(path, ToPrintSettings(settings)) ? QUORVEL_OK : Rejected(symbol);
  });
}

int quorvel_symbol_print_bytes(quorvel_symbol* symbol, const char* format,
                               const quorvel_print_settings* settings, unsigned char** bytes, size_t* size) {
  return Guarded("quorvel_symbol_print_bytes", [&]() -> int {
    if (MissingSymbol(symbol, "quorvel_symbol_print_bytes") ||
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
  // The block came from malloc inside the library; freeing it here keeps both ends on one C
  // runtime, even where the program is linked to another.
  std::free(bytes);
}

} // extern "C"
