// quorvel-studio [FORM.json]: make, print, export and copy barcodes.
#include "qt/icon.h"
#include "studio_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <quorvel/version.h>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Quorvel Studio");
  QApplication::setOrganizationName("Quorvel");
  QApplication::setApplicationVersion(QUORVEL_VERSION);
  QApplication::setWindowIcon(quorvel::qt::BarcodeIcon());
  QApplication::setDesktopFileName("quorvel-studio");
  QCommandLineParser parser;
  parser.setApplicationDescription("Make, print, export and copy barcodes.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("form", "A saved form (the JSON property store) to open.", "[form]");
  // process() itself prints and exits for --help, --version or an unknown option, so the window
  // below is built just for a run that goes on.
  parser.process(application);

  quorvel::studio::StudioWindow window;
  // A single form is opened, from the first argument. openForm() shows its own message box on
  // failure, so the result is dropped here and the window still comes up.
  if (!parser.positionalArguments().isEmpty()) window.openForm(parser.positionalArguments().first());
  window.show();
  return application.exec();
}
