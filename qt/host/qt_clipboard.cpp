/*
 * Puts pictures on the desktop clipboard, checking at each call that a Qt GUI application exists.
 */
#include "qt/host/qt_clipboard.h"

#include "platform/error.h"
#include "qt/host/convert.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quorvel::platform::qt {

namespace {

QClipboard& SystemClipboard() {
  // The cast yields null both when there is no application object and when it is a plain
  // QCoreApplication.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw Error("the clipboard needs a running Qt application");
  return *QGuiApplication::clipboard();
}

} // namespace

void QtClipboard::Clear() {
  SystemClipboard().clear();
}

void QtClipboard::SetData(const Image& picture, std::int32_t format) {
  // Refused before the clipboard is touched, so its contents stay as they were.
  if (format != kClipboardBitmap)
    throw Error("the clipboard takes pictures only as bitmaps, not format " + std::to_string(format));
  SystemClipboard().setImage(ToQImage(picture));
}

} // namespace quorvel::platform::qt
