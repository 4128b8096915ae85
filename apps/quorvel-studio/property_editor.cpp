/*
 * Builds the form that edits a BarCodeWidget and keeps the two in step. A change by the user goes
 * through write() or one of the two take methods into the widget, whose notify signals run
 * refresh(), which reads the widget's values back into the editors. Blocked signals and
 * refreshing_ keep that reading back from being written again. Two extra fields, a number as
 * printed and GS1 element strings, also end up in the widget's input and style. number_input_
 * remembers the input that stood when the number was taken, so that the number can be cleared once
 * the input is changed elsewhere.
 */
#include "property_editor.h"

#include "control/printed_number.h"
#include "control/properties.h"
#include "qt/barcode_widget.h"
#include "symbologies/styles.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <quorvel/quorvel.h>
#include <string>
#include <string_view>

namespace quorvel::studio {

namespace {

// Where each property is edited and what it is called there; the control's name is the tooltip.
struct Placed {
  const char* group;
  const char* property;
  const char* label;
};

// Rows of one group must stand together: buildGroups() opens a new tab whenever the group differs
// from the row before, so a group split in two would get two tabs. Row order is also the order of
// the tabs and of the fields in them. The property name has to be one that RequireProperty() knows
// and that the widget has under the same name.
constexpr Placed kPlaced[] = {
    {"Text", "IncludeText", "Text under the bars"},
    {"Text", "TextAlignment", "Text alignment"},
    {"Text", "Font", "Font"},
    {"Size and borders", "AutoSize", "Size"},
    {"Size and borders", "Orientation", "Turn"},
    {"Size and borders", "BorderLeft", "Left margin"},
    {"Size and borders", "BorderRight", "Right margin"},
    {"Size and borders", "BorderTop", "Top margin"},
    {"Size and borders", "BorderBottom", "Bottom margin"},
    {"Colours", "BarsColor", "Bars"},
    {"Colours", "BackColor", "Background"},
    {"Colours", "TextColor", "Text"},
    {"Retail layout", "DrawUpcEanStandard", "Retail layout: guard bars and digit groups"},
    {"Retail layout", "ConvertUPCAtoE", "Shorten UPC-A to UPC-E where it can be"},
    {"Retail layout", "ConvertUPCEtoA", "Write UPC-E out as UPC-A"},
    {"Style options", "UseCheckCode", "Add the check character"},
    {"Style options", "Add0ToInt25", "Interleaved 2 of 5: pad to an even length"},
    {"Style options", "WideNarrowRatio", "Wide bars to narrow bars"},
    {"Style options", "CodabarStart", "Codabar start character"},
    {"Style options", "CodabarEnd", "Codabar stop character"},
    {"Style options", "Code11CheckCharacters", "Code 11 check characters"},
    {"Style options", "GS1ElementStrings", "GS1-128: the input is element strings"},
    {"Style options", "Enabled", "Answers the mouse"},
    {"Printing", "PrinterLineWidth", "Narrow bar on paper"},
    {"Printing", "PrinterBarcodeHeight", "Bar height on paper"},
    {"Printing", "PrinterScaleMode", "Unit on paper"},
    {"Printing", "PrinterFont", "Font on paper"},
};

struct ConstantLabel {
  std::string_view enumeration, constant;
  const char* label;
};

// A row counts when both the enumeration and the constant match. A constant without a row still
// gets an entry in its list, named by the rules in ConstantLabelOf().
constexpr ConstantLabel kConstantLabels[] = {
    {"bcOrientation", "qv_0", "Upright"},
    {"bcOrientation", "qv_90", "Turned left (reads upwards)"},
    {"bcOrientation", "qv_180", "Upside down"},
    {"bcOrientation", "qv_270", "Turned right (reads downwards)"},
    {"bcAutoSize", "qv_OnePixel", "Small: a module of 1 pixel"},
    {"bcAutoSize", "qv_TwoPixels", "Large: a module of 2 pixels"},
    {"bcAutoSize", "qv_NoAutoSize", "Stretched over the control"},
    {"bcTxToPrint", "qv_None", "No text"},
    {"bcTxToPrint", "qv_BcOutput", "The encoded text"},
    {"bcTxToPrint", "qv_BcInput", "The input as typed"},
    {"bcC11nc", "qv_Auto", "By length (one, two from 10 characters)"},
    {"bcC11nc", "qv_One", "One"},
    {"bcC11nc", "qv_Two", "Two"},
    {"bcAlignment", "qv_Left", "Left"},
    {"bcAlignment", "qv_Right", "Right"},
    {"bcAlignment", "qv_Center", "Centred"},
    {"bcAlignment", "qv_Justify", "Spread over the width"},
    {"BcWNRatio", "qv_2", "2 to 1"},
    {"BcWNRatio", "qv_3", "3 to 1"},
    {"bcScaleModeConstants", "qv_Inches", "Inches"},
    {"bcScaleModeConstants", "qv_Millimeters", "Millimetres"},
    {"bcScaleModeConstants", "qv_Centimeters", "Centimetres"},
};

// A string_view need not end in a null character, so the length is passed along.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString ConstantLabelOf(std::string_view enumeration, std::string_view constant) {
  for (const ConstantLabel& row : kConstantLabels)
    if (row.enumeration == enumeration && row.constant == constant) return row.label;
  // "qv_Code" is 7 characters long, so qv_CodeB is shown as "B". The table is searched first, so a
  // row there would win over this.
  if (constant.starts_with("qv_Code")) return Text(constant.substr(7)); // Codabar's A to D
  return Text(constant);
}

// The colour's name is written on the colour itself: black above the middle of the 0 to 255
// lightness scale, white at or below it, so that it can be read on both.
QString Swatch(const QColor& colour) {
  return QString("QPushButton { background: %1; color: %2; text-align: left; padding: 2px 6px; }")
      .arg(colour.name(), colour.lightness() > 128 ? "black" : "white");
}

QString FontText(const QFont& font) {
  QString text = QString("%1, %2 pt").arg(font.family()).arg(font.pointSizeF());
  if (font.bold()) text += ", bold";
  if (font.italic()) text += ", italic";
  return text;
}

QString SampleOf(int style, bool use_check_code) {
  return QString::fromStdU16String(DemoInput(style, use_check_code));
}

} // namespace

