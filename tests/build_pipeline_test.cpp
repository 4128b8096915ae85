/*
 * Drives a control from input and style to its display text and printed width. Each width is a
 * module count times 0.035, the control's printed module width in centimetres, and retail styles
 * gain room for digits outside the bars once a printer is set and text is on.
 */
#include "core/state.h"
#include "support/control_fixture.h"
#include "support/u16.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::ControlFixture;

// Text is switched off before the input arrives, yet the output with its check digit, 1, is still
// built.
TEST(BuildPipeline, UpcEanStylesAlwaysShowTheirOutput) {
  ControlFixture f;
  f.control->SetIncludeText(qv_None);
  f.control->SetInputAndStyle(u"400638133393", qv_EAN_13);
  EXPECT_EQ(f.control->State().DisplayText, u"4006381333931");
}

// Check characters count towards the width: "0" in Royal Mail becomes two characters of four bars
// plus a start and a stop bar, 10 bars and 9 gaps of 1.5, hence 23.5. The 14 digits of ITF make 7
// pairs * 18 + 9 = 135 modules before the frame.
TEST(BuildPipeline, PrintedWidthCountsModulesBarsOrTheBearerFrame) {
  struct Row {
    std::int32_t style;
    const char16_t* input;
    float modules; // expected n
  };
  const Row rows[] = {
      {qv_Code39, u"CODE39", 143},
      {qv_ITF, u"1234567890123", 135 + 50}, // 25 modules a side for the frame on paper
      {qv_Postnet, u"555551237", (52 - 1) * 1.5f + 52},
      {qv_RoyalMail, u"0", 23.5f}, // 10 codes with the check character
      {qv_EAN_13, u"400638133393", 95},
      {qv_Interleaved25, u"1234", 63},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style);
    ControlFixture f;
    f.control->SetInputAndStyle(row.input, row.style);
    ASSERT_TRUE(f.control->ValidInput());
    EXPECT_FLOAT_EQ(f.control->PrinterBarcodeWidth(), row.modules * 0.035f);
  }
}

TEST(BuildPipeline, WithAPrinterTheRetailLayoutGetsRoomForItsOutsideDigits) {
  // The recording printer draws in twips and makes a "0" 105 twips wide: 105 / 1440 * 2.54 cm.
  const float digit = 105.0f / 1440.0f * 2.54f;
  // Each allowance is one digit's width plus two modules.
  const float allowance = digit + 2 * 0.035f;
  struct Row {
    std::int32_t style;
    const char16_t* input;
    float modules;
    int allowances;
  };
  const Row rows[] = {
      {qv_UPC_A, u"03600029145", 95, 2},
      {qv_UPC_A, u"0425261", 95, 1}, // expanded from UPC-E: the input is
                                     // not 11 digits long
      {qv_UPC_E, u"0425261", 51, 2},
      {qv_EAN_13, u"400638133393", 95, 1},
      {qv_EAN_8, u"5512345", 67, 1},
      {qv_Code39, u"A", 16 + 47, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    ControlFixture f;
    f.control->SetPrinterObj(std::make_shared<testing::RecordingSurface>());
    f.control->SetInputAndStyle(row.input, row.style);
    ASSERT_TRUE(f.control->ValidInput());
    EXPECT_NEAR(f.control->PrinterBarcodeWidth(), row.modules * 0.035f + row.allowances * allowance, 1e-5);
    // EAN-13 still builds its display text under this setting, but the printed width must not
    // reserve room for it.
    f.control->SetIncludeText(qv_None); // no text, no allowance
    EXPECT_FLOAT_EQ(f.control->PrinterBarcodeWidth(), row.modules * 0.035f);
  }
}

} // namespace
} // namespace quorvel
