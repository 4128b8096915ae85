"""Barcodes from a style and data: quorvel.Symbol("EAN13", "400638133393").save("ean13.png")."""
from ._quorvel import Error, Symbol, __version__, picture_formats, styles

__all__ = ["Error", "Symbol", "picture_formats", "styles", "__version__"]
