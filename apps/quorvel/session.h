// One control on a headless host with the command's settings: what a single run and each line of
// a batch build their barcode with.
#pragma once

#include "apps/quorvel/options.h"
#include "control/barcode.h"
#include "headless/cairo_surface.h"
#include "headless/drawing_record.h"
#include "headless/memory_host.h"
#include "headless/vector_picture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::apps {

class Session {
public:
  // Loads the store or starts a new instance, and hands the printer over when there is one.
  Session(const CommandOptions& options, std::shared_ptr<platform::Surface> printer = nullptr);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The settings, style and input in their order, with input in place of -d when given; then the
  // demo input and the extent asked for. A later build starts from the extent of a new control, so
  // that each comes out as it would on its own.
  // A style given (not empty) stands for the command's (a number's own style, told by its
  // length). Element strings turn GS1ElementStrings on first.
  void Build(const std::optional<std::string>& input, const std::string& style = {});

  // After a Build: the new input alone, on the control as the settings left it. A printed label
  // comes out as after a whole Build; the screen's extent may differ (a batch of pictures builds
  // each line on a new control).
  void ChangeInput(const std::string& input);

  // Back to the extent the control had when new, without a drawing: the next Build's input and
  // style then start from it. (A Build that finds another extent resizes, and the control draws
  // the old input once more first.)
  void ReturnToNewExtent();

  BarCode& Control() { return *control_; }
  const platform::DrawingRecord& Drawing() const { return drawing_; }
  // What the loaded store held that no door would write (a value outside its constants), each
  // naming its key; the control keeps such values.
  const std::vector<std::string>& LoadWarnings() const { return load_warnings_; }

private:
  const CommandOptions& options_;
  platform::DrawingRecord drawing_;
  std::unique_ptr<platform::MemoryHost> host_;
  std::unique_ptr<BarCode> control_;
  float width_twips_ = 0, height_twips_ = 0;
  float shown_width_ = 0, shown_height_ = 0;
  bool built_ = false;
  std::vector<std::string> load_warnings_;
};

// Style names in any of their forms; an unknown one is a CLI::ValidationError naming the closest.
std::int32_t ParseStyle(const std::string& name);
// The name a message calls the style by.
std::string StyleDisplayName(std::int32_t style);

// The picture format asked for a path: --format when given, else the path's extension; none when
// neither names a format.
std::optional<platform::PictureFormat> AskedPictureFormat(const CommandOptions& options,
                                                          const std::string& path);

// "EAN-13 rejects \"123\": takes 12 digits, …", without the command's prefix.
std::string RejectionMessage(const BarCode& control);
// How an accepted input was read where a user may mean something else, one note a line.
std::vector<std::string> ReadingNotes(const BarCode& control);

} // namespace quorvel::apps