PropertyEditor::PropertyEditor(qt::BarCodeWidget& barcode, QWidget* parent)
    : QWidget(parent), barcode_(barcode) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(buildInput());
  layout->addWidget(buildGroups(), 1);

  // Any notification of the widget shows the values again.
  const QMetaObject* meta = &qt::BarCodeWidget::staticMetaObject;
  // Connecting a notify signal known just at run time needs a QMetaMethod for the slot too. It is
  // looked up by its text, so refresh() must stay a slot without arguments under this name;
  // otherwise the index is -1 and nothing gets connected.
  const QMetaMethod refresh_slot = metaObject()->method(metaObject()->indexOfMethod("refresh()"));
  // Starting at propertyOffset() leaves out what QWidget brings along, so moving or resizing the
  // widget does not refill the editors.
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
    if (meta->property(i).hasNotifySignal())
      connect(&barcode, meta->property(i).notifySignal(), this, refresh_slot);
  // refresh() uses the labels and fields made in buildInput() without checking them for null, so
  // it has to come after both builds.
  refresh();
}

QWidget* PropertyEditor::buildInput() {
  auto* group = new QGroupBox("What to encode");
  auto* column = new QVBoxLayout(group);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  column->addLayout(form);

  // The styles by their everyday names, searched by any part of a name as it is typed.
  auto* style = new QComboBox;
  style->setEditable(true);
  // The text typed is a search, so pressing Enter on it must not add it to the list as a new
  // style.
  style->setInsertPolicy(QComboBox::NoInsert);
  for (const StyleInfo& info : Styles()) {
    QString label = Text(info.display_name);
    if (!info.aliases.empty()) label += "  (" + Text(info.aliases) + ")";
    // The style's number travels as the item's data: write() sends it to the widget and refresh()
    // finds the row by it, so the order of the list does not matter.
    style->addItem(label, info.number);
    // This sample is fixed here with the check code on. The label under the list is made again in
    // refresh() and follows the widget's present setting.
    style->setItemData(
        style->count() - 1,
        QString("%1\nSample input: %2").arg(Text(info.constant_name), SampleOf(info.number, true)),
        Qt::ToolTipRole);
  }
  // By default an editable list completes inline from the beginning of a name. Matching inside a
  // name needs the popup, as the text typed need not be how the match begins.
  style->completer()->setFilterMode(Qt::MatchContains);
  style->completer()->setCompletionMode(QCompleter::PopupCompletion);
  style->setMaxVisibleItems(20);
  style->lineEdit()->setPlaceholderText("Type to search the styles");
  // activated comes from a choice by the user and not from setCurrentIndex(), so refresh() can
  // move the list without writing the style back.
  connect(style, &QComboBox::activated, this,
          [this, style](int index) { write("BarCodeStyle", style->itemData(index)); });
  style->setObjectName("editor_BarCodeStyle");
  style->setToolTip("BarCodeStyle: the kind of barcode");
  editors_.insert("BarCodeStyle", style);
  form->addRow("Style", style);

  auto* sample_row = new QHBoxLayout;
  sample_ = new QLabel;
  sample_->setObjectName("styleSample");
  sample_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* use_sample = new QPushButton("Use the sample");
  use_sample->setObjectName("useSample");
  use_sample->setToolTip("SetDemoInput: the style's sample input");
  // The sample goes straight into the widget and not through write(), so edited has to be emitted
  // here for the window to count the form as changed.
  connect(use_sample, &QPushButton::clicked, this, [this] {
    barcode_.SetDemoInput();
    emit edited("BarCodeInput");
  });
  sample_row->addWidget(sample_, 1);
  sample_row->addWidget(use_sample);
  form->addRow("", sample_row);

  auto* input = new QLineEdit;
  input->setClearButtonEnabled(true);
  input->setObjectName("editor_BarCodeInput");
  input->setToolTip("BarCodeInput: what the barcode holds, as the style takes it");
  // textEdited is emitted for typing but not for setText(), so showing the widget's input does not
  // send it back.
  connect(input, &QLineEdit::textEdited, this, [this](const QString& text) { write("BarCodeInput", text); });
  editors_.insert("BarCodeInput", input);
  form->addRow("Input", input);

  // Where the style has them: the number as a product carries it, and GS1 element strings.
  number_ = new QLineEdit;
  number_->setClearButtonEnabled(true);
  number_->setObjectName("numberAsPrinted");
  number_->setPlaceholderText("As on the product, with its check digit");
  number_->setToolTip("The number as printed, its last digit the check digit; an add-on after a +");
  connect(number_, &QLineEdit::textEdited, this, &PropertyEditor::takeNumber);
  // A number as printed is read again for a new style, as the facade reads it.
  connect(&barcode_, &qt::BarCodeWidget::BarCodeStyleChanged, this, [this] {
    if (!taking_number_ && !number_->text().isEmpty() && barcode_.BarCodeInput() == number_input_)
      takeNumber(number_->text());
  });
  form->addRow("Number as printed", number_);
  gs1_ = new QLineEdit;
  gs1_->setClearButtonEnabled(true);
  gs1_->setObjectName("gs1ElementStrings");
  gs1_->setPlaceholderText("(01)09501101530003(17)140704(10)AB-123");
  gs1_->setToolTip("GS1 element strings, each application identifier in brackets; each is checked");
  connect(gs1_, &QLineEdit::textEdited, this, &PropertyEditor::takeElementStrings);
  form->addRow("GS1 element strings", gs1_);
  input_form_ = form;

  reason_ = new QLabel;
  reason_->setObjectName("inputReason");
  reason_->setWordWrap(true);
  reason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // With Maximum the label takes no more height than its text asks for, and the room left over
  // goes elsewhere.
  reason_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  // Under the input, apart from the form, whose rows would lend a wrapped line their height.
  column->addWidget(reason_);
  as_number_ = new QPushButton;
  as_number_->setObjectName("takeAsNumber");
  // setText() emits no textEdited, so takeNumber() has to be called by hand. The digits are copied
  // first because taking the number changes the input they come from.
  connect(as_number_, &QPushButton::clicked, this, [this] {
    const QString digits = barcode_.BarCodeInput();
    number_->setText(digits);
    takeNumber(digits);
  });
  auto* as_number_row = new QHBoxLayout;
  as_number_row->addWidget(as_number_);
  as_number_row->addStretch(1);
  column->addLayout(as_number_row);
  return group;
}

