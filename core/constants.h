// The enumeration constants of the control's properties and the style tests built on them.
#pragma once

#include <cstdint>

namespace quorvel {

using Colour = std::int32_t;

// Symbologies (bcBarCodeStyle).
enum : std::int32_t {
  qv_ChinaPostage = 0,
  qv_Codabar = 1,
  qv_CodabarRationalized = 2,
  qv_Code11 = 3,
  qv_Code128 = 4,
  qv_Code128A = 5,
  qv_Code128B = 6,
  qv_Code128C = 7,
  qv_Code39 = 8,
  qv_Code39Ext = 9,
  qv_Code93 = 10,
  qv_Code93Ext = 11,
  qv_DUN14 = 12,
  qv_EAN_8 = 13,
  qv_EAN_13 = 14,
  qv_EAN_99 = 15,
  qv_IATA25 = 16,
  qv_Industrial25 = 17,
  qv_Interleaved25 = 18,
  qv_ISBN = 19,
  qv_ISMN = 20,
  qv_ISSN = 21,
  qv_ITF = 22,
  qv_JAN8 = 23,
  qv_JAN13 = 24,
  qv_Matrix25 = 25,
  qv_MSI_Plessey = 26,
  qv_OPC_Code = 27,
  qv_Postnet = 28,
  qv_PZN = 29,
  qv_RoyalMail = 30,
  qv_UCC_EAN128 = 31,
  qv_UPC_A = 32,
  qv_UPC_E = 33,
  qv_IdentCode = 34,
  qv_LeitCode = 35,
};

// bcOrientation
enum : std::int32_t { qv_0 = 1, qv_90 = 2, qv_180 = 3, qv_270 = 4 };
// bcAutoSize
enum : std::int32_t { qv_OnePixel = 0, qv_TwoPixels = 1, qv_NoAutoSize = 2 };
// bcTxToPrint
enum : std::int32_t { qv_None = 0, qv_BcOutput = 1, qv_BcInput = 2 };
// bcC11nc
enum : std::int32_t { qv_Auto = 0, qv_One = 1, qv_Two = 2 };
// bcCodabar
enum : std::int32_t { qv_CodeA = 0, qv_CodeB = 1, qv_CodeC = 2, qv_CodeD = 3 };
// bcAlignment
enum : std::int32_t { qv_Left = 0, qv_Right = 1, qv_Center = 2, qv_Justify = 3 };
// BcWNRatio
enum : std::int32_t { qv_3 = 3, qv_2 = 2 };
// bcScaleModeConstants, also the unit codes of a surface's conversion.
enum : std::int32_t { qv_Inches = 5, qv_Millimeters = 6, qv_Centimeters = 7 };

} // namespace quorvel
