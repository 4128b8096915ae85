// What the cairo surfaces share: font faces through fontconfig, colours and turns.
#pragma once

#include "core/state.h"

#include <cairo.h>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::platform {

enum class GlyphRendering {
  // Bilevel and fully hinted (by the autohinter, whose bilevel digits come out cleaner than the
  // fonts' own instructions) whatever the desktop's settings say, so that a screen's text pixels
  // are those of the fore colour alone.
  kScreen,
  // The outlines as drawn, unhinted, so that widths scale with the size; smooth for documents.
  kPaper,
  // Unhinted and bilevel, for raster pages.
  kPaperBilevel,
};

// A face matched by name, which cairo makes only when it is first asked for. Faces live as long as
// the process: a few per font family in use. No match is an Error, and neither is a face cairo
// cannot make, when it is asked for.
struct FoundFace;
const FoundFace* FindFace(const std::u16string& family, std::int32_t weight, bool italic,
                          GlyphRendering rendering);
cairo_font_face_t* CairoFace(const FoundFace* face);
// The two at once, for what draws with the face straight away.
cairo_font_face_t* FontFace(const std::u16string& family, std::int32_t weight, bool italic,
                            GlyphRendering rendering);

// What a face's measures rest on besides the font asked for (its font file as it is now and the
// rasterising libraries' versions); empty when unknown, and then nothing is kept for it.
const std::string& FaceStamp(const FoundFace* face);
std::string FaceStamp(cairo_font_face_t* face);

// Measures kept between processes beside fontconfig's answers, dropped with them; a key holds
// everything the measure rests on.
std::optional<float> FindKeptMeasure(const std::string& key);
void KeepMeasure(const std::string& key, float value);
// What fonts at one size each measured and inked, kept the same way; written in one go.
std::optional<std::string> FindKeptGlyphs(const std::string& key);
void KeepGlyphs(const std::vector<std::pair<std::string, std::string>>& sizes);

void SetSourceColour(cairo_t* cr, Colour colour);

// The direction of a turn given in tenths of a degree counter-clockwise; exact for quarter turns.
void TurnVector(std::int32_t escapement, double& cos_a, double& sin_a);

enum class DocumentKind { kPdf, kPostScript };
// A finished PDF or PostScript document without the creation date cairo gives it, so that one
// drawing makes the same bytes every time; with SOURCE_DATE_EPOCH set, it carries that date. The
// PDF's byte offsets stay as they were.
void FixDocumentDate(std::vector<std::uint8_t>& bytes, DocumentKind kind);

// A cairo write function that appends to a std::vector<std::uint8_t>.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length);

} // namespace quorvel::platform
