/* The C API as a C program uses it: status codes, the last error text, null symbols, bytes to free,
 * and an EAN-13 picture that the independent reader (argv[1]) decodes. */
#define _POSIX_C_SOURCE 200809L
#include <quorvel/quorvel_c.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Failed checks are only counted, so one run reports them all; main turns the count into the exit
   status. */
static int failures = 0;

/* The condition is evaluated before the message is built, so the error text printed is the one
   left by the call under test. A failure does not leave the function, and the lines after it still
   run. The do-while makes the macro a single statement that takes a semicolon. */
#define CHECK(condition)                                                                                     \
  do {                                                                                                       \
    if (!(condition)) {                                                                                      \
      fprintf(stderr, "%s:%d: CHECK failed: %s (last error: \"%s\")\n", __FILE__, __LINE__, #condition,      \
              quorvel_last_error());                                                                         \
      ++failures;                                                                                            \
    }                                                                                                        \
  } while (0)

/* A null text counts as not containing the part, so a missing message fails the check instead of
   crashing strstr. */
static int Contains(const char* text, const char* part) {
  return text && strstr(text, part) != NULL;
}

/* Existing here means that the file can be opened for reading. */
static int FileExists(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file) fclose(file);
  return file != NULL;
}

/* What the reader finds in a picture file, or "" when it finds nothing. */
static void ReadPicture(const char* reader, const char* path, char* text, size_t size) {
  /* The single quotes keep paths with spaces together in the shell that popen starts. */
  char command[1024];
  snprintf(command, sizeof command, "'%s' '%s'", reader, path);
  text[0] = '\0';
  FILE* pipe = popen(command, "r");
  if (!pipe) return;
  if (!fgets(text, (int)size, pipe)) text[0] = '\0';
  pclose(pipe);
  /* strcspn gives the full length when there is no newline, and the write then only replaces the
     terminator with itself. */
  text[strcspn(text, "\n")] = '\0';
}

/* Takes one symbol through saving, encoding to memory and printing. The 95 modules are 3 + 6 * 7 +
   5 + 6 * 7 + 3: guards around two halves of six digits. */
static void Ean13PictureDecodes(const char* reader) {
  quorvel_symbol* symbol = quorvel_symbol_new("EAN13", "400638133393");
  CHECK(symbol != NULL);
  CHECK(quorvel_symbol_valid(symbol) == 1);
  CHECK(strcmp(quorvel_symbol_check_code(symbol), "1") == 0);
  CHECK(strcmp(quorvel_symbol_country(symbol), "Germany") == 0);
  CHECK(strlen(quorvel_symbol_modules(symbol)) == 95);
  CHECK(strcmp(quorvel_symbol_reason(symbol), "") == 0);

  /* Removes a picture left by an earlier run, so that the reader can only decode what this save
     wrote. */
  remove("c_api_ean13.png");
  CHECK(quorvel_symbol_save(symbol, "c_api_ean13.png") == QUORVEL_OK);
  char text[64];
  ReadPicture(reader, "c_api_ean13.png", text, sizeof text);
  CHECK(strcmp(text, "4006381333931") == 0);

  unsigned char* bytes = NULL;
  size_t size = 0;
  CHECK(quorvel_symbol_picture(symbol, "png", &bytes, &size) == QUORVEL_OK);
  CHECK(size > 8 && bytes && memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0);
  /* The caller owns the returned bytes and must free them before the pointer is reused for the
     print below. */
  quorvel_free(bytes);

  quorvel_print_settings settings = quorvel_print_defaults();
  CHECK(settings.page_width_mm == 210 && settings.page_height_mm == 297);
  settings.module_mm = 0.33;
  CHECK(quorvel_symbol_print_bytes(symbol, "pdf", &settings, &bytes, &size) == QUORVEL_OK);
  CHECK(size > 4 && bytes && memcmp(bytes, "%PDF", 4) == 0);
  quorvel_free(bytes);
  /* The module width passed in the print settings can be read back from the symbol after printing. */
  CHECK(strcmp(quorvel_symbol_get(symbol, "PrinterLineWidth"), "0.33") == 0);
  quorvel_symbol_free(symbol);
}

/* Bad data still gives a symbol, one that is invalid and can explain why; only an unknown or null
   style gives NULL. Saving it must report QUORVEL_REJECTED, not QUORVEL_ERROR, and leave no file. */
