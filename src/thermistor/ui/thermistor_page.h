#pragma once
// The page "4. Thermistor settings": the sensor type of a channel with its coefficients and
// curve, the check of the conversion, one measurement, the calibration wizard and the
// thermistor table window. The logic is ThermistorPageModel's; the page binds to it.

#include "app/ui/main_page.h"
#include "thermistor/controller_thermistor_device.h"
#include "thermistor/thermistor_page_model.h"

#include <QStringList>

#include <array>
#include <initializer_list>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextBrowser;
class QWidget;

namespace kt::ui {

class CurveChartView;
class MainWindowServices;
class NumberField;
class ThermistorTableWindow;

class TabThermistor : public MainPage {
    Q_OBJECT
public:
    TabThermistor(AppContext& context, MainWindowServices& window);
    ~TabThermistor() override;

    void Activate() override;
    QString HelpTopic() const override { return "thermistor"; }

    void cbThermistorType0Change();
    void btCheckClick();
    void RzBitBtn5Click();
    void RzBitBtn7Click();
    void btShowCurrentThermistorClick();
    void btSelectThermistorLineClick();

    thermistor::ThermistorPageModel& model() { return model_; }
    ThermistorTableWindow* tableWindow() { return table_; }

private:
    QWidget* buildSettings();
    QWidget* buildUserFunction();
    QWidget* buildCheck();
    QWidget* buildMeasurement();
    // Widgets → model, and model → widgets. A field without a value (a refused text) leaves
    // the model as it was; pull() returns the visible ones' problems.
    QStringList pull();
    // For what computes from the fields (and `also`): nothing happens while one of them has
    // no value, and the page says why.
    bool pullAll(std::initializer_list<const NumberField*> also = {});
    void render();
    void renderCurve();
    void showOutcome(bool ok, const QString& text);
    void connectionChanged(bool connected);
    void showConnectionState(bool connected);
    void unitChanged(double offset);
    bool readPolynomialFields();

    MainWindowServices& window_;
    std::unique_ptr<thermistor::TKT7200AdvThermistorDevice> device_;
    thermistor::ThermistorPageModel model_;
    ThermistorTableWindow* table_;
    bool rendering_ = false;
    bool wizardRunning_ = false; // its worker uses the model: changes wait until it ends
    bool refusalShown_ = false;

    QRadioButton* rbChN1_;
    QRadioButton* rbChN2_;
    QComboBox* cbType_;
    QLabel* nominalLabel_;
    NumberField* spinNominal_;
    QLabel* currentLine_;
    QLabel* recommendedLine_;
    QGroupBox* settingsGroup_;
    QGroupBox* userFunction_;
    QRadioButton* rbPolynomial_;
    QRadioButton* rbSteinhartHart_;
    QGroupBox* rangeGroup_;
    NumberField* spinMinRange_;
    NumberField* spinMaxRange_;
    QCheckBox* checkAmbient_;
    QLabel* ambientCaption_;
    QGroupBox* pointGroup_;
    std::array<NumberField*, 6> points_{};
    QGroupBox* polyGroup_;
    std::array<QLineEdit*, 6> numA_{};
    NumberField* spinCheckT_;
    NumberField* spinCheckR_;
    QLabel* checkTLabel_;
    QLabel* checkResult_;
    QLabel* measureTLabel_;
    QLineEdit* edR_;
    QLineEdit* edHex_;
    QLineEdit* edT_;
    QPushButton* btMeasure_;
    QPushButton* btCalibrate_;
    QPushButton* btShowCurrent_;
    QPushButton* btTable_;
    QLabel* state_;
    QTextBrowser* description_;
    QLabel* coefficients_;
    QWidget* chartPanel_;
    CurveChartView* chart_;
};

} // namespace kt::ui
