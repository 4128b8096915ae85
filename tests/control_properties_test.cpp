/*
 * Drives a whole BarCode control through its setters and through the by-name property table, with
 * a fixture whose host and drawing surface record what reaches them. Many tests empty the log with
 * TakeLog, make one write and compare the exact sequence of permission requests, change notices,
 * refreshes and events, because that order is what a host observes. TakeLog empties only the text
 * log; host->events keeps growing until a test clears it. Writes to input, style or AutoSize lead
 * to a build, which updates ControlState, refreshes and then raises the change event. The last
 * three tests cover the table: ignored writes, access flags and the parsing of typed text.
 */
#include "control/properties.h"
#include "core/state.h"
#include "platform/error.h"
#include "support/control_fixture.h"
#include "support/u16.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::ControlFixture;
using Log = std::vector<std::string>;

TEST(NewInstance, StartsWithItsDefaults) {
  ControlFixture f;
  BarCode& c = *f.control;
  EXPECT_EQ(c.BarCodeStyle(), qv_Code39);
  EXPECT_TRUE(c.UseCheckCode());
  EXPECT_EQ(c.IncludeText(), qv_BcOutput);
  EXPECT_EQ(c.TextAlignment(), qv_Justify);
  EXPECT_EQ(c.AutoSize(), qv_TwoPixels);
  EXPECT_EQ(c.Orientation(), qv_0);
  EXPECT_EQ(c.PrinterScaleMode(), qv_Centimeters);
  EXPECT_FLOAT_EQ(c.PrinterLineWidth(), 0.035f);
  EXPECT_FLOAT_EQ(c.PrinterBarcodeHeight(), 1.3f);
  EXPECT_EQ(c.BackColor(), 16777215);
  EXPECT_EQ((std::vector{c.BorderLeft(), c.BorderRight(), c.BorderTop(), c.BorderBottom()}),
            (std::vector{15, 15, 2, 2}));
  const ControlState& s = c.State();
  // The getters speak pixels and the state holds twips: at the fixture's 15 twips per pixel, 15
  // pixels are stored as 225 and 2 as 30.
  EXPECT_EQ((std::vector{s.BorderLeft, s.BorderRight, s.BorderTop, s.BorderBottom}),
            (std::vector{225, 225, 30, 30}));
  // The printer font is the very surface font until either is replaced.
  EXPECT_EQ(c.PrinterFont(), c.Font());
  EXPECT_EQ(c.Font()->Name(), u"Arial");
  EXPECT_FLOAT_EQ(c.Font()->Size(), 9.75f);
  EXPECT_FALSE(c.ValidInput());
}

TEST(Build, AcceptedInputNotifiesInOrderAndRaisesItsChangeEventLast) {
  ControlFixture f;
  f.control->Show();
  f.TakeLog();
  f.control->SetBarCodeInput(u"CODE39");
  // ValidInput is announced before the outputs that depend on it, and the change event comes after
  // Refresh, so a handler of that event finds the new symbol complete.
  EXPECT_EQ(f.TakeLog(), (Log{"CanPropertyChange BarCodeInput", "PropertyChanged BarCodeInput",
                              "PropertyChanged ValidInput", "PropertyChanged BarCodeOutput",
                              "PropertyChanged CheckCode", "PropertyChanged m_ISBNOutput",
                              "PropertyChanged UpcEanCountry", "Refresh", "Event BarcodeInputChange"}));
  // The check character is the sum of the character values modulo 43: C 12 + O 24 + D 13 + E 14 +
  // 3 + 9 = 75, which leaves 32, the value of W.
  EXPECT_EQ(f.control->BarCodeOutput(), u"CODE39W");
  EXPECT_EQ(f.control->CheckCode(), u"W");
  // Start and stop characters make nine characters of 15 modules each (six narrow elements, three
  // wide ones of 3), with a one-module gap between neighbours: 9 * 15 + 8 = 143.
  EXPECT_EQ(f.control->State().Modules.size(), 143u);
  EXPECT_FLOAT_EQ(f.control->PrinterBarcodeWidth(), 143 * 0.035f);
  EXPECT_EQ(f.control->State().LastValidInput, u"CODE39");
  EXPECT_EQ(f.control->State().LastValidStyle, qv_Code39);
  EXPECT_EQ(std::get<platform::BarcodeInputChange>(f.host->events.back()).OldInput, u"");
}