QTabWidget* PropertyEditor::buildGroups() {
  auto* tabs = new QTabWidget;
  tabs->setObjectName("propertyGroups");
  QString current;
  QFormLayout* form = nullptr;
  for (const Placed& placed : kPlaced) {
    // current starts out empty, so the first row opens a page and form is set before addEditor()
    // is given it.
    if (current != placed.group) {
      current = placed.group;
      auto* page = new QWidget;
      page->setObjectName(QString("group_") + placed.group);
      form = new QFormLayout(page);
      form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
      tabs->addTab(page, placed.group);
    }
    addEditor(*form, placed.property, placed.label);
  }
  return tabs;
}

QString PropertyEditor::RejectionText(qt::BarCodeWidget& barcode) {
  if (barcode.ValidInput()) return {};
  const ControlState& state = barcode.control().State();
  const StyleInfo* style = FindStyle(state.BarCodeStyle);
  const QString name = style ? Text(style->display_name) : QString("This style");
  // The reason is put after "it" and before a full stop, so RejectReason has to read as the rest
  // of a sentence.
  if (state.RejectReason.empty()) return name + " cannot encode this input.";
  return QString("%1 cannot encode this input: it %2.")
      .arg(name, QString::fromStdU16String(state.RejectReason));
}

QString PropertyEditor::OtherNumberText(qt::BarCodeWidget& barcode) {
  const std::string other = OtherReading(barcode.control());
  if (other.empty()) return {};
  return QString::fromStdString(other) +
         ". For the UPC-A number with its check digit, give it as the number as printed.";
}

