// The facade for Python: quorvel.Symbol with the facade's calls under Python's names, settings as
// keyword arguments, bytes for pictures and pages, quorvel.Error for platform faults.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>
#include <quorvel/quorvel.h>
#include <quorvel/version.h>
#include <string>
#include <string_view>
#include <utility>

namespace py = pybind11;

namespace {

using quorvel::Symbol;

// A setting's value as the text the property table reads: True is "true", 3 is "3".
std::string SettingText(const py::handle& value) {
  // Tested before the general case because Python's str(True) is "True", with a capital.
  if (py::isinstance<py::bool_>(value)) return value.cast<bool>() ? "true" : "false";
  // Any other object goes through Python's own str(), so 0.5 becomes "0.5" and an object with its
  // own __str__ is written as that says.
  return py::str(value).cast<std::string>();
}

void ApplyKeywords(Symbol& symbol, const py::kwargs& settings) {
  // Settings are written one by one in the order the caller gave them. If one of them throws,
  // those after it are not written and the error goes on to Python.
  for (const auto& [name, value] : settings)
    symbol.Set(name.cast<std::string>(), SettingText(value));
}

// bool is an int to Python, but no style; anything but a name or a number is a TypeError, as
// Python's own calls raise it.
bool IsStyleNumber(const py::handle& style) {
  // The second test is needed because bool is a subclass of int in Python, so isinstance alone
  // would take True for style number 1.
  return py::isinstance<py::int_>(style) && !py::isinstance<py::bool_>(style);
}

void RequireStyleType(const py::handle& style) {
  // The message names the Python type that was passed: a style of 1.5 gives "style must be a str
  // or an int, not float".
  if (!IsStyleNumber(style) && !py::isinstance<py::str>(style))
    throw py::type_error("style must be a str or an int, not " +
                         py::str(py::type::of(style).attr("__name__")).cast<std::string>());
}

std::string StyleText(const py::object& style) {
  RequireStyleType(style);
  // A number travels as its decimal digits, 13 as "13", for the calls that take the style as text.
  // A Python int that does not fit a C++ int fails in the cast.
  if (IsStyleNumber(style)) return std::to_string(style.cast<int>());
  return style.cast<std::string>();
}

Symbol Make(const py::object& style, const std::string& data, bool as_control_input,
            const py::kwargs& settings) {
  // Checked before a constructor is picked, because the last branch below takes whatever is not a
  // number for a string; a list would then fail in the cast with a less helpful error instead of
  // the TypeError.
  RequireStyleType(style);
  // The style keeps its kind where the facade has a constructor for it, and only AsControlInput
  // needs it as text. as_control_input is looked at first, so it decides for names and numbers
  // alike.
  Symbol symbol = as_control_input       ? Symbol::AsControlInput(StyleText(style), data)
                  : IsStyleNumber(style) ? Symbol(style.cast<int>(), data)
                                         : Symbol(style.cast<std::string>(), data);
  // Written after the construction, so each setting meets a symbol that already has its style and
  // data. If one throws, the symbol is dropped and Python gets no half-set object.
  ApplyKeywords(symbol, settings);
  return symbol;
}

// The facade's advice on a UPC-A number read another way ends its reason; in Python it names
// Python's ways out. The input quoted before it is the caller's own text and stays as given.
std::string InPythonTerms(std::string text) {
  constexpr std::string_view kFacade = "use Symbol::FromNumber, or Symbol::AsControlInput for this reading";
  constexpr std::string_view kPython =
      "use Symbol.from_number, or Symbol(..., as_control_input=True) for this reading";
  // Only the very end is compared and replaced, so the same words inside the quoted input are left
  // alone. kFacade has to match the facade's sentence to the letter; after a change of wording
  // there, the text would pass through with the C++ names in it.
  if (text.ends_with(kFacade)) text.replace(text.size() - kFacade.size(), kFacade.size(), kPython);
  return text;
}

// Turns the keyword arguments shared by the three print methods into the facade's settings. at is
// x then y and page is width then height, all in millimetres; only dpi is a count per inch.
quorvel::PrintSettings Page(std::pair<double, double> at, double module, double height,
                            std::pair<double, double> page, double dpi) {
  return {.x_mm = at.first,
          .y_mm = at.second,
          .module_mm = module,
          .height_mm = height,
          .page_width_mm = page.first,
          .page_height_mm = page.second,
          .dots_per_inch = dpi};
}

py::object BytesOrNone(const std::vector<std::uint8_t>& bytes) {
  // A rejected symbol arrives as an empty vector. None lets the caller tell that apart with a
  // plain test and keeps an empty bytes object from being written out as a file.
  if (bytes.empty()) return py::none();
  // The length is given explicitly because picture data contains zero bytes, at which a plain C
  // string would end. The bytes object holds its own copy, so the vector may go away afterwards.
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void DefineStyles(py::module_& m) {
  m.def(
      "styles",
      [] {
        // Built anew on every call, so a caller may change the list or its dicts without touching
        // what the next caller sees.
        py::list styles;
        for (const quorvel::StyleDescription& style : Symbol::Styles()) {
          py::dict entry;
          entry["number"] = style.number;
          entry["name"] = style.name;
          entry["display_name"] = style.display_name;
          entry["aliases"] = style.aliases;
          styles.append(entry);
        }
        return styles;
      },
      "The 36 styles in the order of their numbers, each a dict of number, name (the constant, "
      "'qv_EAN_13'), display_name ('EAN-13') and aliases (['EAN']). Symbol takes any of the names.");
}

// Making a symbol and writing its settings.
void DefineMaking(py::class_<Symbol>& symbol) {
  // Make serves as __init__: its result becomes the new Python object. as_control_input can be
  // given by name only, and keywords that match none of the named arguments are collected as
  // settings, so a misspelt argument name ends up in Symbol.Set as a property name.
  symbol
      .def(py::init(&Make), py::arg("style"), py::arg("data") = "", py::kw_only(),
           py::arg("as_control_input") = false,
           "A symbol of the style (a name such as 'EAN13', 'UPC-A', 'GS1-128', or its number) holding "
           "the control's input. Data the control would read as another number than the digits given "
           "(twelve digits under UPC-A) is rejected with the reason, unless as_control_input is True.")
      .def_static(
          "from_number",
          [](const std::string& number, const py::object& style, const py::kwargs& settings) {
            // None must not reach StyleText, which would raise a TypeError for it, so it is sorted
            // out here and the facade gets no style name.
            Symbol symbol = Symbol::FromNumber(number, style.is_none() ? "" : StyleText(style));
            ApplyKeywords(symbol, settings);
            return symbol;
          },
          py::arg("number"), py::arg("style") = py::none(),
          "A number as printed on a product, with its check digit ('4006381333931', '036000291452', "
          "'0-306-40615-2', '4006381333931+12' with an add-on). The style is told by the length when "
          "not given. A wrong check digit gives a symbol with valid False and the reason.")
      .def_static(
          "gs1",
          [](const std::string& element_strings, const py::kwargs& settings) {
            Symbol symbol = Symbol::Gs1(element_strings);
            // The settings follow the element strings, so they act on a symbol that is already a
            // GS1 one.
            ApplyKeywords(symbol, settings);
            return symbol;
          },
          py::arg("element_strings"),
          "GS1 element strings in brackets, '(01)09501101530003(17)140704(10)AB-123', checked against "
          "the table of application identifiers and encoded as UCC/EAN-128 with FNC1 separators; the "
          "human-readable line shows the bracketed form. A failing element string gives a symbol with "
          "valid False and a reason that names it.")
      .def(
          "set",
          [](Symbol& s, const std::string& name, const py::object& value) {
            s.Set(name, SettingText(value));
          },
          py::arg("name"), py::arg("value"),
          "Writes a property of the control by name (case does not matter).")
      .def("get", &Symbol::Get, py::arg("name"),
           "A property of the control by name, as text in the form set() takes.")
      .def("resize", &Symbol::Resize, py::arg("width"), py::arg("height"),
           "The control's extent in pixels of 96 dpi; with AutoSize on the control keeps its own length.");
}

// What the control built, as read-only properties; style and data also set.
void DefineReading(py::class_<Symbol>& symbol) {
  // The setter takes any object and sends it through StyleText, so a name and a number both work
  // and True raises the same TypeError as in the constructor. Reading gives what Style returns,
  // whichever way it was set.
  symbol
      .def_property(
          "style", &Symbol::Style, [](Symbol& s, const py::object& style) { s.SetStyle(StyleText(style)); },
          "The style's number; set it by name or number.")
      .def_property_readonly("style_name", &Symbol::StyleName, "The style's constant name, 'qv_EAN_13'.")
      .def_property(
          "data", &Symbol::Data, [](Symbol& s, const std::string& data) { s.SetData(data); },
          "The control's input.")
      .def_property_readonly("valid", &Symbol::Valid,
                             "False when the style rejects the input or it is refused (see reason).")
      .def_property_readonly(
          "reason", [](const Symbol& s) { return InPythonTerms(s.Reason()); },
          "Why the input was rejected or refused; '' when it is valid.")
      .def_property_readonly("output", &Symbol::Output, "BarCodeOutput: what the symbol holds, as text.")
      .def_property_readonly("check_code", &Symbol::CheckCode, "The check character(s) the control computed.")
      .def_property_readonly("isbn_line", &Symbol::IsbnLine,
                             "ISBNOutput, the ten-character book number line.")
      .def_property_readonly("country", &Symbol::Country, "UpcEanCountry, from the number's prefix.")
      .def_property_readonly("modules", &Symbol::Modules, "The narrow modules: '1' bar, '0' space.");
}

void DefinePictures(py::class_<Symbol>& symbol) {
  // The four methods that return bytes share BytesOrNone, so a rejected symbol gives None in each
  // of them; save hands the facade's own answer on.
  symbol
      .def(
          "picture",
          [](const Symbol& s, const std::string& format) { return BytesOrNone(s.Picture(format)); },
          py::arg("format") = "png",
          "The control's picture as bytes in a format by name (see picture_formats()); None when rejected.")
      .def(
          "png", [](const Symbol& s) { return BytesOrNone(s.Picture("png")); },
          "The picture as PNG bytes; None when rejected.")
      // quorvel.Error while the facade knows no such picture format: see picture_formats().
      .def(
          "svg", [](const Symbol& s) { return BytesOrNone(s.Picture("svg")); },
          "The picture as SVG: the same boxes, its text as text; None when rejected.")
      .def(
          "pdf", [](const Symbol& s) { return BytesOrNone(s.Picture("pdf")); },
          "The picture as PDF: the same boxes, its text as text; None when rejected.")
      .def("save", &Symbol::Save, py::arg("path"),
           "Writes the picture in the format of the file's extension, whole or not at all; False, and "
           "no file, when rejected.");
}

// Pages at the printed sizes; the keyword arguments default to the facade's print settings.
void DefinePrinting(py::class_<Symbol>& symbol) {
  // The defaults are read once, when the module is loaded, from a settings object as the facade
  // makes it. A change of the facade's defaults therefore reaches Python without an edit here.
  const quorvel::PrintSettings defaults;
  // These arguments carry their default values and are used in all three definitions below, which
  // keeps the signatures of the three print methods alike.
  const auto at = py::arg("at") = std::pair(defaults.x_mm, defaults.y_mm);
  const auto module = py::arg("module") = defaults.module_mm;
  const auto height = py::arg("height") = defaults.height_mm;
  const auto page = py::arg("page") = std::pair(defaults.page_width_mm, defaults.page_height_mm);
  const auto dpi = py::arg("dpi") = defaults.dots_per_inch;

  // pybind11 pairs the lambda's parameters with the listed arguments by position, not by name.
  // module, height and dpi are all plain doubles, so swapping two of them in one place would still
  // compile and print a wrong size.
  symbol
      .def(
          "print",
          [](Symbol& s, const std::filesystem::path& path, std::pair<double, double> at, double module,
             double height, std::pair<double, double> page,
             double dpi) { return s.Print(path, Page(at, module, height, page, dpi)); },
          py::arg("path"), py::kw_only(), at, module, height, page, dpi,
          "Prints one page (.pdf, .svg, .ps or .png) with the barcode's top-left corner at `at` (mm); "
          "module and height override the printed sizes. False, and no file, when rejected.")
      .def(
          "print_bytes",
          [](Symbol& s, const std::string& format, std::pair<double, double> at, double module, double height,
             std::pair<double, double> page,
             double dpi) { return BytesOrNone(s.PrintBytes(format, Page(at, module, height, page, dpi))); },
          py::arg("format"), py::kw_only(), at, module, height, page, dpi,
          "The page print() makes, as bytes in a format by name ('pdf', 'svg', 'ps', 'png'); None when "
          "rejected.")
      .def(
          "print_to_queue",
          [](Symbol& s, const std::string& queue, std::pair<double, double> at, double module, double height,
             std::pair<double, double> page, double dpi) -> py::object {
            const auto job = s.PrintToQueue(queue, Page(at, module, height, page, dpi));
            // No job at all means the symbol was rejected; a job that failed on the queue still
            // gives a dict, with its state and reason.
            if (!job) return py::none();
            // The values are taken once, so the dict does not follow the job if its state changes
            // later.
            py::dict result;
            result["id"] = job->id;
            result["state"] = job->state;
            result["reason"] = job->reason;
            return result;
          },
          py::arg("queue") = "", py::kw_only(), at, module, height, page, dpi,
          "Prints the page print() makes on a print queue (the default queue when none is named) and "
          "waits for the job: a dict of its id, state ('done', 'failed', 'waiting') and the queue's "
          "reason; None when rejected.");
}

void DefineCopies(py::class_<Symbol>& symbol) {
  // Both kinds of copy use Symbol's copy constructor. __deepcopy__ takes a dict because
  // copy.deepcopy passes its memo of objects already copied; it is not needed here, since the
  // symbol is copied as a whole.
  symbol
      .def(
          "__copy__", [](const Symbol& s) { return Symbol(s); },
          "A symbol of its own with the same properties.")
      .def(
          "__deepcopy__", [](const Symbol& s, const py::dict&) { return Symbol(s); },
          "A symbol of its own with the same properties.")
      .def("__repr__", [](const Symbol& s) {
        // Python's own repr quotes the two texts, so quotes and backslashes in the data are
        // escaped. A symbol reads as quorvel.Symbol('qv_EAN_13', '400638133393'), which can be
        // typed back in, though other settings are not shown.
        return "quorvel.Symbol(" + py::repr(py::str(s.StyleName())).cast<std::string>() + ", " +
               py::repr(py::str(s.Data())).cast<std::string>() + ")";
      });
}

} // namespace

// The name has to be that of the built extension file, since Python looks for the matching init
// function when it imports it.
PYBIND11_MODULE(_quorvel, m) {
  m.doc() = "Barcodes from a style and data, as pictures and printed pages.";
  m.attr("__version__") = QUORVEL_VERSION;
  // From here on a quorvel::Error thrown in a bound call arrives in Python as this module's Error,
  // a subclass of Exception.
  py::register_exception<quorvel::Error>(m, "Error");
  m.def("picture_formats", &Symbol::PictureFormats, "The formats picture() and save() know.");
  DefineStyles(m);
  // The class is registered before its methods are added, because from_number, gs1 and the copies
  // return a Symbol and their signatures need the type to be known.
  py::class_<Symbol> symbol(
      m, "Symbol",
      "A barcode of a style holding data; settings are the control's properties by name "
      "as keyword arguments: Symbol('EAN13', '400638133393', BarsColor='#003366').");
  DefineMaking(symbol);
  DefineReading(symbol);
  DefinePictures(symbol);
  DefinePrinting(symbol);
  DefineCopies(symbol);
}
