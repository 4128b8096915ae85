// Font objects are shared by reference: a new control's printer font is its surface font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quorvel::platform {

// Holds a mutable font description: name, point size, weight and three style flags. Instances are
// handed around as FontRef, so a setter called through one reference is seen by every holder of
// that object. Boldness has no field of its own and is derived from the weight.
class Font {
public:
  static constexpr std::int32_t kNormalWeight = 400;
  static constexpr std::int32_t kBoldWeight = 700;

  // A default font object, as the platform creates one: "Arial" at 9.75 points.
  Font() = default;
  Font(std::u16string name, float size) : name_(std::move(name)), size_(size) {}

  static std::shared_ptr<Font> CreateDefault() { return std::make_shared<Font>(); }

  const std::u16string& Name() const { return name_; }
  void SetName(std::u16string name) { name_ = std::move(name); }
  float Size() const { return size_; }
  void SetSize(float points) { size_ = points; }
  bool Bold() const { return weight_ >= kBoldWeight; }
  // Overwrites any finer weight: SetBold(true) on 900 leaves 700, and SetBold(false) on 300 leaves
  // 400.
  void SetBold(bool bold) { weight_ = bold ? kBoldWeight : kNormalWeight; }
  std::int32_t Weight() const { return weight_; }
  void SetWeight(std::int32_t weight) { weight_ = weight; }
  bool Italic() const { return italic_; }
  void SetItalic(bool italic) { italic_ = italic; }
  bool Underline() const { return underline_; }
  void SetUnderline(bool underline) { underline_ = underline; }
  bool Strikethrough() const { return strikethrough_; }
  void SetStrikethrough(bool strikethrough) { strikethrough_ = strikethrough; }

  // Compares field by field, so separate objects with equal settings match; comparing two FontRefs
  // compares pointers instead.
  bool operator==(const Font&) const = default;

private:
  std::u16string name_ = u"Arial";
  float size_ = 9.75f;
  std::int32_t weight_ = kNormalWeight;
  bool italic_ = false;
  bool underline_ = false;
  bool strikethrough_ = false;
};

using FontRef = std::shared_ptr<Font>;

} // namespace quorvel::platform
