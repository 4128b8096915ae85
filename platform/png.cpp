/*
 * Turns an Image into PNG bytes and back by way of a cairo image surface, and builds file reading
 * and writing on those two steps. Encoding copies the pixels into the surface and has cairo stream
 * the PNG into a byte vector; decoding feeds cairo from a cursor over the bytes and copies the
 * pixels out. The file functions catch the errors of the byte functions and throw them again with
 * the path in front. Both directions mask pixels to 24 bits, so an Image never gains an alpha byte
 * here.
 */
#include "platform/png.h"

#include "platform/cairo_support.h"
#include "platform/error.h"
#include "platform/whole_file.h"

#include <cairo.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {

namespace {

struct ReadCursor {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
};

// Cairo wants exactly the length it asks for, so a short remainder is an error: with 10 bytes and
// the offset at 8, a request for 4 fails. The offset never passes the size, so the subtraction
// cannot wrap.
cairo_status_t TakeBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  if (cursor->bytes.size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, cursor->bytes.data() + cursor->offset, length);
  cursor->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

std::string Describe(const std::filesystem::path& path) {
  return "\"" + path.string() + "\"";
}

} // namespace

std::vector<std::uint8_t> EncodePng(const Image& image) {
  if (image.width <= 0 || image.height <= 0) throw Error("cannot encode an empty picture as PNG");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  // Cairo reports failure through an error surface, not a null pointer, so the status has to be
  // asked for before the pixels are touched.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw Error("cannot hold a picture of " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + " pixels");
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    // Rows may be padded, so the step between them is the stride in bytes, not the width.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width; ++x)
      row[x] = image.At(x, y) & 0xFFFFFFu;
  }
  // Cairo must be told that the pixels were changed behind its back.
  cairo_surface_mark_dirty(surface);
  std::vector<std::uint8_t> bytes;
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes);
  // Released before the status is looked at, so that the throw below leaks nothing.
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    throw Error(std::string("cannot encode PNG: ") + cairo_status_to_string(status));
  return bytes;
}

Image DecodePng(std::span<const std::uint8_t> bytes) {
  ReadCursor cursor{bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(TakeBytes, &cursor);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // Copied out first, as the status belongs to the surface destroyed next.
    const std::string reason = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    throw Error("not a PNG picture: " + reason);
  }
  cairo_surface_flush(surface);
  Image image;
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = row[x] & 0xFFFFFFu;
  }
  cairo_surface_destroy(surface);
  return image;
}

void WritePng(const Image& image, const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  try {
    // Encoding comes before any file is touched, so a picture that cannot be encoded leaves the
    // target as it was.
    bytes = EncodePng(image);
  } catch (const Error& error) {
    throw Error("cannot write " + Describe(path) + ": " + error.what());
  }
  WriteWholeFile(path, bytes);
}

Image ReadPng(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read " + Describe(path));
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    return DecodePng(bytes);
  } catch (const Error& error) {
    throw Error("cannot read " + Describe(path) + ": " + error.what());
  }
}

} // namespace quorvel::platform