static void RejectedInputMakesNothing(void) {
  quorvel_symbol* symbol = quorvel_symbol_new("qv_EAN_13", "12ab");
  CHECK(symbol != NULL);
  CHECK(quorvel_symbol_valid(symbol) == 0);
  CHECK(Contains(quorvel_symbol_reason(symbol), "12ab"));
  remove("c_api_rejected.png");
  CHECK(quorvel_symbol_save(symbol, "c_api_rejected.png") == QUORVEL_REJECTED);
  CHECK(Contains(quorvel_last_error(), "12ab"));
  CHECK(!FileExists("c_api_rejected.png"));
  /* Both outputs start with values that are clearly not empty, to prove that a rejected call
     resets them to NULL and 0. That also leaves nothing to free. */
  unsigned char* bytes = (unsigned char*)"untouched";
  size_t size = 99;
  CHECK(quorvel_symbol_print_bytes(symbol, "png", NULL, &bytes, &size) == QUORVEL_REJECTED);
  CHECK(bytes == NULL && size == 0);

  /* The same symbol recovers once it gets good data, and the earlier error text is gone after the
     successful calls. */
  CHECK(quorvel_symbol_set_data(symbol, "400638133393") == QUORVEL_OK);
  CHECK(quorvel_symbol_valid(symbol) == 1);
  CHECK(strcmp(quorvel_last_error(), "") == 0);
  quorvel_symbol_free(symbol);
}

static void ErrorsAreStatusesWithText(void) {
  CHECK(quorvel_symbol_new("EAN14", "1") == NULL);
  CHECK(Contains(quorvel_last_error(), "EAN14"));
  CHECK(quorvel_symbol_new(NULL, "1") == NULL);

  /* A style may be given by its number as text: "14" is the same EAN-13 as "EAN13" and "qv_EAN_13"
     elsewhere in these tests. */
  quorvel_symbol* symbol = quorvel_symbol_new("14", "400638133393");
  CHECK(quorvel_symbol_set(symbol, "IncludeText", "qv_BcInput") == QUORVEL_OK);
  CHECK(strcmp(quorvel_symbol_get(symbol, "IncludeText"), "qv_BcInput") == 0);
  CHECK(quorvel_symbol_set(symbol, "NoSuchProperty", "1") == QUORVEL_ERROR);
  CHECK(Contains(quorvel_last_error(), "NoSuchProperty"));
  /* An unknown property reads as NULL, which sets it apart from a property whose value is an empty
     string. */
  CHECK(quorvel_symbol_get(symbol, "NoSuchProperty") == NULL);
  CHECK(quorvel_symbol_set(symbol, "Orientation", "sideways") == QUORVEL_ERROR);
  CHECK(quorvel_symbol_set_style(symbol, "nonsense") == QUORVEL_ERROR);
  CHECK(quorvel_symbol_resize(symbol, 0, 10) == QUORVEL_ERROR);
  CHECK(quorvel_symbol_save(symbol, "/no/such/folder/x.png") == QUORVEL_ERROR);
  CHECK(Contains(quorvel_last_error(), "/no/such/folder/x.png"));
  unsigned char* bytes = NULL;
  size_t size = 0;
  CHECK(quorvel_symbol_picture(symbol, "gif", &bytes, &size) == QUORVEL_ERROR);
  /* Without a place to put the bytes, the call must report an error and not write through the null
     pointer. */
  CHECK(quorvel_symbol_picture(symbol, "png", NULL, &size) == QUORVEL_ERROR);
  quorvel_symbol_free(symbol);

  /* A symbol that failed to be made can be used and freed all the same, and says why it is null. */
  CHECK(quorvel_symbol_new("EAN14x", "1") == NULL);
  /* The message about a null symbol repeats the reason of the latest failed creation, so this
     check depends on the "EAN14x" attempt just before it. */
  CHECK(quorvel_symbol_save(NULL, "x.png") == QUORVEL_ERROR);
  CHECK(Contains(quorvel_last_error(),
                 "the symbol is null; quorvel_symbol_new failed: unknown style \"EAN14x\""));
  CHECK(quorvel_symbol_valid(NULL) == 0);
  CHECK(strcmp(quorvel_symbol_output(NULL), "") == 0);
  quorvel_symbol_free(NULL);
}

