"""The Python module over the facade: names, outputs, pictures the reader decodes, errors."""
import copy
import os
import shutil
import subprocess

import pytest

import quorvel


def read_ean13(path):
    """What the independent reader finds in an EAN-13 picture file."""
    result = subprocess.run([os.environ["QUORVEL_READ_EAN13"], str(path)], capture_output=True, text=True)
    return result.stdout.strip()


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def test_ean13_picture_decodes_with_its_outputs(tmp_path):
    symbol = quorvel.Symbol("EAN13", "400638133393", IncludeText="qv_BcInput")
    assert symbol.valid and symbol.reason == ""
    assert (symbol.check_code, symbol.country, len(symbol.modules)) == ("1", "Germany", 95)
    assert symbol.style_name == "qv_EAN_13" and symbol.style == 14
    assert symbol.save(tmp_path / "ean13.png") is True
    assert read_ean13(tmp_path / "ean13.png") == "4006381333931"
    assert (tmp_path / "ean13.png").read_bytes() == symbol.png() == symbol.picture("PNG")


@pytest.mark.skipif(shutil.which("rsvg-convert") is None, reason="rsvg-convert is not installed")
def test_svg_picture_reads_as_the_png_does(tmp_path):
    symbol = quorvel.Symbol("EAN13", "400638133393")
    (tmp_path / "ean13.svg").write_bytes(symbol.svg())
    subprocess.run(["rsvg-convert", str(tmp_path / "ean13.svg"), "-o", str(tmp_path / "svg.png")], check=True)
    assert read_ean13(tmp_path / "svg.png") == "4006381333931"


def test_every_vector_format_is_made():
    symbol = quorvel.Symbol("EAN13", "400638133393")
    assert symbol.pdf().startswith(b"%PDF")
    assert symbol.picture("eps").startswith(b"%!PS")
    assert {"png", "svg", "pdf", "eps"} <= set(quorvel.picture_formats())


@pytest.mark.parametrize("style", ["EAN13", "ean-13", "qv_EAN_13", 14, "14"])
def test_style_by_any_name_or_number(style):
    assert quorvel.Symbol(style, "400638133393").style == 14


def test_settings_take_python_values():
    symbol = quorvel.Symbol("Code39", "ABC", UseCheckCode=False, BorderLeft=10, PrinterLineWidth=0.05)
    assert symbol.get("UseCheckCode") == "false"
    assert symbol.get("BorderLeft") == "10"
    assert symbol.get("PrinterLineWidth") == "0.05"
    symbol.set("Orientation", "qv_90")
    assert symbol.get("orientation") == "qv_90"


def test_text_is_str_both_ways():
    symbol = quorvel.Symbol("Code128", "Größe")
    assert symbol.data == "Größe"
    assert "Größe" in symbol.reason
    symbol.data = "Lot 42"
    assert symbol.valid and symbol.output == "Lot 42"


def test_rejected_input_is_a_value_and_makes_nothing(tmp_path):
    symbol = quorvel.Symbol("EAN13", "12ab")
    assert not symbol.valid
    assert "EAN-13" in symbol.reason and "12ab" in symbol.reason
    assert symbol.png() is None and symbol.print_bytes("pdf") is None
    assert symbol.save(tmp_path / "x.png") is False
    assert symbol.print(tmp_path / "x.pdf") is False
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize(
    "call",
    [
        lambda: quorvel.Symbol("EAN14", "1"),
        lambda: quorvel.Symbol(36, "1"),
        lambda: quorvel.Symbol("EAN13", "1", NoSuchProperty=1),
        lambda: quorvel.Symbol("EAN13", "1", Orientation="sideways"),
        lambda: quorvel.Symbol("EAN13", "400638133393").picture("gif"),
        lambda: quorvel.Symbol("EAN13", "400638133393").save("/no/such/folder/x.png"),
        lambda: quorvel.Symbol("EAN13", "400638133393").print_bytes("doc"),
    ],
)
def test_platform_faults_raise_quorvel_error(call):
    with pytest.raises(quorvel.Error):
        call()


@pytest.mark.parametrize(
    "name, value",
    [("AutoSize", 77), ("IncludeText", 3), ("Orientation", 45), ("Orientation", "-0"), ("BarCodeStyle", 99),
     ("Code11CheckCharacters", 1000), ("PrinterLineWidth", -1), ("PrinterLineWidth", float("nan"))],
)
def test_values_the_command_refuses_are_refused_and_change_nothing(name, value):
    symbol = quorvel.Symbol("Code 128", "ABC")
    before = symbol.get(name)
    with pytest.raises(quorvel.Error, match="^" + name):
        symbol.set(name, value)
    assert symbol.get(name) == before


@pytest.mark.parametrize(
    "call",
    [
        lambda: quorvel.Symbol(None, "1"),
        lambda: quorvel.Symbol(4.0, "1"),
        lambda: quorvel.Symbol("Code 128", None),
        lambda: quorvel.Symbol("Code 128", "A").resize(100, 2_000_000_000_000),
        lambda: setattr(quorvel.Symbol("Code 128", "A"), "style", 4.0),
    ],
)
def test_wrong_argument_types_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize(
    "settings", [dict(at=(-5, -5)), dict(module=1e30), dict(at=(200, 10), module=1), dict(height=1000)]
)
def test_prints_the_command_refuses_are_refused(tmp_path, settings):
    with pytest.raises(quorvel.Error):
        quorvel.Symbol("Code 128", "ABC").print(tmp_path / "page.pdf", **settings)
    assert not (tmp_path / "page.pdf").exists()


