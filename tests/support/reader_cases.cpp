/*
 * Holds a table that pairs a style and an input with the symbology to read it as and the text the
 * reader should return. The table is constant and is handed out as a view, so callers share the
 * one copy.
 */
#include "support/reader_cases.h"

#include "core/constants.h"

namespace quorvel::testing {

namespace {

// The expected text includes the check characters the reader gives back. For CODE39 the values 12,
// 24, 13, 14, 3 and 9 add up to 75, which leaves 32 modulo 43, the letter W. For the PZN 123456
// the weights 2 to 7 give 112, which leaves 2 modulo 11. ISBN input gains the prefix 978 and a new
// EAN-13 check digit, here 7.
const ReaderCase kCases[] = {
    {qv_Code39, u"CODE39", Symbology::Code39, "CODE39W"},
    {qv_Code39Ext, u"Ab-1.z", Symbology::Code39, "Ab-1.z", false, {.code39_full_ascii = true}},
    {qv_PZN, u"123456", Symbology::Code39, "-1234562"},
    {qv_Code93, u"CODE-93", Symbology::Code93, "CODE-93"},
    {qv_Code93Ext, u"Code-93", Symbology::Code93, "Code-93"},
    {qv_Code128, u"Code128-2001", Symbology::Code128, "Code128-2001"},
    {qv_Code128A, u"CODE128", Symbology::Code128, "CODE128"},
    {qv_Code128B, u"Code128-2001", Symbology::Code128, "Code128-2001"},
    {qv_Code128C, u"1234567890", Symbology::Code128, "1234567890"},
    {qv_UCC_EAN128, u"0112345678901231", Symbology::Code128, "0112345678901231"},
    {qv_Interleaved25, u"123456", Symbology::Itf, "123456", false},
    // The check digit of 12345 by weights 3 and 1 is 7.
    {qv_Interleaved25, u"12345", Symbology::Itf, "123457", true, {.itf_check_sum = true}},
    // ITF-14: the check digit of 1234567890123 by weights 3 and 1 is 1.
    {qv_ITF, u"1234567890123", Symbology::Itf, "12345678901231", true, {.itf_check_sum = true}},
    {qv_DUN14, u"1234567890123", Symbology::Itf, "12345678901231", true, {.itf_check_sum = true}},
    // Deutsche Post check digits, weights 4 and 9: 3 and 1.
    {qv_IdentCode, u"56310243031", Symbology::Itf, "563102430313"},
    {qv_LeitCode, u"2134807501640", Symbology::Itf, "21348075016401"},
    {qv_Codabar, u"123456", Symbology::Codabar, "A123456B", true, {.codabar_start_stop = true}},
    {qv_EAN_13, u"590123412345", Symbology::Ean13, "5901234123457", true, {}, true},
    {qv_EAN_13,
     u"59012341234512",
     Symbology::Ean13,
     "5901234123457 12",
     true,
     {.require_add_on = true},
     true},
    {qv_EAN_8, u"5512345", Symbology::Ean8, "55123457", true, {}, true},
    {qv_UPC_A, u"03600029145", Symbology::UpcA, "036000291452", true, {}, true},
    {qv_UPC_E, u"0425261", Symbology::UpcE, "04252614", true, {}, true},
    {qv_ISBN, u"030640615", Symbology::Ean13, "9780306406157", true, {}, true},
};

} // namespace

// The span stays valid for the whole run, since the array has static storage.
std::span<const ReaderCase> ReaderCases() {
  return kCases;
}

} // namespace quorvel::testing