// Turns the typed number into an input and style with the library's own reader, given the present
// style's number. A valid one sets both at once, with the style the symbol reports. An empty text
// clears an earlier refusal and leaves the widget as it is.
void PropertyEditor::takeNumber(const QString& number) {
  const QScopedValueRollback<bool> taking(taking_number_, true); // the control's own signals
  number_refusal_.clear();
  const QString text = number.trimmed();
  if (!text.isEmpty()) {
    const int style = barcode_.BarCodeStyle();
    const Symbol symbol = Symbol::FromNumber(text.toStdString(), std::to_string(style));
    if (symbol.Valid()) {
      // Notifications from SetInputAndStyle() run refresh(), which empties the number field when
      // the input differs from number_input_. Recorded after the call, the digits would vanish
      // while being typed.
      number_input_ = QString::fromStdString(symbol.Data()); // before the widget says it changed
      barcode_.SetInputAndStyle(QString::fromStdString(symbol.Data()),
                                static_cast<qt::BarCodeWidget::bcBarCodeStyle>(symbol.Style()));
      emit edited("BarCodeInput");
    } else {
      // The control keeps its input: a refused number is no input of the style.
      number_refusal_ = QString::fromStdString(symbol.Reason());
    }
  }
  // Recorded for a refused or empty number as well: the input then standing is noted, so refresh()
  // keeps the refused digits and their reason on show until the input changes.
  number_input_ = barcode_.BarCodeInput();
  // A refusal changes nothing in the widget and so brings no notification; without this call its
  // reason would not appear.
  refresh();
}

