// The barcode control on a Qt form: a QWidget that owns one BarCode and is its component host.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>
#include <quorvel/control/barcode.h>
#include <quorvel/core/constants.h>
#include <quorvel/version.h>

class QSettings;

namespace quorvel::qt {

// Every property of the control is a Q_PROPERTY of the same name, so that Designer, .ui files and
// QObject::setProperty see them; the derived outputs are read-only and share OutputsChanged.
// Font and Enabled are the widget's own font and enabled state as well. Events arrive as signals
// of the events' names, before the call that raised them returns.
//
// Writes of properties that the control refuses (a printer scale mode without a printer object,
// say) are dropped with a warning, so that a property editor cannot bring its program down;
// the methods report them as quorvel::Error.
class BarCodeWidget : public QWidget {
  Q_OBJECT
  Q_CLASSINFO("Version", QUORVEL_VERSION)

public:
  // The control's enumerations, named as the control names them and checked against its tables.
  enum bcBarCodeStyle {
    qv_ChinaPostage = quorvel::qv_ChinaPostage,
    qv_Codabar = quorvel::qv_Codabar,
    qv_CodabarRationalized = quorvel::qv_CodabarRationalized,
    qv_Code11 = quorvel::qv_Code11,
    qv_Code128 = quorvel::qv_Code128,
    qv_Code128A = quorvel::qv_Code128A,
    qv_Code128B = quorvel::qv_Code128B,
    qv_Code128C = quorvel::qv_Code128C,
    qv_Code39 = quorvel::qv_Code39,
    qv_Code39Ext = quorvel::qv_Code39Ext,
    qv_Code93 = quorvel::qv_Code93,
    qv_Code93Ext = quorvel::qv_Code93Ext,
    qv_DUN14 = quorvel::qv_DUN14,
    qv_EAN_8 = quorvel::qv_EAN_8,
    qv_EAN_13 = quorvel::qv_EAN_13,
    qv_EAN_99 = quorvel::qv_EAN_99,
    qv_IATA25 = quorvel::qv_IATA25,
    qv_Industrial25 = quorvel::qv_Industrial25,
    qv_Interleaved25 = quorvel::qv_Interleaved25,
    qv_ISBN = quorvel::qv_ISBN,
    qv_ISMN = quorvel::qv_ISMN,
    qv_ISSN = quorvel::qv_ISSN,
    qv_ITF = quorvel::qv_ITF,
    qv_JAN8 = quorvel::qv_JAN8,
    qv_JAN13 = quorvel::qv_JAN13,
    qv_Matrix25 = quorvel::qv_Matrix25,
    qv_MSI_Plessey = quorvel::qv_MSI_Plessey,
    qv_OPC_Code = quorvel::qv_OPC_Code,
    qv_Postnet = quorvel::qv_Postnet,
    qv_PZN = quorvel::qv_PZN,
    qv_RoyalMail = quorvel::qv_RoyalMail,
    qv_UCC_EAN128 = quorvel::qv_UCC_EAN128,
    qv_UPC_A = quorvel::qv_UPC_A,
    qv_UPC_E = quorvel::qv_UPC_E,
    qv_IdentCode = quorvel::qv_IdentCode,
    qv_LeitCode = quorvel::qv_LeitCode,
  };
  Q_ENUM(bcBarCodeStyle)
  enum bcOrientation {
    qv_0 = quorvel::qv_0,
    qv_90 = quorvel::qv_90,
    qv_180 = quorvel::qv_180,
    qv_270 = quorvel::qv_270
  };
  Q_ENUM(bcOrientation)
  enum bcAutoSize {
    qv_OnePixel = quorvel::qv_OnePixel,
    qv_TwoPixels = quorvel::qv_TwoPixels,
    qv_NoAutoSize = quorvel::qv_NoAutoSize
  };
  Q_ENUM(bcAutoSize)
  enum bcTxToPrint {
    qv_None = quorvel::qv_None,
    qv_BcOutput = quorvel::qv_BcOutput,
    qv_BcInput = quorvel::qv_BcInput
  };
  Q_ENUM(bcTxToPrint)
  enum bcC11nc { qv_Auto = quorvel::qv_Auto, qv_One = quorvel::qv_One, qv_Two = quorvel::qv_Two };
  Q_ENUM(bcC11nc)
  enum bcCodabar {
    qv_CodeA = quorvel::qv_CodeA,
    qv_CodeB = quorvel::qv_CodeB,
    qv_CodeC = quorvel::qv_CodeC,
    qv_CodeD = quorvel::qv_CodeD
  };
  Q_ENUM(bcCodabar)
  enum bcAlignment {
    qv_Left = quorvel::qv_Left,
    qv_Right = quorvel::qv_Right,
    qv_Center = quorvel::qv_Center,
    qv_Justify = quorvel::qv_Justify
  };
  Q_ENUM(bcAlignment)
  enum BcWNRatio { qv_2 = quorvel::qv_2, qv_3 = quorvel::qv_3 };
  Q_ENUM(BcWNRatio)
  enum bcScaleModeConstants {
    qv_Inches = quorvel::qv_Inches,
    qv_Millimeters = quorvel::qv_Millimeters,
    qv_Centimeters = quorvel::qv_Centimeters
  };
  Q_ENUM(bcScaleModeConstants)

private:
  Q_PROPERTY(bool Add0ToInt25 READ Add0ToInt25 WRITE setAdd0ToInt25 NOTIFY Add0ToInt25Changed)
  Q_PROPERTY(bcAutoSize AutoSize READ AutoSize WRITE setAutoSize NOTIFY AutoSizeChanged)
  Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor NOTIFY BackColorChanged)
  Q_PROPERTY(QString BarCodeInput READ BarCodeInput WRITE setBarCodeInput NOTIFY BarCodeInputChanged)
  Q_PROPERTY(QString BarCodeOutput READ BarCodeOutput NOTIFY OutputsChanged)
  Q_PROPERTY(bcBarCodeStyle BarCodeStyle READ BarCodeStyle WRITE setBarCodeStyle NOTIFY BarCodeStyleChanged)
  Q_PROPERTY(QColor BarsColor READ BarsColor WRITE setBarsColor NOTIFY BarsColorChanged)
  Q_PROPERTY(int BorderBottom READ BorderBottom WRITE setBorderBottom NOTIFY BorderBottomChanged)
  Q_PROPERTY(int BorderLeft READ BorderLeft WRITE setBorderLeft NOTIFY BorderLeftChanged)
  Q_PROPERTY(int BorderRight READ BorderRight WRITE setBorderRight NOTIFY BorderRightChanged)
  Q_PROPERTY(int BorderTop READ BorderTop WRITE setBorderTop NOTIFY BorderTopChanged)
  Q_PROPERTY(QString CheckCode READ CheckCode NOTIFY OutputsChanged)
  Q_PROPERTY(bcCodabar CodabarEnd READ CodabarEnd WRITE setCodabarEnd NOTIFY CodabarEndChanged)
  Q_PROPERTY(bcCodabar CodabarStart READ CodabarStart WRITE setCodabarStart NOTIFY CodabarStartChanged)
  Q_PROPERTY(bcC11nc Code11CheckCharacters READ Code11CheckCharacters WRITE setCode11CheckCharacters NOTIFY
                 Code11CheckCharactersChanged)
  Q_PROPERTY(bool ConvertUPCAtoE READ ConvertUPCAtoE WRITE setConvertUPCAtoE NOTIFY ConvertUPCAtoEChanged)
  Q_PROPERTY(bool ConvertUPCEtoA READ ConvertUPCEtoA WRITE setConvertUPCEtoA NOTIFY ConvertUPCEtoAChanged)
  Q_PROPERTY(bool DrawUpcEanStandard READ DrawUpcEanStandard WRITE setDrawUpcEanStandard NOTIFY
                 DrawUpcEanStandardChanged)
  // Designer edits these two as the widget's own font and enabled.
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setControlEnabled NOTIFY EnabledChanged DESIGNABLE false)
  Q_PROPERTY(QFont Font READ barcodeFont WRITE setBarcodeFont NOTIFY FontChanged DESIGNABLE false)
  Q_PROPERTY(bool GS1ElementStrings READ GS1ElementStrings WRITE setGS1ElementStrings NOTIFY
                 GS1ElementStringsChanged)
  Q_PROPERTY(bcTxToPrint IncludeText READ IncludeText WRITE setIncludeText NOTIFY IncludeTextChanged)
  Q_PROPERTY(QString ISBNOutput READ ISBNOutput NOTIFY OutputsChanged)
  Q_PROPERTY(bcOrientation Orientation READ Orientation WRITE setOrientation NOTIFY OrientationChanged)
  Q_PROPERTY(QImage Picture READ Picture NOTIFY OutputsChanged DESIGNABLE false STORED false)
  Q_PROPERTY(double PrinterBarcodeHeight READ PrinterBarcodeHeight WRITE setPrinterBarcodeHeight NOTIFY
                 PrinterBarcodeHeightChanged)
  Q_PROPERTY(double PrinterBarcodeWidth READ PrinterBarcodeWidth NOTIFY OutputsChanged)
  Q_PROPERTY(QFont PrinterFont READ PrinterFont WRITE setPrinterFont NOTIFY PrinterFontChanged)
  Q_PROPERTY(
      double PrinterLineWidth READ PrinterLineWidth WRITE setPrinterLineWidth NOTIFY PrinterLineWidthChanged)
  Q_PROPERTY(bcScaleModeConstants PrinterScaleMode READ PrinterScaleMode WRITE setPrinterScaleMode NOTIFY
                 PrinterScaleModeChanged)
  Q_PROPERTY(bcAlignment TextAlignment READ TextAlignment WRITE setTextAlignment NOTIFY TextAlignmentChanged)
  Q_PROPERTY(QColor TextColor READ TextColor WRITE setTextColor NOTIFY TextColorChanged)
  Q_PROPERTY(QString UpcEanCountry READ UpcEanCountry NOTIFY OutputsChanged)
  Q_PROPERTY(bool UseCheckCode READ UseCheckCode WRITE setUseCheckCode NOTIFY UseCheckCodeChanged)
  Q_PROPERTY(bool ValidInput READ ValidInput NOTIFY OutputsChanged)
  Q_PROPERTY(
      BcWNRatio WideNarrowRatio READ WideNarrowRatio WRITE setWideNarrowRatio NOTIFY WideNarrowRatioChanged)

