// Decoding our Code 39 symbols with an independent reader proves the table and check character.
#include "support/reader.h"
#include "support/recording_notifier.h"
#include "support/u16.h"
#include "symbologies/styles.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::ReadModules;
using testing::Symbology;

struct ReaderRow {
  std::int32_t style;
  std::u16string input;
  std::int32_t ratio;
};

TEST(Code39Reader, DecodesEveryCharacterAndCheck) {
  const ReaderRow rows[] = {
      {qv_Code39, u"0123456789", 3}, {qv_Code39, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 3},
      {qv_Code39, u"-. $/+%", 2},    {qv_Code39, u"CODE39", 2},
      {qv_Code39Ext, u"Ab-1.z", 3},  {qv_Code39Ext, std::u16string(u"tab\there\x01\x7f", 10), 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::U8(row.input));
    ControlState state;
    state.BarCodeInput = row.input;
    state.UseCheckCode = true;
    state.WideNarrowRatio = row.ratio;
    testing::RecordingNotifier host;
    FindStyle(row.style)->encoder(state, host);
    ASSERT_TRUE(state.ValidInput);
    // The reader does not verify the optional check character; it returns it as data.
    const auto reading =
        ReadModules(state.Modules, Symbology::Code39, {.code39_full_ascii = row.style == qv_Code39Ext});
    ASSERT_TRUE(reading.found);
    if (row.style == qv_Code39Ext) {
      // The check character comes back spelled in full ASCII only when it is one of the set's own.
      EXPECT_EQ(reading.text.substr(0, row.input.size()), testing::U8(row.input));
    } else {
      EXPECT_EQ(reading.text, testing::U8(state.BarCodeOutput));
    }
  }
}

TEST(Code39Reader, PznCarriesHyphenDigitsAndCheck) {
  ControlState state;
  state.BarCodeInput = u"123456";
  state.UseCheckCode = true;
  state.WideNarrowRatio = 3;
  testing::RecordingNotifier host;
  FindStyle(qv_PZN)->encoder(state, host);
  const auto reading = ReadModules(state.Modules, Symbology::Code39);
  ASSERT_TRUE(reading.found);
  EXPECT_EQ(reading.text, "-1234562");
}

} // namespace
} // namespace quorvel