// The option is switched on before the text is set, so the new text is not read as plain input
// first. The style is set along with the text.
void PropertyEditor::takeElementStrings(const QString& text) {
  // The control reads the bracketed form, checks each element string and says which one fails.
  barcode_.setGS1ElementStrings(true);
  barcode_.SetInputAndStyle(text, qt::BarCodeWidget::qv_UCC_EAN128);
  emit edited("BarCodeInput");
  refresh();
}

void PropertyEditor::write(const QString& property, const QVariant& value) {
  // Spin boxes and check boxes signal when set from code too. Writing such a value back could
  // change it: 0.01234 shown with four decimals would return as 0.0123.
  if (refreshing_) return;
  barcode_.setProperty(property.toLatin1().constData(), value);
  emit edited(property);
}

// Picks the kind of editor from the property's type and enters it in editors_, from where
// refresh() fills it. refresh() tells editors apart by their widget class, so a new class here
// needs a branch there. A type without a case adds no row.
void PropertyEditor::addEditor(QFormLayout& layout, const char* name, const QString& label) {
  const PropertyInfo& info = RequireProperty(name);
  const QString property = QString::fromLatin1(name);
  QWidget* editor = nullptr;
  switch (info.type) {
  case PropertyType::kBoolean: {
    auto* box = new QCheckBox;
    connect(box, &QCheckBox::toggled, this, [this, property](bool on) { write(property, on); });
    editor = box;
    break;
  }
  case PropertyType::kEnumeration: {
    auto* combo = new QComboBox;
    for (const EnumConstant& constant : EnumConstants(info.enumeration)) {
      // The constant's value is the item's data, which refresh() looks up with findData(); the
      // name shown is free to change.
      combo->addItem(ConstantLabelOf(info.enumeration, constant.name), constant.value);
      combo->setItemData(combo->count() - 1, Text(constant.name), Qt::ToolTipRole);
    }
    connect(combo, &QComboBox::activated, this,
            [this, property, combo](int index) { write(property, combo->itemData(index)); });
    editor = combo;
    break;
  }
  case PropertyType::kInteger: {
    auto* spin = new QSpinBox;
    spin->setRange(-1000, 50); // borders in pixels; the control keeps 50 at most
    spin->setSuffix(" px");
    connect(spin, &QSpinBox::valueChanged, this, [this, property](int value) { write(property, value); });
    editor = spin;
    break;
  }
  case PropertyType::kSingle: {
    auto* spin = new QDoubleSpinBox;
    // The default of two decimals could not hold the steps of 0.005 set below.
    spin->setDecimals(4);
    spin->setRange(0, 1000);
    spin->setSingleStep(0.005);
    connect(spin, &QDoubleSpinBox::valueChanged, this,
            [this, property](double value) { write(property, value); });
    editor = spin;
    break;
  }
  case PropertyType::kColour: {
    auto* button = new QPushButton;
    // name is kept as a bare pointer, which holds because buildGroups() passes string literals
    // from kPlaced. The colour is read at the click, so the dialog opens on the present one; a
    // cancelled dialog returns an invalid colour.
    connect(button, &QPushButton::clicked, this, [this, property, name, label] {
      const QColor chosen = QColorDialog::getColor(barcode_.property(name).value<QColor>(), this, label);
      if (chosen.isValid()) write(property, chosen);
    });
    editor = button;
    break;
  }
  case PropertyType::kFont: {
    auto* button = new QPushButton;
    connect(button, &QPushButton::clicked, this, [this, property, name, label] {
      bool ok = false;
      // A cancelled dialog returns the font it was given, so ok is what tells a choice from a
      // cancel.
      const QFont chosen = QFontDialog::getFont(&ok, barcode_.property(name).value<QFont>(), this, label);
      if (ok) write(property, chosen);
    });
    editor = button;
    break;
  }
  default:
    return;
  }
  editor->setObjectName("editor_" + property);
  QString tip = property;
  if (!info.description.empty()) tip += ": " + QString::fromUtf8(info.description.data());
  editor->setToolTip(tip);
  editors_.insert(property, editor);
  auto* caption = new QLabel(label);
  caption->setToolTip(tip);
  caption->setBuddy(editor);
  layout.addRow(caption, editor);
}