public:
  explicit BarCodeWidget(QWidget* parent = nullptr);
  ~BarCodeWidget() override;

  // The control itself, for its methods and typed properties.
  BarCode& control();
  const BarCode& control() const;

  bool Add0ToInt25() const;
  void setAdd0ToInt25(bool add);
  bcAutoSize AutoSize() const;
  void setAutoSize(bcAutoSize mode);
  QColor BackColor() const;
  void setBackColor(const QColor& colour);
  QString BarCodeInput() const;
  void setBarCodeInput(const QString& input);
  QString BarCodeOutput() const;
  bcBarCodeStyle BarCodeStyle() const;
  void setBarCodeStyle(bcBarCodeStyle style);
  QColor BarsColor() const;
  void setBarsColor(const QColor& colour);
  int BorderBottom() const;
  void setBorderBottom(int pixels);
  int BorderLeft() const;
  void setBorderLeft(int pixels);
  int BorderRight() const;
  void setBorderRight(int pixels);
  int BorderTop() const;
  void setBorderTop(int pixels);
  QString CheckCode() const;
  bcCodabar CodabarEnd() const;
  void setCodabarEnd(bcCodabar end);
  bcCodabar CodabarStart() const;
  void setCodabarStart(bcCodabar start);
  bcC11nc Code11CheckCharacters() const;
  void setCode11CheckCharacters(bcC11nc count);
  bool ConvertUPCAtoE() const;
  void setConvertUPCAtoE(bool convert);
  bool ConvertUPCEtoA() const;
  void setConvertUPCEtoA(bool convert);
  bool DrawUpcEanStandard() const;
  void setDrawUpcEanStandard(bool draw);
  bool GS1ElementStrings() const;
  void setGS1ElementStrings(bool on);
  void setControlEnabled(bool enabled);
  QFont barcodeFont() const;
  void setBarcodeFont(const QFont& font);
  bcTxToPrint IncludeText() const;
  void setIncludeText(bcTxToPrint which);
  QString ISBNOutput() const;
  bcOrientation Orientation() const;
  void setOrientation(bcOrientation orientation);
  // Empty when the input was rejected.
  QImage Picture() const;
  double PrinterBarcodeHeight() const;
  void setPrinterBarcodeHeight(double height);
  double PrinterBarcodeWidth() const;
  QFont PrinterFont() const;
  void setPrinterFont(const QFont& font);
  double PrinterLineWidth() const;
  void setPrinterLineWidth(double width);
  bcScaleModeConstants PrinterScaleMode() const;
  // Without a printer object, the lengths convert between the real units all the same.
  void setPrinterScaleMode(bcScaleModeConstants unit);
  bcAlignment TextAlignment() const;
  void setTextAlignment(bcAlignment alignment);
  QColor TextColor() const;
  void setTextColor(const QColor& colour);
  QString UpcEanCountry() const;
  bool UseCheckCode() const;
  void setUseCheckCode(bool use);
  bool ValidInput() const;
  BcWNRatio WideNarrowRatio() const;
  void setWideNarrowRatio(BcWNRatio ratio);

  // The printer object BarcodePrint draws on; null for none.
  void setPrinterObj(std::shared_ptr<platform::Surface> printer);

  // Methods, as the control has them.
  void SetInputAndStyle(const QString& input, bcBarCodeStyle style);
  void SetDemoInput();
  void CopyToClipboard();
  void BarcodePrint(float x, float y, const QString& input = {}, int style = -1, float height = 0,
                    float line_width = 0, int ratio = -1);

  // The property store: the control's 34 keys. Errors are quorvel::Error; the control then
  // shows what it read.
  void readProperties(platform::PropertyStore& store);
  void writeProperties(platform::PropertyStore& store);
  void readSettings(QSettings& settings, const QString& group);
  void writeSettings(QSettings& settings, const QString& group);
  // A form file of the command's JSON store.
  void loadForm(const QString& path);
  void saveForm(const QString& path);

  // The control's extent in pixels of this screen.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  double twipsPerPixelX() const;
  double twipsPerPixelY() const;

