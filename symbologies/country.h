// The country whose numbering organisation issued a UPC/EAN number.
#pragma once

#include "symbologies/encoder.h"

namespace quorvel {

// UpcEanCountry from the first three digits of BarCodeInput for EAN-8, EAN-13, UPC-A and UPC-E,
// "Japan" for the JAN styles, empty for every other style; always notifies "UpcEanCountry".
void LookupUpcEanCountry(ControlState& state, platform::PropertyNotifier& host);

} // namespace quorvel
