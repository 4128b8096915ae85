#include "apps/quorvel/help.h"

namespace quorvel::apps {

const char* const kUsage =
    "usage: quorvel -s STYLE (-d INPUT | --number N) [-o FILE] [--print FILE] [--dump]\n"
    "       quorvel --batch FILE -s STYLE -o 'out/{n:05}.png'\n"
    "       quorvel --help | --list-styles | --version\n";

const char* const kHelp =
    R"(quorvel encodes a barcode with the Quorvel BarCode control and writes its picture,
prints it on a page or a sheet of labels, or reports what the control derived.

Make a picture
  -s, --style STYLE     the barcode style: EAN13, EAN-13, UPC-A, Code 128, GS1-128, qv_EAN_13
                        or its number (--list-styles shows them all)
  -d, --data INPUT      the control's input, exactly as the control takes it
  --number N            a number as printed on products, with its check digit (EAN-13, EAN-8,
                        UPC-A, UPC-E, JAN, ISBN-13/ISSN/ISMN, ISBN-10, ITF-14, DUN-14), add-on
                        after a + (4006381333931+12); the check digit is checked and dropped
  --demo                the style's sample input
  -o, --output FILE     write the control's screen picture: .png, .svg, .pdf or .eps
  --format FORMAT       png, svg, pdf or eps, when the file name does not say
  --width LENGTH        the control's width: pixels, or a length such as 40mm or 1.5in
  --height LENGTH       the control's height, likewise
  --dpi N               the screen's pixels per inch (96; 1 to 14400)
  --copy                copy the picture to the desktop clipboard (needs a display)

Print (exact physical sizes)
  --print FILE          print with BarcodePrint on a page: .pdf, .svg, .ps or .png
  --page WxH            the page size (mm unless a unit is given; A4 when left out)
  --at X,Y              the symbol's top-left corner (PrinterScaleMode units, or 3mm,3mm)
  --print-height LENGTH the bar height printed (PrinterScaleMode units, or mm/cm/in/pt)
  --print-module LENGTH the narrow bar printed, likewise (e.g. 0.33mm)
  --print-ratio N       the wide-to-narrow ratio printed: 2 or 3
  --printer-dpi N       the printer's dots per inch (300 for .png, 1200 for documents)

Batch (one barcode per line)
  --batch FILE          read the inputs from FILE, one a line (- for standard input); -o is a
                        pattern of {n} (the count, {n:05} padded), {data}, {style} and {line}
  --jobs N              worker threads (one per processor the process may use unless given)
  --stop-on-error       stop at the first rejected line instead of going on
  --clean FOLDER        remove the hidden temporaries that killed runs left in FOLDER and say
                        how many (the next run into FOLDER removes them too)
  --sheet COLSxROWS     with --print: a sheet of labels, one barcode each, centred, on as many
                        pages as needed; or a stock: A4-3x8, A4-3x7, A4-2x7, A4-4x10,
                        Letter-3x10, Letter-2x10
  --label WxH           the label's size (mm unless a unit is given; else the labels share
                        the page)
  --margins TOP,LEFT    the sheet's margins to the first label (one length for both)
  --gap ACROSS,DOWN     the space between labels (one length for both)

Inspect
  --dump                print what the build derived as JSON (one line per barcode in a batch)
  --list-styles         list the styles with their numbers and names
  -q, --quiet           no notes on how an input was read
  --version             the version

Settings
  --set NAME=VALUE      write a property by name, in order with -s and -d (repeatable):
                        --set Orientation=qv_90 --set BarsColor=#003366
  --load FILE           start from a saved store instead of a new control
  --save FILE           write the properties to a store

Examples
  quorvel -s EAN13 -d 400638133393 -o ean.png
  quorvel --number 036000291452 -o upc.svg
  quorvel -s Code128 -d ABC-123 --print label.pdf --page 100x50mm --at 5mm,5mm --print-module 0.33mm
  quorvel --batch numbers.txt -s EAN13 -o 'out/{n:05}.png' --jobs 4
  quorvel --batch numbers.txt -s EAN13 --print sheet.pdf --sheet A4-3x8

Exit status: 0 done, 1 an input was rejected, 2 a usage or system error.
)";

} // namespace quorvel::apps