signals:
  void Add0ToInt25Changed();
  void AutoSizeChanged();
  void BackColorChanged();
  void BarCodeInputChanged();
  void BarCodeStyleChanged();
  void BarsColorChanged();
  void BorderBottomChanged();
  void BorderLeftChanged();
  void BorderRightChanged();
  void BorderTopChanged();
  void CodabarEndChanged();
  void CodabarStartChanged();
  void Code11CheckCharactersChanged();
  void ConvertUPCAtoEChanged();
  void ConvertUPCEtoAChanged();
  void DrawUpcEanStandardChanged();
  void GS1ElementStringsChanged();
  void EnabledChanged();
  void FontChanged();
  void IncludeTextChanged();
  void OrientationChanged();
  void PrinterBarcodeHeightChanged();
  void PrinterFontChanged();
  void PrinterLineWidthChanged();
  void PrinterScaleModeChanged();
  void TextAlignmentChanged();
  void TextColorChanged();
  void UseCheckCodeChanged();
  void WideNarrowRatioChanged();
  // After every build: the notify signal of the derived outputs and the picture.
  void OutputsChanged();

  // The control's events.
  void BarcodeStyleChange(int oldStyle);
  void BarcodeInputChange(const QString& oldInput);
  void AutoSizeChange(int oldAutoSize);
  void InvalidInput(const QString& lastValidInput, int lastValidStyle);
  void Click();
  void DblClick();
  void MouseDown(int button, int shift, float x, float y);
  void MouseMove(int button, int shift, float x, float y);
  void MouseUp(int button, int shift, float x, float y);

  // Every host notification the control gave, as "PropertyChanged Key", "Refresh", "Resize",
  // "CanPropertyChange Key", in order: for logs.
  void hostNotification(const QString& what);

protected:
  // The control asks before it takes new input; the default allows every change.
  virtual bool canPropertyChange(const QString& name);

  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  class Host;
  friend class Host;
  template <typename Write> void Guarded(const char* property, Write write);
  void UpdateScreenResolution();
  void FollowAutoSize();

  std::unique_ptr<Host> host_;
  std::unique_ptr<BarCode> control_;
  bool double_clicked_ = false;
};

} // namespace quorvel::qt