// Runs after many kinds of change and often several times for one, so it must give the same result
// when repeated and must not disturb a field being typed in.
void PropertyEditor::refresh() {
  const QScopedValueRollback<bool> refreshing(refreshing_, true);
  for (auto it = editors_.begin(); it != editors_.end(); ++it) {
    const QVariant value = barcode_.property(it.key().toLatin1().constData());
    QWidget* editor = it.value();
    const QSignalBlocker quiet(editor);
    if (auto* box = qobject_cast<QCheckBox*>(editor)) {
      box->setChecked(value.toBool());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // An editable list keeps what is being typed into it as a search.
      if (!combo->isEditable() || !combo->lineEdit()->hasFocus() ||
          combo->currentData().toInt() != value.toInt())
        combo->setCurrentIndex(combo->findData(value.toInt()));
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
      spin->setValue(value.toInt());
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(editor)) {
      real->setValue(value.toDouble());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      // setText() would throw the cursor to the end, so the text is set just when it differs.
      // Typing in the middle of the input would be impossible otherwise.
      if (line->text() != value.toString()) line->setText(value.toString());
    } else if (auto* button = qobject_cast<QPushButton*>(editor)) {
      if (value.typeId() == QMetaType::QColor) {
        const QColor colour = value.value<QColor>();
        button->setText(colour.name());
        button->setStyleSheet(Swatch(colour));
      } else {
        button->setText(FontText(value.value<QFont>()));
      }
    }
  }
  const int style = barcode_.BarCodeStyle();
  const QString control_input = barcode_.BarCodeInput();
  // A number typed goes once the control's input is changed elsewhere; the element strings are
  // the input.
  if (control_input != number_input_) {
    // clear() emits no textEdited, so this does not come back as an empty number. number_input_ is
    // emptied with it, and later refreshes may pass here again on fields already empty.
    number_->clear();
    number_input_.clear();
    number_refusal_.clear();
  }
  // With the option off the field is shown empty, as the input is then no list of element strings.
  const QString elements = barcode_.GS1ElementStrings() ? control_input : QString();
  if (gs1_->text() != elements) gs1_->setText(elements);
  input_form_->setRowVisible(number_, HasCheckDigit(style));
  input_form_->setRowVisible(gs1_, style == qv_UCC_EAN128);

  // Rejected input is shown as the control shows it, and said in words under it; so is a number
  // refused for its check digit, and an input the control reads as another number.
  const bool valid = barcode_.ValidInput();
  const QString other = valid ? OtherNumberText(barcode_) : QString();
  // A refused number comes first, since the input still standing is not what the user just typed.
  // After it comes the other reading of an accepted input, then the reason for a rejected one; an
  // accepted input with a single reading leaves this empty and hides the label.
  const QString why = !number_refusal_.isEmpty() ? number_refusal_ : valid ? other : RejectionText(barcode_);
  const QString marked = "QLineEdit { background: #ffd8d8; }";
  if (auto* input = qobject_cast<QLineEdit*>(editors_.value("BarCodeInput")))
    input->setStyleSheet(valid && other.isEmpty() ? QString() : marked);
  number_->setStyleSheet(number_refusal_.isEmpty() ? QString() : marked);
  reason_->setText(why);
  reason_->setStyleSheet(why.isEmpty() ? QString() : "QLabel { color: #a00000; }");
  reason_->setVisible(!why.isEmpty());
  // The way out of another number: the digits typed, read as the number as printed.
  as_number_->setText("Read " + control_input + " as the number as printed");
  // The button belongs to the other reading. While a refusal fills the message line the button is
  // hidden, so that it does not appear under a text about something else.
  as_number_->setVisible(!other.isEmpty() && number_refusal_.isEmpty());
  sample_->setText("Sample input: " + SampleOf(barcode_.BarCodeStyle(), barcode_.UseCheckCode()));
}

} // namespace quorvel::studio