def test_printed_page_at_a_physical_size(tmp_path):
    symbol = quorvel.Symbol("EAN13", "400638133393")
    page = symbol.print_bytes("png", at=(5, 5), module=0.5, page=(80, 40), dpi=300)
    assert png_size(page) == (945, 472)  # 80 x 40 mm at 300 dpi
    (tmp_path / "page.png").write_bytes(page)
    assert read_ean13(tmp_path / "page.png") == "4006381333931"
    assert symbol.get("PrinterLineWidth") == "0.508"  # printed in whole dots: 6 at 300 dpi
    assert symbol.print(tmp_path / "label.pdf", at=(5, 5), module=0.33)
    assert (tmp_path / "label.pdf").read_bytes().startswith(b"%PDF")


def test_copies_are_independent():
    first = quorvel.Symbol("Code39", "ABC", BarsColor="#003366")
    second = copy.copy(first)
    second.data = "XYZ"
    assert first.data == "ABC" and second.get("BarsColor") == "#003366"
    assert repr(second) == "quorvel.Symbol('qv_Code39', 'XYZ')"
    assert "png" in quorvel.picture_formats()


def test_type_hints_name_what_the_module_has():
    import ast
    import pathlib

    hints = ast.parse((pathlib.Path(quorvel.__file__).parent / "__init__.pyi").read_text())
    symbol = next(node for node in hints.body if isinstance(node, ast.ClassDef) and node.name == "Symbol")
    hinted = {node.name for node in symbol.body if isinstance(node, ast.FunctionDef)}
    hinted |= {node.target.id for node in symbol.body if isinstance(node, ast.AnnAssign)}
    public = lambda names: {name for name in names if not name.startswith("_")}
    assert public(hinted) == public(dir(quorvel.Symbol))
    top = {node.name for node in hints.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    top |= {node.target.id for node in hints.body if isinstance(node, ast.AnnAssign)}
    assert top == set(quorvel.__all__)


def printed_ean13(digits):
    """The number with its check digit, worked out here by the weights 1 and 3 from the left."""
    total = sum(int(d) * (1 if i % 2 == 0 else 3) for i, d in enumerate(digits))
    return digits + str((10 - total % 10) % 10)


def test_numbers_as_printed_decode_to_themselves(tmp_path):
    for i in range(24):
        number = printed_ean13(f"871234{i * 41:06d}")
        symbol = quorvel.Symbol.from_number(number)
        assert symbol.valid, symbol.reason
        assert symbol.save(tmp_path / "n.png") is True
        assert read_ean13(tmp_path / "n.png") == number
    wrong = quorvel.Symbol.from_number("4006381333932", "EAN13")
    assert not wrong.valid and "check digit should be 1, not 2" in wrong.reason
    assert wrong.png() is None


def test_twelve_digits_under_upc_a_are_refused_unless_the_controls_reading_is_asked():
    upc = quorvel.Symbol("UPC-A", "036000291452")
    assert not upc.valid
    assert "Symbol.from_number" in upc.reason and "as_control_input=True" in upc.reason
    # The caller's input that a reason quotes is left as given.
    quoted = quorvel.Symbol("Code 128", "€ Symbol::FromNumber")
    assert not quoted.valid and "€ Symbol::FromNumber" in quoted.reason
    asked = quorvel.Symbol("UPC-A", "036000291452", as_control_input=True)
    assert asked.valid and asked.output == "036200000007 91452"


def test_gs1_element_strings():
    label = quorvel.Symbol.gs1("(01)09501101530003(17)140704(10)AB-123(21)XYZ", BarsColor="#003366")
    assert label.valid and label.output == "(01)09501101530003(17)140704(10)AB-123(21)XYZ"
    assert label.data == "01095011015300031714070410AB-123\x1d21XYZ"
    refused = quorvel.Symbol.gs1("(01)09501101530003(17)141304")
    assert not refused.valid and "(17) 141304: no date: month 13" in refused.reason


def test_styles_and_docstrings():
    styles = quorvel.styles()
    assert len(styles) == 36
    assert styles[14] == {"number": 14, "name": "qv_EAN_13", "display_name": "EAN-13", "aliases": ["EAN"]}
    for name in ["styles", "picture_formats"]:
        assert getattr(quorvel, name).__doc__
    # pybind11 gives a call without a docstring its signature alone; a property, nothing.
    def documented(member):
        doc = (member.__doc__ or "").strip()
        return bool(doc) and (isinstance(member, property) or "\n\n" in doc)

    members = {name: getattr(quorvel.Symbol, name) for name in vars(quorvel.Symbol) if not name.startswith("_")}
    members["__init__"] = quorvel.Symbol.__init__
    assert [name for name, member in members.items() if not documented(member)] == []