TEST(Build, RejectedInputDrawsTheCrossEmptiesTheOutputAndReportsTheLastAcceptedInput) {
  ControlFixture f;
  f.control->SetBarCodeInput(u"lower");
  // The rejected path clears CheckCode and the ISBN output before BarCodeOutput, the reverse of an
  // accepted build, and sends no UpcEanCountry notice. InvalidInput is raised before Refresh.
  EXPECT_EQ(f.TakeLog(), (Log{"CanPropertyChange BarCodeInput", "PropertyChanged BarCodeInput",
                              "PropertyChanged ValidInput", "PropertyChanged CheckCode",
                              "PropertyChanged m_ISBNOutput", "PropertyChanged BarCodeOutput",
                              "Event InvalidInput", "Refresh", "Event BarcodeInputChange"}));
  // TakeLog has emptied the log, but the event objects are still in host->events, and InvalidInput
  // is the first of the two this write raised.
  const auto& first = std::get<platform::InvalidInput>(f.host->events[0]);
  EXPECT_EQ(first.LastValidInput, u"");
  // Until an input has been accepted the event carries an empty input and qv_ChinaPostage, not the
  // control's current style, which is qv_Code39 here.
  EXPECT_EQ(first.LastValidStyle, qv_ChinaPostage);

  // The cross is two diagonals over the whole host extent: top left to bottom right, then bottom
  // left to top right.
  const auto lines = f.surface->Calls(testing::SurfaceCall::kLine);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ((std::vector{lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}),
            (std::vector<double>{0, 0, f.host->Width(), f.host->Height()}));
  EXPECT_EQ((std::vector{lines[1].x1, lines[1].y1, lines[1].x2, lines[1].y2}),
            (std::vector<double>{0, f.host->Height(), f.host->Width(), 0}));
  EXPECT_EQ(lines[0].colour, 0);

  f.control->SetBarsColor(255);
  f.control->SetBarCodeInput(u"OK");
  // Drops the events of the accepted "OK" so that index 0 below is the InvalidInput of the next
  // write.
  f.host->events.clear();
  f.control->SetBarCodeInput(u"bad");
  const auto& later = std::get<platform::InvalidInput>(f.host->events[0]);
  EXPECT_EQ(later.LastValidInput, u"OK");
  EXPECT_EQ(later.LastValidStyle, qv_Code39);
  EXPECT_EQ(f.control->BarCodeOutput(), u"");
  EXPECT_EQ(f.surface->Calls(testing::SurfaceCall::kLine).back().colour, 0); // whatever BarsColor says
}

TEST(Build, ControlCharactersOfTheDisplayTextBecomeCodeZero) {
  ControlFixture f;
  f.control->SetBarCodeStyle(qv_Code39Ext);
  f.control->SetIncludeText(qv_BcInput);
  f.control->SetBarCodeInput(u"A\tB");
  // The length 3 is needed because a string built from the bare literal would end at the embedded
  // zero. Only the display text is changed; the input keeps its tab.
  EXPECT_EQ(f.control->State().DisplayText, std::u16string(u"A\0B", 3));
  EXPECT_EQ(f.control->BarCodeInput(), u"A\tB");
  f.control->SetIncludeText(qv_None);
  EXPECT_EQ(f.control->State().DisplayText, u"");
  f.control->SetIncludeText(7); // any other value leaves the text as it was
  EXPECT_EQ(f.control->State().DisplayText, u"");
}

