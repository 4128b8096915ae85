// Where the command writes: every path checked before anything is written, so a failing run leaves
// no partial set of files.
#pragma once

#include "apps/quorvel/options.h"
#include "apps/quorvel/session.h"
#include "headless/vector_picture.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel::apps {

// The picture format of -o: --format, else the file's extension; a CLI::ValidationError otherwise.
platform::PictureFormat PictureFormatFor(const CommandOptions& options, const std::string& path);

// A file that can be written: its folder is there and writable, and it is no folder, device or
// pipe; else a quorvel::Error naming the option and the path.
void CheckOutputPath(const std::string& option, const std::filesystem::path& path);
// Its two halves, for a batch that checks each folder once for many files: the file is no
// folder, device or pipe; its folder is there and writable.
void CheckOutputFile(const std::string& option, const std::filesystem::path& path);
void CheckOutputFolder(const std::string& option, const std::filesystem::path& path);

// No two of the options name the same file (empty paths are left out).
void CheckDistinct(const std::vector<std::pair<std::string, std::string>>& options_and_paths);

// The -o that stands for standard output.
inline bool IsStandardOutput(const std::string& path) {
  return path == "-";
}

// The control's picture in the format asked for, whole or not at all.
void WritePicture(Session& session, platform::PictureFormat format, const std::filesystem::path& path,
                  double dpi);
// The same picture onto a stream (-o -).
void WritePicture(Session& session, platform::PictureFormat format, std::ostream& out, double dpi);

} // namespace quorvel::apps
