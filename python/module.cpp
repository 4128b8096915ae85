// The facade for Python: quorvel.Symbol with the facade's calls under Python's names, settings as
// keyword arguments, bytes for pictures and pages, quorvel.Error for platform faults.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>
#include <quorvel/quorvel.h>
#include <quorvel/version.h>
#include <string>
#include <utility>

namespace py = pybind11;

namespace {

using quorvel::Symbol;

// A setting's value as the text the property table reads: True is "true", 3 is "3".
std::string SettingText(const py::handle& value) {
  if (py::isinstance<py::bool_>(value)) return value.cast<bool>() ? "true" : "false";
  return py::str(value).cast<std::string>();
}

void ApplyKeywords(Symbol& symbol, const py::kwargs& settings) {
  for (const auto& [name, value] : settings)
    symbol.Set(name.cast<std::string>(), SettingText(value));
}

Symbol Make(const py::object& style, const std::string& data, const py::kwargs& settings) {
  // bool is an int to Python, but no style.
  Symbol symbol = py::isinstance<py::int_>(style) && !py::isinstance<py::bool_>(style)
                      ? Symbol(style.cast<int>(), data)
                      : Symbol(style.cast<std::string>(), data);
  ApplyKeywords(symbol, settings);
  return symbol;
}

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
  if (bytes.empty()) return py::none();
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace

PYBIND11_MODULE(_quorvel, m) {
  m.doc() = "Barcodes from a style and data, as pictures and printed pages.";
  m.attr("__version__") = QUORVEL_VERSION;
  py::register_exception<quorvel::Error>(m, "Error");
  m.def("picture_formats", &Symbol::PictureFormats, "The formats picture() and save() know.");

  const quorvel::PrintSettings defaults;
  const auto at = py::arg("at") = std::pair(defaults.x_mm, defaults.y_mm);
  const auto module = py::arg("module") = defaults.module_mm;
  const auto height = py::arg("height") = defaults.height_mm;
  const auto page = py::arg("page") = std::pair(defaults.page_width_mm, defaults.page_height_mm);
  const auto dpi = py::arg("dpi") = defaults.dots_per_inch;

  py::class_<Symbol>(m, "Symbol")
      .def(py::init(&Make), py::arg("style"), py::arg("data") = "")
      .def("set", [](Symbol& s, const std::string& name,
                     const py::object& value) { s.Set(name, SettingText(value)); })
      .def("get", &Symbol::Get, py::arg("name"))
      .def("resize", &Symbol::Resize, py::arg("width"), py::arg("height"))
      .def_property("style", &Symbol::Style,
                    [](Symbol& s, const py::object& style) {
                      s.SetStyle(py::isinstance<py::int_>(style) ? std::to_string(style.cast<int>())
                                                                 : style.cast<std::string>());
                    })
      .def_property_readonly("style_name", &Symbol::StyleName)
      .def_property("data", &Symbol::Data, [](Symbol& s, const std::string& data) { s.SetData(data); })
      .def_property_readonly("valid", &Symbol::Valid)
      .def_property_readonly("reason", &Symbol::Reason)
      .def_property_readonly("output", &Symbol::Output)
      .def_property_readonly("check_code", &Symbol::CheckCode)
      .def_property_readonly("isbn_line", &Symbol::IsbnLine)
      .def_property_readonly("country", &Symbol::Country)
      .def_property_readonly("modules", &Symbol::Modules)
      .def(
          "picture",
          [](const Symbol& s, const std::string& format) { return BytesOrNone(s.Picture(format)); },
          py::arg("format") = "png")
      .def("png", [](const Symbol& s) { return BytesOrNone(s.Picture("png")); })
      // quorvel.Error while the facade knows no such picture format: see picture_formats().
      .def("svg", [](const Symbol& s) { return BytesOrNone(s.Picture("svg")); })
      .def("pdf", [](const Symbol& s) { return BytesOrNone(s.Picture("pdf")); })
      .def("save", &Symbol::Save, py::arg("path"))
      .def(
          "print",
          [](Symbol& s, const std::filesystem::path& path, std::pair<double, double> at, double module,
             double height, std::pair<double, double> page,
             double dpi) { return s.Print(path, Page(at, module, height, page, dpi)); },
          py::arg("path"), py::kw_only(), at, module, height, page, dpi)
      .def(
          "print_bytes",
          [](Symbol& s, const std::string& format, std::pair<double, double> at, double module, double height,
             std::pair<double, double> page,
             double dpi) { return BytesOrNone(s.PrintBytes(format, Page(at, module, height, page, dpi))); },
          py::arg("format"), py::kw_only(), at, module, height, page, dpi)
      .def("__copy__", [](const Symbol& s) { return Symbol(s); })
      .def("__deepcopy__", [](const Symbol& s, const py::dict&) { return Symbol(s); })
      .def("__repr__", [](const Symbol& s) {
        return "quorvel.Symbol(" + py::repr(py::str(s.StyleName())).cast<std::string>() + ", " +
               py::repr(py::str(s.Data())).cast<std::string>() + ")";
      });
}
