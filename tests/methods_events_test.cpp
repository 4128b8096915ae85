/*
 * Drives the control through a fixture and compares its state with what the host recorded. The
 * host keeps a text log of permission questions, property notices and refreshes in the order they
 * came, and a separate list of typed events. A test that wants the entries of one call alone takes
 * the log first, which empties it. The two registry tests at the end need no control and look
 * styles up by number, name and likeness.
 */
#include "support/control_fixture.h"
#include "support/u16.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::ControlFixture;
using Log = std::vector<std::string>;

// Only the question about BarCodeInput is put to the host, though the style is set too. Values
// equal to the present ones are not skipped: the notices and the one Refresh come all the same.
TEST(SetInputAndStyle, SetsBothWithOneBuildAndNoChangeEvents) {
  ControlFixture f;
  f.control->SetInputAndStyle(u"", qv_Code39); // the current values: all the same
  EXPECT_EQ(f.TakeLog(), (Log{"CanPropertyChange BarCodeInput", "PropertyChanged BarCodeInput",
                              "PropertyChanged BarCodeStyle", "PropertyChanged ValidInput",
                              "PropertyChanged BarCodeOutput", "PropertyChanged CheckCode",
                              "PropertyChanged m_ISBNOutput", "PropertyChanged UpcEanCountry", "Refresh"}));
  f.control->SetInputAndStyle(u"123456", qv_PZN);
  EXPECT_EQ(f.control->BarCodeStyle(), qv_PZN);
  // The check digit weighs the six digits by 2 to 7: 2 + 6 + 12 + 20 + 30 + 42 = 112, which leaves
  // 2 when divided by 11.
  EXPECT_EQ(f.control->BarCodeOutput(), u"PZN - 1234562");
  EXPECT_TRUE(f.host->events.empty());
}

// One refusal holds back both halves: after the question nothing else is logged, neither a notice
// nor a Refresh.
TEST(SetInputAndStyle, RefusedByTheHostChangesNothing) {
  ControlFixture f;
  f.host->allow_changes = false;
  f.control->SetInputAndStyle(u"ABC", qv_PZN);
  EXPECT_EQ(f.control->BarCodeInput(), u"");
  EXPECT_EQ(f.control->BarCodeStyle(), qv_Code39);
  EXPECT_EQ(f.TakeLog(), Log{"CanPropertyChange BarCodeInput"});
}

TEST(SetDemoInput, PutsTheSampleOfTheStyleWithoutAskingAndBuilds) {
  struct Row {
    std::int32_t style;
    bool use_check;
    const char16_t* sample;
  };
  // Interleaved 2 of 5 codes digits in pairs, so its sample has five digits when a check digit
  // joins them and six when none does. An empty sample, as for the unknown style 77, replaces the
  // input too.
  const Row rows[] = {
      {qv_Code39, true, u"CODE 39"},
      {qv_Code39Ext, true, u"39 Ext"},
      {qv_PZN, true, u"123456"},
      {qv_Interleaved25, true, u"12345"},
      {qv_Interleaved25, false, u"123456"},
      {qv_UPC_E, true, u"123456700001"},
      {qv_Codabar, true, u"12-32.5/2+1"},
      {qv_UCC_EAN128, true, u"UCC/Ean128"},
      {qv_IdentCode, true, u""},
      {qv_LeitCode, true, u""},
      {77, true, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style);
    ControlFixture f;
    f.control->SetInputAndStyle(u"X", row.style);
    f.control->SetUseCheckCode(row.use_check);
    // The host would refuse if asked, so the sample arriving shows that it was not.
    f.host->allow_changes = false;
    f.TakeLog();
    f.control->SetDemoInput();
    EXPECT_EQ(f.control->BarCodeInput(), row.sample);
    const Log log = f.TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "PropertyChanged BarCodeInput");
    EXPECT_EQ(log.back(), "Refresh");
  }
  ControlFixture f;
  f.control->SetBarCodeStyle(qv_Code39);
  f.control->SetDemoInput();
  // R is the check character: C 12, O 24, D 13, E 14, space 38, 3 and 9 add up to 113, and 113
  // modulo 43 is 27, the value of R.
  EXPECT_EQ(f.control->BarCodeOutput(), u"CODE 39R");
}

// Paint must not ask for a refresh: a host that paints on Refresh would never come to rest.
TEST(HostNotifications, ShowAndResizeRebuildPaintDoesNot) {
  ControlFixture f;
  f.control->Show();
  EXPECT_EQ(f.host->refresh_count, 1);
  f.control->Paint();
  EXPECT_EQ(f.host->refresh_count, 1);
  f.host->ResizeControl(2000, 900);
  EXPECT_EQ(f.host->refresh_count, 2);
}

