// quorvel --print FILE --sheet: barcodes on a sheet of labels, one a label, centred in it, on as
// many pages of one document as they need.
#pragma once

#include "apps/quorvel/options.h"
#include "headless/printer_surface.h"

#include <ostream>
#include <string>
#include <vector>

namespace quorvel::apps {

struct SheetLayout {
  platform::PageSetup page;
  int columns = 0, rows = 0;
  double label_width = 0, label_height = 0; // millimetres, as all the lengths here
  double top = 0, left = 0;                 // to the first label's corner
  double across = 0, down = 0;              // the gaps between labels

  int LabelsPerPage() const { return columns * rows; }
};

// The stock or COLSxROWS of --sheet with --label, --margins, --gap and --page; without --label the
// labels share the page's room. A sheet that does not fit its page is a CLI::ValidationError.
SheetLayout ParseSheet(const PrintRequest& request);

// The names of the stock sheets --sheet knows, in the order --help gives them.
std::vector<std::string> StockSheetNames();

// The --batch lines, or the one input of -d, --number or --demo.
int RunSheet(const CommandOptions& options, std::ostream& out, std::ostream& err);

} // namespace quorvel::apps
