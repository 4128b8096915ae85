"""Type hints of the quorvel module: the one-call barcode API."""
import os
from typing import Union

__version__: str

class Error(Exception):
    """A platform fault: an unknown style, property or format, a file that cannot be written."""

def picture_formats() -> list[str]: ...
def styles() -> list[dict]:
    """The 36 styles: number, name, display_name and aliases each."""

Setting = Union[str, int, float, bool]
Length = float  # millimetres

class Symbol:
    """A barcode of a style holding data; settings are the control's properties by name."""

    def __init__(
        self, style: Union[str, int], data: str = "", *, as_control_input: bool = False, **settings: Setting
    ) -> None: ...
    @staticmethod
    def from_number(number: str, style: Union[str, int, None] = None, **settings: Setting) -> Symbol:
        """A number as printed, with its check digit; the style by its length when not given."""
    @staticmethod
    def gs1(element_strings: str, **settings: Setting) -> Symbol:
        """GS1 element strings in brackets, checked, as UCC/EAN-128 with FNC1 separators."""
    def set(self, name: str, value: Setting) -> None: ...
    def get(self, name: str) -> str: ...
    def resize(self, width: int, height: int) -> None: ...
    style: int
    data: str
    @property
    def style_name(self) -> str: ...
    @property
    def valid(self) -> bool: ...
    @property
    def reason(self) -> str: ...
    @property
    def output(self) -> str: ...
    @property
    def check_code(self) -> str: ...
    @property
    def isbn_line(self) -> str: ...
    @property
    def country(self) -> str: ...
    @property
    def modules(self) -> str: ...
    def picture(self, format: str = "png") -> bytes | None:
        """None when the input is rejected."""
    def png(self) -> bytes | None: ...
    def svg(self) -> bytes | None:
        """The picture as SVG: the same boxes, its text as text."""
    def pdf(self) -> bytes | None:
        """The picture as PDF: the same boxes, its text as text."""
    def save(self, path: Union[str, os.PathLike[str]]) -> bool:
        """False, and no file, when the input is rejected."""
    def print(
        self,
        path: Union[str, os.PathLike[str]],
        *,
        at: tuple[Length, Length] = (10, 10),
        module: Length = 0,
        height: Length = 0,
        page: tuple[Length, Length] = (210, 297),
        dpi: float = 0,
    ) -> bool:
        """One page (.pdf, .svg, .ps or .png) with the barcode's top-left corner at `at`."""
    def print_bytes(
        self,
        format: str,
        *,
        at: tuple[Length, Length] = (10, 10),
        module: Length = 0,
        height: Length = 0,
        page: tuple[Length, Length] = (210, 297),
        dpi: float = 0,
    ) -> bytes | None: ...
    def print_to_queue(
        self,
        queue: str = "",
        *,
        at: tuple[Length, Length] = (10, 10),
        module: Length = 0,
        height: Length = 0,
        page: tuple[Length, Length] = (210, 297),
        dpi: float = 0,
    ) -> dict[str, int | str] | None:
        """A PDF page sent to a CUPS queue (the default one for ""), followed to its end:
        {"id": 7, "state": "done" | "failed" | "waiting", "reason": "..."}; None when rejected."""
    def __copy__(self) -> Symbol: ...
    def __deepcopy__(self, memo: dict) -> Symbol: ...
