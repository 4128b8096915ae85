/* The C face of the library: opaque symbols, UTF-8 text, status codes and the text of the last
 * error. No C++ exception crosses it. Every call takes a null symbol and answers QUORVEL_ERROR,
 * so a program may check only the last status:
 *
 *   quorvel_symbol* symbol = quorvel_symbol_new("EAN13", "400638133393");
 *   int status = quorvel_symbol_save(symbol, "ean13.png");
 *   if (status != QUORVEL_OK) fprintf(stderr, "%s\n", quorvel_last_error());
 *   quorvel_symbol_free(symbol);
 */
#ifndef QUORVEL_C_H
#define QUORVEL_C_H

#include <quorvel/core/export.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct quorvel_symbol quorvel_symbol;

enum {
  QUORVEL_OK = 0,
  /* The input is rejected by the style: no picture, file or page is made. Not an error of the
   * program; quorvel_symbol_reason says why. */
  QUORVEL_REJECTED = 1,
  /* A platform fault or a bad argument (unknown style, property or format, a file that cannot
   * be written); quorvel_last_error says what. */
  QUORVEL_ERROR = 2
};

/* The text of the last QUORVEL_ERROR or failed quorvel_symbol_new of this thread, or the reason
 * of the last QUORVEL_REJECTED; "" when there is none. Valid until the next call on this thread.
 * A call given a null symbol keeps the reason why the symbol is null: "quorvel_symbol_save: the
 * symbol is null; quorvel_symbol_new failed: unknown style "EAN14x"; did you mean ...". */
QUORVEL_EXPORT const char* quorvel_last_error(void);

/* A symbol of the style (constant name, everyday name such as "EAN13", or number as text) holding
 * the data. Null when the style is unknown or the platform fails; rejected data still makes a
 * symbol, with quorvel_symbol_valid false. */
QUORVEL_EXPORT quorvel_symbol* quorvel_symbol_new(const char* style, const char* data);
/* A number as printed with its check digit ("4006381333931", "036000291452+12"); the style may be
 * null or "" to tell it by the length. A wrong check digit makes a symbol with
 * quorvel_symbol_valid false and the reason ("check digit should be 2, not 3"). */
QUORVEL_EXPORT quorvel_symbol* quorvel_symbol_from_number(const char* number, const char* style);
/* GS1 element strings in brackets, "(01)09501101530003(17)140704(10)AB-123": checked against the
 * table of application identifiers, encoded as UCC/EAN-128 with FNC1 separators; a failing
 * element string makes a rejected symbol whose reason names it. */
QUORVEL_EXPORT quorvel_symbol* quorvel_symbol_from_gs1(const char* element_strings);
/* As quorvel_symbol_new, but the control's own reading is taken also where quorvel_symbol_new
 * refuses the data as another number than the digits given (twelve digits under UPC-A or UPC-E,
 * read as a UPC-E number with a five-digit add-on). */
QUORVEL_EXPORT quorvel_symbol* quorvel_symbol_new_control_input(const char* style, const char* data);

/* The styles: numbers 0 to quorvel_style_count() - 1, each with its constant name ("qv_EAN_13"),
 * display name ("EAN-13") and other names, comma-separated ("EAN"; "" when none). Null for a
 * number outside the range; the texts live as long as the program. */
QUORVEL_EXPORT int quorvel_style_count(void);
QUORVEL_EXPORT const char* quorvel_style_name(int number);
QUORVEL_EXPORT const char* quorvel_style_display_name(int number);
QUORVEL_EXPORT const char* quorvel_style_aliases(int number);
QUORVEL_EXPORT void quorvel_symbol_free(quorvel_symbol* symbol);

QUORVEL_EXPORT int quorvel_symbol_set_style(quorvel_symbol* symbol, const char* style);
QUORVEL_EXPORT int quorvel_symbol_set_data(quorvel_symbol* symbol, const char* data);
/* Any writable property by name, the value as text ("IncludeText", "qv_BcInput"). */
QUORVEL_EXPORT int quorvel_symbol_set(quorvel_symbol* symbol, const char* property, const char* value);
/* Any readable property as text, or null on error. The text belongs to the symbol and stays
 * valid until the symbol next changes or is freed. */
QUORVEL_EXPORT const char* quorvel_symbol_get(quorvel_symbol* symbol, const char* property);
QUORVEL_EXPORT int quorvel_symbol_resize(quorvel_symbol* symbol, int width_pixels, int height_pixels);

/* 1 when the style accepts the data, 0 when it rejects it or the symbol is null. */
QUORVEL_EXPORT int quorvel_symbol_valid(const quorvel_symbol* symbol);
/* The outputs of the last build, as text owned by the symbol (valid until it next changes or is
 * freed); "" for a null symbol. */
QUORVEL_EXPORT const char* quorvel_symbol_reason(quorvel_symbol* symbol);
QUORVEL_EXPORT const char* quorvel_symbol_output(quorvel_symbol* symbol);
QUORVEL_EXPORT const char* quorvel_symbol_check_code(quorvel_symbol* symbol);
QUORVEL_EXPORT const char* quorvel_symbol_isbn_line(quorvel_symbol* symbol);
QUORVEL_EXPORT const char* quorvel_symbol_country(quorvel_symbol* symbol);
QUORVEL_EXPORT const char* quorvel_symbol_modules(quorvel_symbol* symbol);

/* The picture in the format of the file's extension (".png"), written whole or not at all. */
QUORVEL_EXPORT int quorvel_symbol_save(quorvel_symbol* symbol, const char* path);
/* The picture in a format by name ("png") into *bytes (free it with quorvel_free) and *size. */
QUORVEL_EXPORT int quorvel_symbol_picture(quorvel_symbol* symbol, const char* format, unsigned char** bytes,
                                          size_t* size);

/* Where the barcode goes on a printed page; lengths in millimetres. quorvel_print_defaults fills
 * in A4, (10, 10), the symbol's own module and height, and the target's own resolution. */
typedef struct quorvel_print_settings {
  double x_mm, y_mm;
  double module_mm;
  double height_mm;
  double page_width_mm, page_height_mm;
  double dots_per_inch;
} quorvel_print_settings;
QUORVEL_EXPORT quorvel_print_settings quorvel_print_defaults(void);

/* BarcodePrint on one page of a PDF, SVG or PostScript document or a PNG raster page, by the
 * file's extension; settings may be null for the defaults. */
QUORVEL_EXPORT int quorvel_symbol_print(quorvel_symbol* symbol, const char* path,
                                        const quorvel_print_settings* settings);
/* The same page by format name ("pdf", "svg", "ps", "png") into *bytes (free with quorvel_free). */
QUORVEL_EXPORT int quorvel_symbol_print_bytes(quorvel_symbol* symbol, const char* format,
                                              const quorvel_print_settings* settings, unsigned char** bytes,
                                              size_t* size);

QUORVEL_EXPORT void quorvel_free(void* bytes);

#ifdef __cplusplus
}
#endif

#endif