TEST(Build, StyleOutsideTheTableRunsNoEncoderAndKeepsThePreviousSymbol) {
  ControlFixture f;
  f.control->SetBarCodeInput(u"AB");
  const std::u16string modules = f.control->State().Modules;
  f.TakeLog();
  f.control->SetBarCodeStyle(40);
  // The modules and ValidInput still describe "AB" as Code 39, while the check code is emptied and
  // style 40 is recorded as the last valid one. The log therefore has no ValidInput or
  // BarCodeOutput notice.
  EXPECT_EQ(f.control->State().Modules, modules);
  EXPECT_TRUE(f.control->ValidInput());
  EXPECT_EQ(f.control->CheckCode(), u"");
  EXPECT_EQ(f.control->State().LastValidStyle, 40);
  EXPECT_EQ(f.TakeLog(),
            (Log{"PropertyChanged BarCodeStyle", "PropertyChanged CheckCode", "PropertyChanged m_ISBNOutput",
                 "PropertyChanged UpcEanCountry", "Refresh", "Event BarcodeStyleChange"}));
}

TEST(Build, EventHandlerMayRebuildInsideTheBuild) {
  ControlFixture f;
  // The handler answers only InvalidInput, and "FIXED" is accepted, so the nesting ends after one
  // level.
  f.host->on_event = [&](const platform::Event& event) {
    if (std::holds_alternative<platform::InvalidInput>(event)) f.control->SetBarCodeInput(u"FIXED");
  };
  f.control->SetBarCodeInput(u"bad");
  // The nested build runs to its end inside the outer one's InvalidInput event. The outer build
  // then only refreshes and raises its own change event; it must not write its rejected result
  // over what the nested build stored.
  EXPECT_EQ(
      f.TakeLog(),
      (Log{"CanPropertyChange BarCodeInput", "PropertyChanged BarCodeInput", "PropertyChanged ValidInput",
           "PropertyChanged CheckCode", "PropertyChanged m_ISBNOutput", "PropertyChanged BarCodeOutput",
           "Event InvalidInput",
           // the nested build, complete
           "CanPropertyChange BarCodeInput", "PropertyChanged BarCodeInput", "PropertyChanged ValidInput",
           "PropertyChanged BarCodeOutput", "PropertyChanged CheckCode", "PropertyChanged m_ISBNOutput",
           "PropertyChanged UpcEanCountry", "Refresh", "Event BarcodeInputChange",
           // the outer build finishes
           "Refresh", "Event BarcodeInputChange"}));
  EXPECT_EQ(f.control->BarCodeInput(), u"FIXED");
  EXPECT_TRUE(f.control->ValidInput());
}

TEST(Properties, RepeatedWritesFollowEachPropertysOwnRule) {
  ControlFixture f;
  f.control->Show();
  f.TakeLog();
  f.control->SetBarCodeStyle(qv_Code39); // unchanged style: nothing at all
  EXPECT_EQ(f.TakeLog(), Log{});

  f.control->SetAutoSize(qv_TwoPixels); // unchanged AutoSize: all the same
  // The input is still empty, yet the build takes the accepted path: BarCodeOutput comes before
  // CheckCode and no InvalidInput is raised.
  EXPECT_EQ(f.TakeLog(),
            (Log{"PropertyChanged AutoSize", "PropertyChanged ValidInput", "PropertyChanged BarCodeOutput",
                 "PropertyChanged CheckCode", "PropertyChanged m_ISBNOutput", "PropertyChanged UpcEanCountry",
                 "Refresh", "Event AutoSizeChange"}));
  EXPECT_EQ(std::get<platform::AutoSizeChange>(f.host->events.back()).OldAutoSize, qv_TwoPixels);

  f.control->SetBarCodeInput(u""); // unchanged input: asked, then dropped
  EXPECT_EQ(f.TakeLog(), Log{"CanPropertyChange BarCodeInput"});
}

