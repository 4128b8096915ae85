/*
 * Decides the format of a picture, checks where it may go, and writes it. The path checks throw
 * before anything is created, so they belong ahead of the WritePicture calls. Both WritePicture
 * forms split the same way: PNG is encoded from the control's pixels, while the vector formats are
 * drawn from the session's drawing.
 */
#include "apps/quorvel/outputs.h"

#include "headless/cairo_surface.h"
#include "headless/png.h"
#include "headless/whole_file.h"
#include "platform/error.h"

#include <CLI/Error.hpp>
#include <unistd.h>

namespace quorvel::apps {

// The tests run from the most specific complaint to the least: standard output has no suffix to go
// by, then a format that was given but not known, and last a file name that tells nothing.
platform::PictureFormat PictureFormatFor(const CommandOptions& options, const std::string& path) {
  if (auto format = AskedPictureFormat(options, path)) return *format;
  if (IsStandardOutput(path) && options.format.empty())
    throw CLI::ValidationError("--output", "- (standard output) needs --format png, svg, pdf or eps");
  if (!options.format.empty())
    throw CLI::ValidationError("--format",
                               "knows png, svg, pdf and eps, not \"" + Shortened(options.format) + "\"");
  throw CLI::ValidationError("--output", "cannot tell the picture format of \"" + Shortened(path) +
                                             "\"; name a .png, .svg, .pdf or .eps file or give --format");
}

void CheckOutputPath(const std::string& option, const std::filesystem::path& path) {
  CheckOutputFile(option, path);
  CheckOutputFolder(option, path);
}

void CheckOutputFile(const std::string& option, const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // A path that does not exist yet passes, while a folder or a device is refused. Links are
  // followed, so a link to a regular file passes too.
  if (fs::exists(status) && !fs::is_regular_file(status))
    throw Error(option + ": \"" + Shortened(path.string()) + "\" is not a regular file; nothing was written");
}

void CheckOutputFolder(const std::string& option, const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  const std::string shown = Shortened(path.string());
  std::error_code error;
  // A bare name such as ean.png has an empty parent, which stands for the current folder.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (!fs::is_directory(folder, error))
    throw Error(option + ": there is no folder \"" + Shortened(folder.string()) + "\" for \"" + shown +
                "\"; nothing was written");
  if (::access(folder.c_str(), W_OK) != 0)
    throw Error(option + ": the folder of \"" + shown + "\" cannot be written; nothing was written");
}

void CheckDistinct(const std::vector<std::pair<std::string, std::string>>& options_and_paths) {
  namespace fs = std::filesystem;
  for (std::size_t i = 0; i < options_and_paths.size(); ++i)
    for (std::size_t j = i + 1; j < options_and_paths.size(); ++j) {
      const auto& [first, a] = options_and_paths[i];
      const auto& [second, b] = options_and_paths[j];
      // An empty path is an output without a file name, and two of those do not clash.
      if (a.empty() || b.empty()) continue;
      // Resolves links and dots even where the file itself is not there yet: with a folder out in
      // place, out/./a.png and out/a.png compare equal.
      if (fs::weakly_canonical(a) == fs::weakly_canonical(b))
        throw Error(first + " and " + second + " both name \"" + Shortened(a) + "\"; nothing was written");
    }
}

namespace {

// The PNG of the control's picture, encoded from the rows where the surface holds them: a copy
// for each picture would cost a batch of small pictures about a twentieth of its time. Failing to
// encode is failing to write `file`, when there is one.
std::vector<std::uint8_t> PictureAsPng(Session& session, double dpi, const std::filesystem::path* file) {
  const auto encoded = [file](const auto& encode) {
    try {
      return encode();
    } catch (const Error& error) {
      if (!file) throw;
      throw Error("cannot write \"" + file->string() + "\": " + error.what());
    }
  };
  const auto* surface =
      dynamic_cast<const platform::CairoSurface*>(&session.Control().Host().ControlSurface());
  // Another kind of surface gives a null pointer here; that case and an invalid input go through
  // the control's Picture instead.
  if (!surface || !session.Control().ValidInput()) {
    const auto picture = session.Control().Picture();
    return encoded([&] { return platform::EncodePng(*picture, dpi); });
  }
  // The rows are only lent for the length of the callback, so the encoding happens inside it and
  // just the finished bytes are kept.
  std::vector<std::uint8_t> bytes;
  surface->LendRows([&](const std::uint32_t* const* rows, int width, int height) {
    bytes = encoded([&] { return platform::EncodePng(rows, width, height, dpi); });
  });
  return bytes;
}

} // namespace

void WritePicture(Session& session, platform::PictureFormat format, const std::filesystem::path& path,
                  double dpi) {
  // Vector pages count in points, 72 to the inch, so 72 / dpi is the size of a pixel: at 96 dpi it
  // is 0.75, and 200 pixels become 150 points.
  if (format == platform::PictureFormat::kPng)
    platform::WriteWholeFile(path, PictureAsPng(session, dpi, &path));
  else
    platform::WriteVectorPicture(session.Drawing(), format, path, 72.0 / dpi);
}

void WritePicture(Session& session, platform::PictureFormat format, std::ostream& out, double dpi) {
  // The whole picture is made in memory first, so a failure to encode or render sends nothing to
  // the stream.
  const std::vector<std::uint8_t> bytes =
      format == platform::PictureFormat::kPng
          ? PictureAsPng(session, dpi, nullptr)
          : platform::RenderVectorPicture(session.Drawing(), format, 72.0 / dpi);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing before the test brings out a write error that would otherwise stay hidden in the
  // buffer.
  out.flush();
  if (!out) throw Error("--output: writing the picture to standard output failed");
}

} // namespace quorvel::apps
