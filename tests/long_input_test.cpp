// Inputs whose pictures pass cairo's limit of a surface, or any limit, and hosts that live long.
#include "platform/error.h"
#include "support/cairo_control.h"
#include "support/reader.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace quorvel {
namespace {

std::u16string Letters(std::size_t length) {
  std::u16string text;
  for (std::size_t i = 0; i < length; ++i)
    text += static_cast<char16_t>(u'A' + i % 26);
  return text;
}

TEST(LongInput, APictureWiderThanCairosLimitIsDrawnWhole) {
  testing::CairoControl rig;
  const std::u16string input = Letters(3000);
  ASSERT_NO_THROW(rig.control.SetInputAndStyle(input, qv_Code128));
  ASSERT_TRUE(rig.control.ValidInput());
  const auto picture = rig.control.Picture();
  ASSERT_GT(picture->width, 32767);
  const testing::Reading reading = testing::Read(*picture, testing::Symbology::Code128);
  EXPECT_TRUE(reading.found);
  EXPECT_EQ(reading.text, std::string(input.begin(), input.end()));
}

TEST(LongInput, APictureLargerThanAllowedFailsOnlyWhenTaken) {
  testing::CairoControl rig;
  ASSERT_NO_THROW(rig.control.SetInputAndStyle(Letters(100000), qv_Code128));
  EXPECT_TRUE(rig.control.ValidInput());
  EXPECT_THROW(rig.control.Picture(), Error);
  // The control goes on: a shorter input draws again.
  ASSERT_NO_THROW(rig.control.SetBarCodeInput(u"Lot 42"));
  EXPECT_NE(rig.control.Picture(), nullptr);
}

TEST(LongInput, TheHostLogKeepsTheNewestEntriesWithinItsBound) {
  testing::CairoControl rig;
  for (int i = 0; i < 1500; ++i)
    rig.control.SetBarCodeInput(i % 2 ? u"ABC" : u"XYZ"); // several entries each
  EXPECT_LE(rig.host.log.size(), platform::MemoryHost::kLogLimit);
  EXPECT_GE(rig.host.log.size(), platform::MemoryHost::kLogLimit / 2);
  EXPECT_LE(rig.host.events.size(), platform::MemoryHost::kLogLimit);
  // The newest write's entries are all there, at the end.
  testing::CairoControl fresh;
  fresh.control.SetBarCodeInput(u"XYZ");
  fresh.host.log.clear();
  fresh.control.SetBarCodeInput(u"NEWEST");
  rig.control.SetBarCodeInput(u"NEWEST");
  ASSERT_GE(rig.host.log.size(), fresh.host.log.size());
  EXPECT_TRUE(std::equal(fresh.host.log.begin(), fresh.host.log.end(),
                         rig.host.log.end() - static_cast<std::ptrdiff_t>(fresh.host.log.size())));
}

} // namespace
} // namespace quorvel
