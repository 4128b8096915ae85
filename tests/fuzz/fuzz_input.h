// Reads the values a fuzz target needs from its bytes; past the end every read gives zero or empty,
// so that any input is a whole case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace quorvel::fuzz {

class FuzzInput {
public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }

  // Mostly ordinary values, sometimes the ones that break arithmetic, sometimes any double.
  double Real() {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    static constexpr std::array<double, 12> kSpecial = {0,
                                                        -1,
                                                        1e38,
                                                        -1e38,
                                                        std::numeric_limits<double>::quiet_NaN(),
                                                        kInfinity,
                                                        -kInfinity,
                                                        1e-300,
                                                        3e38,
                                                        1e300,
                                                        2147483648.0,
                                                        16777216.0};
    const std::uint8_t kind = Byte();
    if (kind < kSpecial.size()) return kSpecial[kind];
    if (kind < 0xF0) {
      const auto small = static_cast<std::int16_t>(Byte() | Byte() << 8);
      return small / 16.0;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
      bits = bits << 8 | Byte();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  std::int32_t Int32() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
      bits = bits << 8 | Byte();
    return static_cast<std::int32_t>(bits);
  }

  // A length byte, then that many bytes.
  std::string Text() {
    const std::size_t length = Byte();
    std::string text;
    while (text.size() < length && position_ < size_)
      text.push_back(static_cast<char>(data_[position_++]));
    return text;
  }

  std::string Rest() {
    std::string text(reinterpret_cast<const char*>(data_ + position_), size_ - position_);
    position_ = size_;
    return text;
  }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

} // namespace quorvel::fuzz