TEST(Properties, RefusedInputChangeIsDroppedSilently) {
  ControlFixture f;
  // The host now answers no to CanPropertyChange. The control asks before it stores anything, so a
  // refusal needs no undoing and sends no change notice.
  f.host->allow_changes = false;
  f.control->SetBarCodeInput(u"NEW");
  EXPECT_EQ(f.control->BarCodeInput(), u"");
  EXPECT_EQ(f.TakeLog(), Log{"CanPropertyChange BarCodeInput"});
}

TEST(Properties, OrientationSwapsTheExtentOnlyWhenTheLayoutTurns) {
  ControlFixture f;
  f.control->SetBarCodeInput(u"AB");
  f.host->ResizeControl(3000, 1000);
  // The control keeps the length its barcode needs along the bars and the host's thickness across.
  const float length = f.host->Width();
  // The rows run in order on one control, so each starts from the orientation and extent that the
  // row before it left; reordering them changes the expected extents.
  struct Row {
    std::int32_t to;
    float width, height;
  };
  // 1 -> 3 keeps, 3 -> 2 swaps, 2 -> 2 keeps but rebuilds, 2 -> 1 swaps back, and 1 -> -1 swaps
  // because the remainder of -1 keeps its sign.
  const Row rows[] = {
      {3, length, 1000}, {2, 1000, length}, {2, 1000, length}, {1, length, 1000}, {-1, 1000, length}};
  // The swap depends on whether the remainder by 2 changes: 3 to 2 goes from 1 to 0 and swaps, 1
  // to 3 stays at 1. For -1 the remainder is -1, which differs from 1, so the last row swaps
  // although both numbers are odd.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.to);
    const int refreshes = f.host->refresh_count;
    f.control->SetOrientation(row.to);
    EXPECT_EQ(f.host->Width(), row.width);
    EXPECT_EQ(f.host->Height(), row.height);
    // The resize notifications of the swap run no build: one build in all.
    EXPECT_EQ(f.host->refresh_count, refreshes + 1);
  }
}

TEST(Properties, BordersClampAboveFiftyPixelsAndAreStoredInTwips) {
  ControlFixture f;
  // 80 is cut to 50 pixels before the conversion, so 50 * 15 = 750 twips are stored.
  f.control->SetBorderLeft(80);
  EXPECT_EQ(f.control->BorderLeft(), 50);
  EXPECT_EQ(f.control->State().BorderLeft, 750);
  // There is no lower bound: a negative border is kept, as -5 * 15 = -75 twips.
  f.control->SetBorderRight(-5);
  EXPECT_EQ(f.control->BorderRight(), -5);
  EXPECT_EQ(f.control->State().BorderRight, -75);
  f.control->SetBorderTop(2.5); // 37.5 twips rounds to the even 38; reading truncates
  EXPECT_EQ(f.control->State().BorderTop, 38);
  // 38 / 15 is 2.53, so the half pixel that was written does not come back.
  EXPECT_EQ(f.control->BorderTop(), 2);
}

TEST(Properties, BordersUseTheVerticalTwipsPerPixelRoundedForReading) {
  testing::ControlFixture f(true, 12.5f); // 12.5 rounds to 12 for reading
  f.control->SetBorderLeft(10);
  // Writing multiplies by the exact 12.5, giving 10 * 12.5 = 125; only reading uses the rounded
  // 12.
  EXPECT_EQ(f.control->State().BorderLeft, 125);
  EXPECT_EQ(f.control->BorderLeft(), 10); // 125 / 12 truncated
}

