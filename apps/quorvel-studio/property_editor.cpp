#include "property_editor.h"

#include "control/properties.h"
#include "qt/barcode_widget.h"
#include "symbologies/styles.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quorvel::studio {

namespace {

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

bool IsOutput(const PropertyInfo& info) {
  const QMetaObject& meta = qt::BarCodeWidget::staticMetaObject;
  const int index = meta.indexOfProperty(std::string(info.name).c_str());
  return index >= 0 && !meta.property(index).isWritable();
}

} // namespace

PropertyEditor::PropertyEditor(qt::BarCodeWidget& barcode, QWidget* parent)
    : QWidget(parent), barcode_(barcode) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  auto* group = new QGroupBox("By name, as the control has them");
  auto* form = new QFormLayout(group);
  form->setLabelAlignment(Qt::AlignRight);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  for (const PropertyInfo& info : Properties()) {
    if (!info.readable || info.type == PropertyType::kPicture || IsOutput(info)) continue;
    addEditor(*form, std::string(info.name).c_str());
  }
  layout->addWidget(group);
  layout->addStretch();

  // Any notification of the widget shows the values again.
  const QMetaObject* meta = &qt::BarCodeWidget::staticMetaObject;
  const QMetaMethod refresh_slot = metaObject()->method(metaObject()->indexOfMethod("refresh()"));
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
    if (meta->property(i).hasNotifySignal())
      connect(&barcode, meta->property(i).notifySignal(), this, refresh_slot);
  refresh();
}

void PropertyEditor::write(const QString& property, const QVariant& value) {
  if (refreshing_) return;
  barcode_.setProperty(property.toLatin1().constData(), value);
  emit edited(property);
}

void PropertyEditor::addEditor(QFormLayout& layout, const char* name) {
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
      QString label = QString::fromUtf8(constant.name.data(), static_cast<qsizetype>(constant.name.size()));
      if (info.enumeration == "bcBarCodeStyle")
        if (const StyleInfo* style = FindStyle(constant.value))
          label += QString("  (%1)").arg(QString::fromUtf8(
              style->display_name.data(), static_cast<qsizetype>(style->display_name.size())));
      combo->addItem(label, constant.value);
    }
    combo->setMaxVisibleItems(20);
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
    spin->setDecimals(4);
    spin->setRange(0, 1000);
    spin->setSingleStep(0.005);
    connect(spin, &QDoubleSpinBox::valueChanged, this,
            [this, property](double value) { write(property, value); });
    editor = spin;
    break;
  }
  case PropertyType::kText: {
    auto* line = new QLineEdit;
    line->setClearButtonEnabled(true);
    connect(line, &QLineEdit::textEdited, this,
            [this, property](const QString& text) { write(property, text); });
    editor = line;
    break;
  }
  case PropertyType::kColour: {
    auto* button = new QPushButton;
    connect(button, &QPushButton::clicked, this, [this, property, name] {
      const QColor chosen = QColorDialog::getColor(barcode_.property(name).value<QColor>(), this, property);
      if (chosen.isValid()) write(property, chosen);
    });
    editor = button;
    break;
  }
  case PropertyType::kFont: {
    auto* button = new QPushButton;
    connect(button, &QPushButton::clicked, this, [this, property, name] {
      bool ok = false;
      const QFont chosen = QFontDialog::getFont(&ok, barcode_.property(name).value<QFont>(), this, property);
      if (ok) write(property, chosen);
    });
    editor = button;
    break;
  }
  default:
    return;
  }
  editor->setObjectName("editor_" + property);
  if (!info.description.empty()) editor->setToolTip(QString::fromUtf8(info.description.data()));
  editors_.insert(property, editor);
  layout.addRow(property, editor);
}

void PropertyEditor::refresh() {
  const QScopedValueRollback<bool> refreshing(refreshing_, true);
  for (auto it = editors_.begin(); it != editors_.end(); ++it) {
    const QVariant value = barcode_.property(it.key().toLatin1().constData());
    QWidget* editor = it.value();
    const QSignalBlocker quiet(editor);
    if (auto* box = qobject_cast<QCheckBox*>(editor)) {
      box->setChecked(value.toBool());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      combo->setCurrentIndex(combo->findData(value.toInt()));
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
      spin->setValue(value.toInt());
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(editor)) {
      real->setValue(value.toDouble());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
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
  // Rejected input is shown as the control shows it, and said in the editor too.
  if (auto* input = qobject_cast<QLineEdit*>(editors_.value("BarCodeInput")))
    input->setStyleSheet(barcode_.ValidInput() ? QString() : "QLineEdit { background: #ffd8d8; }");
}

} // namespace quorvel::studio
