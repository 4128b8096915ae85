/*
 * Holds the two fixed texts the command can show: a three-line usage summary and the full help.
 * Both are constant character pointers to string literals, so they last for the whole run and
 * nobody has to free them. The header's extern declarations matter here: a const object at
 * namespace scope is otherwise local to its source file, and other files could not link to these
 * two. No code ties the wording to the option definitions, so a changed option, default or exit
 * status has to be changed here by hand as well.
 */
#include "apps/quorvel/help.h"

namespace quorvel::apps {

// The adjacent literals join into one string, so each needs its own newline or two lines would run
// together. The batch line shows the padded count: with {n:05} the seventh picture is
// out/00007.png.
const char* const kUsage =
    "usage: quorvel -s STYLE (-d INPUT | --number N | --gs1 STRINGS) [-o FILE] [--print FILE] [--dump]\n"
    "       quorvel --batch FILE -s STYLE -o 'out/{n:05}.png'\n"
    "       quorvel --help | --list-styles | --version\n";

// A raw literal: line breaks, quotes and backslashes go out exactly as typed, and spaces at the
// start of a line are part of the layout. A closing bracket directly followed by a double quote
// ends the literal, so no example may contain that pair. Several figures repeat values in
// options.h: 96 for the screen, 300 and 1200 for the printer, and the exit statuses 0, 1 and 2.
// Sample numbers must carry true check digits: for 4006381333931 the weighted sum is 20 + 3 * 23 =
// 89, and 1 more makes 90.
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
  --gs1 STRINGS         GS1 element strings in brackets for GS1-128:
                        "(01)09501101530003(17)140704(10)AB-123"; each is checked (length,
                        characters, check digit, date) and FNC1 separators go where needed
  --as-control-input    take -d as the control reads it, also where that is another number
                        than the digits given (12 digits under UPC-A or UPC-E: a UPC-E number
                        with a five-digit add-on), which is otherwise refused
  --demo                the style's sample input
  -o, --output FILE     write the control's screen picture: .png, .svg, .pdf or .eps; - for
                        standard output, with --format
  --format FORMAT       png, svg, pdf or eps, when the file name does not say
  --width LENGTH        the control's width: pixels, or a length such as 40mm or 1.5in
  --height LENGTH       the control's height, likewise
  --dpi N               the screen's pixels per inch (96; 1 to 14400)
  --copy                copy the picture to the desktop clipboard (needs a display)

Print (exact physical sizes)
  --print FILE          print with BarcodePrint on a page: .pdf, .svg, .ps or .png, or .zpl
                        (ZPL II for thermal label printers: the label as one graphic field)
  --printer [QUEUE]     print through a CUPS queue, the default one when none is named, on
                        the queue's page unless --page is given; reports the job's end
  --raw                 with --printer: send the ZPL label as it is (a label printer's queue)
  --list-printers       list the print queues, the default one marked
  --page WxH            the page size (mm unless a unit is given; A4 when left out)
  --at X,Y              the symbol's top-left corner (PrinterScaleMode units, or 3mm,3mm)
  --fit                 the largest module with which the symbol, its text and quiet zones
                        fit the page, centred; what --sheet labels get when no module is given
  --print-height LENGTH the bar height printed (PrinterScaleMode units, or mm/cm/in/pt)
  --print-module LENGTH the narrow bar printed, likewise (e.g. 0.33mm); on .png and .zpl the
                        nearest whole number of printer dots, with a note when it changes
  --dots N              the narrow bar in whole printer dots
  --bar-reduction DOTS  every bar that many dots narrower, for ink spread on the printer
  --print-ratio N       the wide-to-narrow ratio printed: 2 or 3
  --printer-dpi N       the printer's dots per inch (300 for .png, 203 for .zpl, 1200 for
                        documents)

Batch (one barcode per line)
  --batch FILE          read the inputs from FILE, one a line (- for standard input); -o is a
                        pattern of {n} (the count, {n:05} padded), {data}, {style} and {line}
  --number, --gs1       with --batch and no value: each line is a number as printed (the
                        style by its length unless -s) or element strings
  --jobs N              worker threads (one per core unless given)
  --stop-on-error       stop at the first rejected line instead of going on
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
  quorvel --gs1 "(01)09501101530003(10)AB-123(21)XYZ" -o gs1.png
  quorvel -s Code128 -d ABC-123 --print label.pdf --page 100x50mm --at 5mm,5mm --print-module 0.33mm
  quorvel -s Code128 -d ABC-123 --print label.zpl --page 50x25mm --fit
  quorvel -s Code128 -d ABC-123 --printer labels --raw --page 50x25mm --fit
  quorvel --batch numbers.txt -s EAN13 -o 'out/{n:05}.png' --jobs 4
  quorvel --batch numbers.txt --number --print sheet.pdf --sheet A4-3x8

Exit status: 0 done, 1 an input was rejected, 2 a usage or system error.
)";

} // namespace quorvel::apps
