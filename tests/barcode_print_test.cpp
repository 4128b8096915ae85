// BarcodePrint: its overrides and their notifications, the single rebuild, the font hand-over and
// what a failing printer leaves behind.
#include "core/state.h"
#include "platform/error.h"
#include "support/control_fixture.h"
#include "support/print_fixture.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace quorvel {
namespace {

using testing::BoxesOf;
using testing::PrintFixture;
using testing::SurfaceCall;
using Log = std::vector<std::string>;

// Prints through BarcodePrint onto a recording printer and compares the notification log, the
// control's properties, the drawn boxes and the printer's font with what each call should leave.
// The fixture builds a Code 39 symbol and then empties its records, so the tests see only what the
// print call adds. Overrides show up as notifications followed by one Refresh, and a call without
// any prints the symbol already built. A printer that can be told to fail covers the state left
// behind when drawing breaks off.
int Count(const Log& log, const std::string& entry) {
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// A Code 39 symbol of the last build, ready on the recording printer.
struct Code39Print : PrintFixture {
  // A test that needs a special printer passes it in and keeps its own pointer, so that it can
  // change the printer's behaviour after the set-up.
  explicit Code39Print(std::shared_ptr<testing::RecordingSurface> own = nullptr)
      : PrintFixture(std::move(own)) {
    control->SetBarCodeInput(u"CODE39");
    // Setting the input has already logged notifications and raised events; left in place, they
    // would be counted as the print call's own.
    TakeLog();
    host->events.clear();
  }
};

TEST(BarcodePrint, WithoutAPrinterObjectNothingChanges) {
  testing::ControlFixture f;
  f.control->SetBarCodeInput(u"ABC");
  f.TakeLog();
  // Every argument differs from the current value, so an override stored before the printer is
  // looked for would show in one of the checks below.
  f.control->BarcodePrint(1, 1, u"123456789012", qv_EAN_13, 5, 0.1f, 2);
  EXPECT_EQ(f.control->BarCodeStyle(), qv_Code39);
  EXPECT_EQ(f.control->BarCodeInput(), u"ABC");
  EXPECT_FLOAT_EQ(f.control->PrinterBarcodeHeight(), 1.3f);
  EXPECT_FLOAT_EQ(f.control->PrinterLineWidth(), 0.035f);
  EXPECT_EQ(f.control->WideNarrowRatio(), 3);
  EXPECT_TRUE(f.TakeLog().empty());
}

TEST(BarcodePrint, AllDefaultsPrintTheLastBuildWithoutNotifyingOrRebuilding) {
  Code39Print f;
  const float width = f.control->PrinterBarcodeWidth();
  // The number of clears so far is the baseline: an unchanged count after printing shows that the
  // control's own surface was not drawn afresh.
  const auto clears = f.surface->Calls(SurfaceCall::kClear).size();
  f.control->BarcodePrint(1, 1);
  EXPECT_TRUE(f.TakeLog().empty());
  EXPECT_EQ(f.surface->Calls(SurfaceCall::kClear).size(), clears);
  EXPECT_FLOAT_EQ(f.control->PrinterBarcodeWidth(), width);
  const std::u16string& modules = f.control->State().Modules;
  // The printer gets one box for each dark module. Neighbouring dark modules are not joined, so a
  // wide bar of three modules counts as three boxes.
  EXPECT_EQ(BoxesOf(*f.printer).size(),
            static_cast<std::size_t>(std::count(modules.begin(), modules.end(), u'1')));
}

TEST(BarcodePrint, OverridesAreStoredInOrderUnderTheirKeysThenBuiltOnce) {
  Code39Print f;
  f.control->BarcodePrint(1, 1, u"TEST93", qv_Code93, 2.5f, 0.05f, 2);
  const Log log = f.TakeLog();
  // The next check forms an iterator six entries in, which is undefined on a shorter log, so this
  // has to stop the test.
  ASSERT_GE(log.size(), 6u);
  // Style comes before input although the arguments stand the other way round. Only the first six
  // entries are compared; those of the rebuild follow them.
  EXPECT_EQ(Log(log.begin(), log.begin() + 6),
            (Log{"PropertyChanged BarcodeStyle", "CanPropertyChange Barcodeinput",
                 "PropertyChanged Barcodeinput", "PropertyChanged PrinterBarcodeHeight",
                 "PropertyChanged PrinterLineWidth", "PropertyChanged WideNarrowRatio"}));
  // Five overrides lead to one rebuild. Rebuilding after each would also encode mixed states, such
  // as the new style with the old input.
  EXPECT_EQ(Count(log, "Refresh"), 1);
  EXPECT_EQ(Count(log, "PropertyChanged CheckCode"), 1);
  EXPECT_TRUE(f.host->events.empty()); // neither change event of the property setters

  EXPECT_EQ(f.control->BarCodeStyle(), qv_Code93);
  EXPECT_EQ(f.control->BarCodeInput(), u"TEST93");
  EXPECT_FLOAT_EQ(f.control->PrinterBarcodeHeight(), 2.5f);
  EXPECT_FLOAT_EQ(f.control->PrinterLineWidth(), 0.05f);
  EXPECT_EQ(f.control->WideNarrowRatio(), 2);
  // The printed width follows from the new symbol and the new line width: 100 modules at 0.05
  // would give 5.
  EXPECT_FLOAT_EQ(f.control->PrinterBarcodeWidth(),
                  static_cast<float>(f.control->State().Modules.size()) * 0.05f);
}

TEST(BarcodePrint, WhichArgumentsCountAsOverrides) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* name;
    std::function<void(BarCode&)> call;
    Log notified; // the override notifications; a rebuild follows them exactly when there are any
  };
  // An empty text, style -1 and zeros stand for "not given". An override counts because it was
  // given, not because it differs: the same input and the ratio 3 that is already set still notify
  // and rebuild. Ratio 1, a negative height and NaN are passed over.
  const Row rows[] = {
      {"the current input again",
       [](BarCode& c) { c.BarcodePrint(0, 0, u"CODE39"); },
       {"CanPropertyChange Barcodeinput", "PropertyChanged Barcodeinput"}},
      {"style 99", [](BarCode& c) { c.BarcodePrint(0, 0, u"", 99); }, {"PropertyChanged BarcodeStyle"}},
      {"ratio 1", [](BarCode& c) { c.BarcodePrint(0, 0, u"", -1, 0, 0, 1); }, {}},
      {"ratio 3",
       [](BarCode& c) { c.BarcodePrint(0, 0, u"", -1, 0, 0, 3); },
       {"PropertyChanged WideNarrowRatio"}},
      {"height -2", [](BarCode& c) { c.BarcodePrint(0, 0, u"", -1, -2); }, {}},
      {"height NaN", [&](BarCode& c) { c.BarcodePrint(0, 0, u"", -1, kNaN); }, {}},
      {"line width 0 and NaN", [&](BarCode& c) { c.BarcodePrint(0, 0, u"", -1, 0, kNaN); }, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a new control, since overrides are stored and would carry over into the next
    // row.
    Code39Print f;
    row.call(*f.control);
    const Log log = f.TakeLog();
    ASSERT_GE(log.size(), row.notified.size());
    EXPECT_EQ(Log(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(row.notified.size())), row.notified);
    // A single Refresh stands for the rebuild, and its absence shows that the stored symbol was
    // used as it was.
    EXPECT_EQ(Count(log, "Refresh"), row.notified.empty() ? 0 : 1);
    EXPECT_FALSE(BoxesOf(*f.printer).empty());
  }

  // Style 99 is kept; no encoder runs, so the previous symbol is printed.
  Code39Print f;
  // This must be a copy. A reference would follow the control's state, and the comparison below
  // would hold even after a rebuild had changed the symbol.
  const std::u16string modules = f.control->State().Modules;
  f.control->BarcodePrint(0, 0, u"", 99);
  EXPECT_EQ(f.control->BarCodeStyle(), 99);
  EXPECT_EQ(f.control->State().Modules, modules);
}

TEST(BarcodePrint, ARefusedInputAloneDropsWithoutRebuildingAndPrintsTheOldSymbol) {
  Code39Print f;
  f.host->allow_changes = false;
  f.control->BarcodePrint(0, 0, u"OTHER");
  // The whole log is compared: the host was asked, and neither a change notification nor a rebuild
  // followed its refusal.
  EXPECT_EQ(f.TakeLog(), Log{"CanPropertyChange Barcodeinput"});
  EXPECT_EQ(f.control->BarCodeInput(), u"CODE39");
  EXPECT_FALSE(BoxesOf(*f.printer).empty());
}

TEST(BarcodePrint, AStyleThatRejectsTheInputStaysAndPrintsNothing) {
  Code39Print f;
  // Code 128 is set first because it takes the small letters of the input, while plain Code 39
  // does not. Only the style override below can then cause the rejection.
  f.control->SetBarCodeStyle(qv_Code128);
  f.control->SetBarCodeInput(u"abc");
  f.host->events.clear();
  f.control->BarcodePrint(0, 0, u"", qv_Code39);
  EXPECT_EQ(f.control->BarCodeStyle(), qv_Code39);
  EXPECT_FALSE(f.control->ValidInput());
  ASSERT_EQ(f.host->events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<platform::InvalidInput>(f.host->events[0]));
  // Not one call of any kind reached the printer, so the rejected symbol leaves no trace on the
  // page.
  EXPECT_TRUE(f.printer->calls.empty());
}

TEST(BarcodePrint, DrawsInPrinterFontAndGivesThePrinterItsOwnFontBack) {
  Code39Print f;
  // Kept as a pointer, so that the later comparison asks for the very same font object and not
  // just an equal one.
  const platform::FontRef own = f.printer->GetFont();
  const auto paper = std::make_shared<platform::Font>(u"Arial", 11.0f);
  f.control->SetPrinterFont(paper);
  f.control->BarcodePrint(0, 0);
  const auto prints = f.printer->Calls(SurfaceCall::kPrint);
  // Without this the loop below would pass on an empty list and prove nothing about the font.
  ASSERT_FALSE(prints.empty());
  for (const auto& print : prints)
    EXPECT_FLOAT_EQ(print.font_size, 11.0f);
  EXPECT_EQ(f.printer->GetFont(), own);
  EXPECT_EQ(f.control->PrinterFont(), paper);

  // A printer that reported no font gets a new default font instead.
  f.printer->SetFont(nullptr);
  f.control->BarcodePrint(0, 0);
  const platform::FontRef given = f.printer->GetFont();
  ASSERT_NE(given, nullptr);
  // The first check compares objects and the second compares values: the printer must not keep the
  // control's PrinterFont, where a later change by either would reach the other.
  EXPECT_NE(given, paper);
  EXPECT_EQ(*given, platform::Font());
}

TEST(BarcodePrint, TheRetailLayoutGivesPrinterFontItsSizeBackAndThePrinterItsOwnFont) {
  PrintFixture f;
  f.control->SetInputAndStyle(u"400638133393", qv_EAN_13);
  const platform::FontRef own = f.printer->GetFont();
  const auto paper = std::make_shared<platform::Font>(u"Arial", 20.0f);
  f.control->SetPrinterFont(paper);
  // Six zeros of 9.75 points just fill the 39 modules of a 0.035 cm module.
  f.printer->width_per_point = 39 * 0.035 / (6 * 9.75 * testing::kPrinterTwipsPerDot * 2.54 / 1440);
  // Six digits must fit 39 * 0.035 = 1.365 cm, which the printer's width setting reaches at 9.75
  // points. The 20 points of PrinterFont are too large, so the layout has to shrink the font.
  f.control->BarcodePrint(1, 1);
  const auto prints = f.printer->Calls(SurfaceCall::kPrint);
  // The twelve digits given and the computed check digit are printed one by one.
  ASSERT_EQ(prints.size(), 13u);
  // The size is the tenth of a point below the exact fit of 9.75. The tolerance is narrow enough
  // to tell 9.7 from 9.75.
  for (const auto& print : prints)
    EXPECT_NEAR(print.font_size, 9.7f, 1e-3);
  // The layout resizes the shared font object while it draws, so its owner would see the smaller
  // size if it were not put back.
  EXPECT_FLOAT_EQ(paper->Size(), 20.0f);
  EXPECT_EQ(f.printer->GetFont(), own);
}

// Fails on the third box, or reports a scale mode whose unit code it cannot convert.
class FailingPrinter : public testing::RecordingSurface {
public:
  FailingPrinter() : RecordingSurface(testing::kPrinterTwipsPerDot, testing::kPrinterTwipsPerDot) {}
  void FillBox(double x1, double y1, double x2, double y2, Colour colour) override {
    // The box is refused before the base class records it, so exactly two boxes remain in the
    // record.
    if (fail_boxes && Calls(SurfaceCall::kFillBox).size() == 2) throw Error("the printer is out of paper");
    RecordingSurface::FillBox(x1, y1, x2, y2, colour);
  }
  std::int32_t ScaleMode() const override { return unknown_unit ? 4 : RecordingSurface::ScaleMode(); }
  // Both faults start switched off, so the fixture can set up its control with a working printer.
  bool fail_boxes = false;
  bool unknown_unit = false;
};

TEST(BarcodePrint, APrinterErrorReachesTheCallerAndLeavesPrinterFontOnThePrinter) {
  auto printer = std::make_shared<FailingPrinter>();
  Code39Print f(printer);
  printer->fail_boxes = true;
  // A line width is passed along with the failure to show that overrides are stored and built
  // before drawing starts, and are not undone by the error.
  EXPECT_THROW(f.control->BarcodePrint(0, 0, u"", -1, 0, 0.05f), Error);
  // The override and its rebuild stay; what was drawn before the error stays on the page.
  EXPECT_FLOAT_EQ(f.control->PrinterLineWidth(), 0.05f);
  EXPECT_EQ(Count(f.TakeLog(), "Refresh"), 1);
  EXPECT_EQ(BoxesOf(*printer).size(), 2u);
  // The printer's own font is given back only after a drawing that succeeds, so a caller who
  // catches the error finds PrinterFont still set.
  EXPECT_EQ(printer->GetFont(), f.control->PrinterFont());
}

TEST(BarcodePrint, AUnitThePrinterCannotConvertIsAnErrorBeforeAnythingIsDrawn) {
  auto printer = std::make_shared<FailingPrinter>();
  Code39Print f(printer);
  printer->unknown_unit = true;
  EXPECT_THROW(f.control->BarcodePrint(0, 0), Error);
  EXPECT_TRUE(BoxesOf(*printer).empty());
  // The font has already been handed over when the unit turns out to be unknown, so this error
  // leaves PrinterFont on the printer too, although no box was drawn.
  EXPECT_EQ(printer->GetFont(), f.control->PrinterFont());
}

} // namespace
} // namespace quorvel