TEST(Properties, PrinterScaleModeConvertsThroughThePrinterObject) {
  ControlFixture f;
  f.control->SetBarCodeInput(u"AB");
  const float width_before = f.control->PrinterBarcodeWidth();
  f.TakeLog();

  // Converting to another unit needs a printer object and none is set. The error comes before any
  // change, so unit, line width and log all stay as they were.
  EXPECT_THROW(f.control->SetPrinterScaleMode(qv_Millimeters), Error);
  EXPECT_EQ(f.control->PrinterScaleMode(), qv_Centimeters);
  EXPECT_FLOAT_EQ(f.control->PrinterLineWidth(), 0.035f);
  EXPECT_EQ(f.TakeLog(), Log{});

  f.control->SetPrinterScaleMode(qv_Centimeters); // the current unit needs no printer
  EXPECT_EQ(f.TakeLog(), Log{"PropertyChanged PrinterScaleMode"});

  // The recording surface serves as the printer whose scale does the conversion.
  f.control->SetPrinterObj(std::make_shared<testing::RecordingSurface>());
  f.control->SetPrinterScaleMode(qv_Millimeters);
  // From centimetres to millimetres the stored lengths grow tenfold: 0.035 to 0.35 and 1.3 to 13.
  // No build runs, as the log below shows.
  EXPECT_FLOAT_EQ(f.control->PrinterLineWidth(), 0.35f);
  EXPECT_FLOAT_EQ(f.control->PrinterBarcodeHeight(), 13.0f);
  EXPECT_EQ(f.control->PrinterBarcodeWidth(), width_before); // restated only by the next build
  EXPECT_EQ(f.TakeLog(), Log{"PropertyChanged PrinterScaleMode"});
  // A line width write does build, so the barcode width is now restated in millimetres. "AB" with
  // its check character has 79 modules: 79 * 0.035 = 2.765 cm before, 79 * 0.35 = 27.65 mm now.
  f.control->SetPrinterLineWidth(0.35f);
  EXPECT_FLOAT_EQ(f.control->PrinterBarcodeWidth(), f.control->State().Modules.size() * 0.35f);
}

// Counts refreshes to tell the writes that redraw from those that only store a value: the line
// width redraws, the printer height and Enabled do not.
TEST(Properties, OnlyLineWidthOfThePrinterLengthsRedraws) {
  ControlFixture f;
  int refreshes = f.host->refresh_count;
  f.control->SetPrinterBarcodeHeight(2);
  EXPECT_EQ(f.host->refresh_count, refreshes);
  f.control->SetPrinterLineWidth(0.05f);
  EXPECT_EQ(f.host->refresh_count, refreshes + 1);
  refreshes = f.host->refresh_count;
  f.control->SetEnabled(false);
  EXPECT_FALSE(f.control->Enabled());
  EXPECT_EQ(f.host->refresh_count, refreshes);
}

TEST(Properties, FontsLoseUnderlineAndStrikethroughAndPrinterFontIsNeverEmpty) {
  ControlFixture f;
  auto font = std::make_shared<platform::Font>(u"Liberation Serif", 12.5f);
  font->SetUnderline(true);
  font->SetStrikethrough(true);
  f.control->SetFont(font);
  // The control keeps the caller's own font object and clears both flags on it, so the change is
  // visible through the caller's pointer too.
  EXPECT_EQ(f.control->Font(), font);
  EXPECT_FALSE(font->Underline());
  EXPECT_FALSE(font->Strikethrough());

  f.control->SetPrinterFont(nullptr);
  const platform::FontRef created = f.control->PrinterFont();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(f.control->PrinterFont(), created); // kept, not made anew
  // The replacement is a font of the default family, not the surface font set above.
  EXPECT_EQ(created->Name(), u"Arial");
}

TEST(PropertiesByName, DerivedOutputsIgnoreWrites) {
  ControlFixture f;
  // Accepted input makes ValidInput true and fills the outputs, so a write of false or of
  // "changed" that got through would show.
  f.control->SetBarCodeInput(u"CODE39");
  f.TakeLog();
  for (const char* name :
       {"BarCodeOutput", "CheckCode", "ISBNOutput", "UpcEanCountry", "ValidInput", "PrinterBarcodeWidth"}) {
    SCOPED_TRACE(name);
    const PropertyValue before = ReadPropertyByName(*f.control, name);
    // Values of either type are ignored without an error, whatever type the property has.
    WritePropertyByName(*f.control, name, std::u16string(u"changed"));
    WritePropertyByName(*f.control, name, false);
    EXPECT_EQ(ReadPropertyByName(*f.control, name), before);
  }
  EXPECT_EQ(f.TakeLog(), Log{});
}