TEST(HostNotifications, ClicksAndMouseActivityBecomeEventsWithTheHostsValues) {
  ControlFixture f;
  f.control->HostClick();
  f.control->HostDblClick();
  f.control->HostMouseDown(1, 2, 10.5f, 20.25f);
  f.control->HostMouseMove(0, 0, -1, 7);
  f.control->HostMouseUp(2, 1, 3, 4);
  ASSERT_EQ(f.host->events.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<platform::Click>(f.host->events[0]));
  EXPECT_TRUE(std::holds_alternative<platform::DblClick>(f.host->events[1]));
  const auto& down = std::get<platform::MouseDown>(f.host->events[2]);
  EXPECT_EQ((std::tuple{down.Button, down.Shift, down.x, down.y}),
            (std::tuple<std::int16_t, std::int16_t, float, float>{1, 2, 10.5f, 20.25f}));
  EXPECT_EQ(std::get<platform::MouseMove>(f.host->events[3]).x, -1);
  EXPECT_EQ(std::get<platform::MouseUp>(f.host->events[4]).Button, 2);
  EXPECT_EQ(f.host->refresh_count, 0);
}

TEST(Picture, IsTheSurfaceImageOnlyForValidInputAndTheClipboardFollows) {
  ControlFixture f;
  f.control->SetBarCodeInput(u"OK");
  const auto picture = f.control->Picture();
  ASSERT_NE(picture, nullptr);
  f.control->CopyToClipboard();
  ASSERT_TRUE(f.clipboard->picture.has_value());
  EXPECT_EQ(f.clipboard->format, 2);
  EXPECT_EQ(f.clipboard->picture->width, picture->width);

  // Code 39 has no small letters, so this input is invalid. Copying then empties the clipboard's
  // picture rather than leaving the earlier one to be pasted.
  f.control->SetBarCodeInput(u"no");
  EXPECT_EQ(f.control->Picture(), nullptr);
  f.control->CopyToClipboard();
  EXPECT_FALSE(f.clipboard->picture.has_value());
}

TEST(StyleRegistry, NamesParseWithOrWithoutPrefixInAnyCase) {
  EXPECT_EQ(Styles().size(), 36u);
  EXPECT_EQ(FindStyleByName("EAN_13")->number, qv_EAN_13);
  EXPECT_EQ(FindStyleByName("qv_ean_13")->number, qv_EAN_13);
  EXPECT_EQ(FindStyleByName("code39")->number, qv_Code39);
  EXPECT_EQ(FindStyleByName("35")->number, qv_LeitCode);
  EXPECT_EQ(FindStyleByName("36"), nullptr);
  EXPECT_EQ(FindStyle(-1), nullptr);
}

TEST(StyleRegistry, NamesAsPeopleWriteThem) {
  const std::pair<const char*, std::int32_t> rows[] = {
      {"EAN13", qv_EAN_13},
      {"ean-13", qv_EAN_13},
      {"UPCA", qv_UPC_A},
      {"UPC-A", qv_UPC_A},
      {"ITF14", qv_ITF},
      {"GS1-128", qv_UCC_EAN128},
      {"gs1_128", qv_UCC_EAN128},
      {"CODE128", qv_Code128},
      {"Code 128", qv_Code128},
      {"code 39 full ascii", qv_Code39Ext},
      {"Royal Mail 4-State", qv_RoyalMail},
  };
  for (const auto& [name, style] : rows) {
    SCOPED_TRACE(name);
    ASSERT_NE(FindStyleByName(name), nullptr);
    EXPECT_EQ(FindStyleByName(name)->number, style);
  }
  // No form of one style's names may stand for another.
  for (const StyleInfo& style : Styles()) {
    // Compares addresses, so Styles() and the lookup have to work on the same stored entries, not
    // on copies.
    EXPECT_EQ(FindStyleByName(style.display_name), &style) << style.display_name;
    EXPECT_EQ(FindStyleByName(style.constant_name), &style) << style.constant_name;
  }
  for (const char* unknown : {"EAN-14", "", "--", "Code 40"})
    EXPECT_EQ(FindStyleByName(unknown), nullptr) << unknown;
  // One letter short of Code128 is near enough to come first; a name like none of them gives an
  // empty list, not the least bad match.
  const auto closest = ClosestStyles("Cod128");
  ASSERT_FALSE(closest.empty());
  EXPECT_EQ(closest.front()->number, qv_Code128);
  EXPECT_TRUE(ClosestStyles("zzzzzzzzzz").empty());
}

} // namespace
} // namespace quorvel