/* A sheet's worth of EAN-13 numbers as printed; the check digits are worked out here. */
static void NumbersAsPrintedDecodeToThemselves(const char* reader) {
  int i;
  for (i = 0; i < 24; ++i) {
    char number[16], text[64];
    int d, sum = 0;
    snprintf(number, sizeof number, "590123412%03d", 7 * i);
    for (d = 0; d < 12; ++d)
      sum += (number[d] - '0') * (d % 2 == 0 ? 1 : 3);
    /* Digits are weighted 1, 3, 1, 3 from the left. For i = 0 the number 590123412000 sums to 55,
       so the check digit is 10 - 5 = 5. The outer remainder turns a 10 into 0 when the sum ends in
       0. The digit overwrites snprintf's terminator, hence the new one after it. */
    number[12] = (char)('0' + (10 - sum % 10) % 10);
    number[13] = '\0';
    /* With a null style the library picks one from the number itself; decoding back to the same 13
       digits shows that it kept the check digit given. */
    quorvel_symbol* symbol = quorvel_symbol_from_number(number, NULL);
    CHECK(quorvel_symbol_valid(symbol) == 1);
    remove("c_api_number.png");
    CHECK(quorvel_symbol_save(symbol, "c_api_number.png") == QUORVEL_OK);
    ReadPicture(reader, "c_api_number.png", text, sizeof text);
    CHECK(strcmp(text, number) == 0);
    quorvel_symbol_free(symbol);
  }
  /* A printed number whose check digit is wrong is refused, not corrected, and the reason names
     both digits. */
  quorvel_symbol* wrong = quorvel_symbol_from_number("4006381333932", "EAN13");
  CHECK(wrong != NULL && quorvel_symbol_valid(wrong) == 0);
  CHECK(Contains(quorvel_symbol_reason(wrong), "check digit should be 1, not 2"));
  quorvel_symbol_free(wrong);

  /* Twelve digits under UPC-A: refused with the C ways out, unless the control's reading is asked. */
  quorvel_symbol* upc = quorvel_symbol_new("UPC-A", "036000291452");
  CHECK(quorvel_symbol_valid(upc) == 0);
  CHECK(Contains(quorvel_symbol_reason(upc), "quorvel_symbol_from_number"));
  CHECK(quorvel_symbol_save(upc, "c_api_upc.png") == QUORVEL_REJECTED);
  CHECK(Contains(quorvel_last_error(), "quorvel_symbol_new_control_input"));
  quorvel_symbol_free(upc);
  /* Only the facade's own words are put in C terms, not the caller's input that a reason quotes. */
  quorvel_symbol* quoted = quorvel_symbol_new("Code 128", "\xE2\x82\xAC Symbol::FromNumber");
  CHECK(quorvel_symbol_valid(quoted) == 0);
  CHECK(Contains(quorvel_symbol_reason(quoted), "\xE2\x82\xAC Symbol::FromNumber"));
  CHECK(!Contains(quorvel_symbol_reason(quoted), "quorvel_symbol_from_number"));
  quorvel_symbol_free(quoted);
  upc = quorvel_symbol_new_control_input("UPC-A", "036000291452");
  CHECK(quorvel_symbol_valid(upc) == 1);
  /* The control reads the first seven digits, 0360002, as UPC-E and the last five as a supplement.
     The final 2 expands 36000 to 36200 00000, which after the leading 0 takes check digit 7,
     giving 036200000007 and then 91452. */
  CHECK(strcmp(quorvel_symbol_output(upc), "036200000007 91452") == 0);
  quorvel_symbol_free(upc);

  quorvel_symbol* label = quorvel_symbol_from_gs1("(01)09501101530003(17)140704(10)AB-123(21)XYZ");
  CHECK(quorvel_symbol_valid(label) == 1);
  CHECK(strcmp(quorvel_symbol_output(label), "(01)09501101530003(17)140704(10)AB-123(21)XYZ") == 0);
  quorvel_symbol_free(label);
  /* Application identifier 17 holds a date as year, month, day, and 141304 asks for month 13. The
     reason must quote the element at fault. */
  label = quorvel_symbol_from_gs1("(01)09501101530003(17)141304");
  CHECK(quorvel_symbol_valid(label) == 0);
  CHECK(Contains(quorvel_symbol_reason(label), "(17) 141304"));
  quorvel_symbol_free(label);
}

/* Valid indexes run from 0 to 35, and one step outside either end gives NULL. A style without
   aliases gives an empty string instead, so callers can print it unchecked. */
static void StylesAreListed(void) {
  CHECK(quorvel_style_count() == 36);
  CHECK(strcmp(quorvel_style_name(14), "qv_EAN_13") == 0);
  CHECK(strcmp(quorvel_style_display_name(14), "EAN-13") == 0);
  CHECK(strcmp(quorvel_style_aliases(31), "GS1-128, EAN-128, UCC-128") == 0);
  CHECK(strcmp(quorvel_style_aliases(0), "") == 0);
  CHECK(quorvel_style_name(36) == NULL && quorvel_style_name(-1) == NULL);
}

int main(int argc, char** argv) {
  /* Exit status 2 means that the reader's path was not given, which keeps a wrong call apart from
     failed checks. */
  if (argc != 2) {
    fprintf(stderr, "usage: c_api_test READER\n");
    return 2;
  }
  Ean13PictureDecodes(argv[1]);
  RejectedInputMakesNothing();
  ErrorsAreStatusesWithText();
  NumbersAsPrintedDecodeToThemselves(argv[1]);
  StylesAreListed();
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  /* The count itself is not returned, because the system keeps only the low eight bits of an exit
     status and 256 failures would look like success. */
  return failures ? 1 : 0;
}