TEST(PropertiesByName, TableNamesEveryPropertyOnceWithItsAccess) {
  EXPECT_EQ(Properties().size(), 37u);
  int persisted = 0;
  for (const PropertyInfo& p : Properties()) {
    SCOPED_TRACE(std::string(p.name));
    // The lookup must return this very entry. That also proves the names unique, since a second
    // entry with the same name would find the first one.
    EXPECT_EQ(FindProperty(p.name), &p);
    EXPECT_EQ(p.readable, p.read != nullptr);
    EXPECT_EQ(p.writable, p.write != nullptr);
    // The flag counts as 0 or 1. The totals 37 and 35 have to be updated along with the table.
    persisted += p.persisted;
  }
  EXPECT_EQ(persisted, 35);
  EXPECT_FALSE(FindProperty("PrinterObj")->readable);
  EXPECT_FALSE(FindProperty("Picture")->writable);
  EXPECT_EQ(FindProperty("barcodeinput"), FindProperty("BarCodeInput"));
  EXPECT_EQ(FindProperty("WideNarrowRatio")->description, "Returns/sets the wide to narrow ratio.");
}

TEST(PropertiesByName, ParsesValuesAsAPersonTypesThem) {
  struct Row {
    const char* property;
    const char* text;
    // The comparison covers the held type as well as the value, so "2.5" must parse to a double
    // and "-1" to a bool.
    PropertyValue expected;
  };
  // Constants match in any case, with or without the qv_ prefix, and a bare number passes even
  // outside the table, as 40 does. Colours hold red in the lowest byte, so #FF0000 becomes 255 and
  // #0000ff becomes 0xFF0000, while a decimal number is taken as it stands. Strings keep their
  // outer spaces.
  const Row rows[] = {
      {"BarCodeStyle", "ean_13", qv_EAN_13},
      {"BarCodeStyle", "qv_EAN_13", qv_EAN_13},
      {"BarCodeStyle", "40", 40},
      {"TextAlignment", "CENTER", qv_Center},
      {"UseCheckCode", "-1", true},
      {"UseCheckCode", "False", false},
      {"BarsColor", "#FF0000", 255},
      {"BackColor", "#0000ff", 0xFF0000},
      {"BarsColor", "65280", 65280},
      {"BorderLeft", "2.5", 2.5},
      {"BarCodeInput", " spaced ", std::u16string(u" spaced ")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.property) + " " + row.text);
    EXPECT_EQ(ParsePropertyValue(*FindProperty(row.property), row.text), row.expected);
  }
  const auto font =
      std::get<platform::FontRef>(ParsePropertyValue(*FindProperty("Font"), "Liberation Mono,11.5,bold"));
  EXPECT_EQ(font->Name(), u"Liberation Mono");
  EXPECT_FLOAT_EQ(font->Size(), 11.5f);
  EXPECT_TRUE(font->Bold());
  EXPECT_FALSE(font->Italic());
  // Each text comes close to an accepted form: a word that is no boolean, a name no constant has
  // (unlike the number 40), a colour of five digits, a font without a size and a font with an
  // unknown style word.
  for (const auto& [property, text] :
       {std::pair{"UseCheckCode", "yes"}, std::pair{"BarCodeStyle", "Code40"},
        std::pair{"BarsColor", "#12345"}, std::pair{"Font", "Arial"}, std::pair{"Font", "Arial,10,wide"}}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParsePropertyValue(*FindProperty(property), text), Error);
  }
}

} // namespace
} // namespace quorvel
