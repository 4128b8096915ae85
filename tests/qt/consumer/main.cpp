// Builds the form, shows it and loads the installed Designer plugin; prints "ok" when all is well.
#include "ui_form.h"

#include <QApplication>
#include <QPluginLoader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget form;
  Ui::LabelForm ui;
  ui.setupUi(&form);
  form.show();
  if (!ui.barCode->ValidInput() || ui.barCode->BarCodeOutput() != "5901234123457") {
    std::printf("the form's barcode reads %s\n", qPrintable(ui.barCode->BarCodeOutput()));
    return 1;
  }
  // The plugin check runs only when a path is given as the first argument; without one, the form's
  // barcode alone decides the exit code.
  if (argc > 1) {
    QPluginLoader loader(argv[1]);
    // instance() loads the library if needed and gives null on failure. The cast passes null on,
    // so one test covers both cases.
    auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(loader.instance());
    if (!plugin || plugin->group() != "Quorvel") {
      std::printf("the installed plugin does not load: %s\n", qPrintable(loader.errorString()));
      return 1;
    }
  }
  std::printf("ok %s\n", qPrintable(ui.barCode->BarCodeOutput()));
  return 0;
}
