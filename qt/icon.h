// The barcode's icon, for Designer's widget box and the studio's windows.
#pragma once

#include <QIcon>

namespace quorvel::qt {

// Drawn, not shipped as a file: a few bars, at the sizes toolbars and widget boxes ask for.
QIcon BarcodeIcon();

} // namespace quorvel::qt
