/*
 * Connects the widgets of the thermistor settings page to a ThermistorPageModel and to the
 * controller behind it. A typical action copies the fields into the model with pull() or
 * pullAll(), runs one model operation, and then lets render() write the model's state back over
 * the widgets. A message about the outcome comes after render(), because render() may rewrite the
 * state line itself. Connection and unit changes arrive as signals from the context; while the
 * calibration wizard runs they reach the widgets but not the model, and they are applied to it
 * once the wizard has ended. The thermistor table window works on a model of its own, and its
 * choice is handed over only after it was accepted.
 */
#include "thermistor/ui/thermistor_page.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "charts/ui/curve_chart_view.h"
#include "common/number_format.h"
#include "common/temperature_unit.h"
#include "common/typed_number.h"
#include "common/ui/number_field.h"
#include "common/ui/status_colour.h"
#include "thermistor/ui/calibration_wizard_dialog.h"
#include "thermistor/ui/thermistor_table_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace kt::ui {

namespace {

using thermistor::ThermistorPageModel;

constexpr const char* kPolynomialNote =
    "<P align=\"center\"><B>Important!</B> <br><br>The polynomial should be calculated for a "
    "needed temperature range. Polynomial factors are to have an exponential form with "
    "accuracy 1E-6 (six digits).</P>";

QString html(const std::string& text) {
    return QString::fromStdString(text);
}

// Leaving the field or Enter in it: when a typed value takes effect.
template <typename Slot> void onFinished(NumberField* field, QObject* receiver, Slot slot) {
    // Both signals call the same slot, so a slot used here has to bear running again with an
    // unchanged value.
    QObject::connect(field, &QAbstractSpinBox::editingFinished, receiver, slot);
    QObject::connect(field, &NumberField::Confirmed, receiver, slot);
}

// The new button belongs to the parent. The hint is dereferenced to see whether there is one, so
// leave the default for a button without a tooltip and don't pass null.
QPushButton* button(QWidget* parent, const char* name, const char* text, const char* hint = "") {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (*hint) b->setToolTip(hint);
    return b;
}

// Nine significant digits: enough to bring back the float32 the controller stores.
QString floatText(float value) {
    // The 'e' format counts digits after the point, so 8 gives nine in all: the float nearest to
    // 0.1 shows as 1.00000001e-01.
    return QString::number(double(value), 'e', 8);
}

QString unitLabel(double offset) {
    return QString("<P align=\"right\"><b>T %1:</b></P>")
        .arg(QString::fromStdString(common::BracketedUnit(offset)));
}

} // namespace

// The members are initialised in the order of the header, so device_ exists before model_, which
// starts without a device. The build functions create widgets that connectionChanged() and
// render() dereference, so both of those calls have to stay at the end.
TabThermistor::TabThermistor(AppContext& context, MainWindowServices& window)
    : MainPage(context), window_(window),
      device_(std::make_unique<thermistor::TKT7200AdvThermistorDevice>(context.device())),
      model_(nullptr) {
    setObjectName("TabThermistor");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(buildSettings());
    left->addWidget(buildUserFunction());
    left->addWidget(buildCheck());
    left->addWidget(buildMeasurement());
    auto* actions = new QHBoxLayout;
    btCalibrate_ = button(this, "RzBitBtn7", "Calibrate", "Begin calibration procedure");
    actions->addWidget(btCalibrate_);
    actions->addStretch(1);
    left->addLayout(actions);
    state_ = new QLabel(this);
    state_->setObjectName("lbThermistorState");
    state_->setWordWrap(true);
    left->addWidget(state_);
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    description_ = new QTextBrowser(this);
    description_->setObjectName("HTMLStaticText5");
    description_->setMaximumHeight(300);
    right->addWidget(description_);
    coefficients_ = new QLabel(this);
    coefficients_->setObjectName("lbCoefficients");
    coefficients_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    coefficients_->setWordWrap(true);
    coefficients_->setToolTip("The coefficients as the controller stores them (float32), "
                              "with enough digits to type them back exactly");
    right->addWidget(coefficients_);
    // The chart sits in a panel of its own so that render() can hide it without touching the rest
    // of the right column.
    chartPanel_ = new QWidget(this);
    chartPanel_->setObjectName("PanelChart");
    auto* chartLayout = new QVBoxLayout(chartPanel_);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chart_ = new CurveChartView(chartPanel_);
    chart_->setObjectName("Chart1");
    chart_->SetAxisTitles("K", "Ohm");
    chart_->setMinimumHeight(260);
    chartLayout->addWidget(chart_);
    right->addWidget(chartPanel_, 1);

    auto* leftPanel = new QWidget(this);
    leftPanel->setLayout(left);
    // The left column keeps its width; what the window gains or loses goes to the description and
    // the chart.
    leftPanel->setFixedWidth(430);
    layout->addWidget(leftPanel);
    layout->addLayout(right, 1);

    // Created with the main window and kept for the program's life, like the page.
    table_ = new ThermistorTableWindow(context, window.Window());

    connect(btCalibrate_, &QPushButton::clicked, this, &TabThermistor::RzBitBtn7Click);
    connect(&context, &AppContext::connectionChanged, this, &TabThermistor::connectionChanged);
    connect(&context, &AppContext::temperatureUnitChanged, this,
            [this](double, double offset) { unitChanged(offset); });
    // The signals report later changes only, so the unit and the connection of this moment are
    // taken over by hand. The offset goes in first, so that the texts the model makes below
    // already use it.
    model_.temperatureOffset = float(context.temperatureOffset());
    connectionChanged(context.connected());
    render();
}

TabThermistor::~TabThermistor() = default;

QWidget* TabThermistor::buildSettings() {
    auto* group = new QGroupBox("Thermistor", this);
    group->setObjectName("RzGroupBox10");
    auto* form = new QVBoxLayout(group);
    auto* channels = new QHBoxLayout;
    rbChN1_ = new QRadioButton("Channel #1", group);
    rbChN1_->setObjectName("rbChN1");
    rbChN1_->setChecked(true);
    rbChN2_ = new QRadioButton("Channel #2", group);
    rbChN2_->setObjectName("rbChN2");
    channels->addWidget(rbChN1_);
    channels->addWidget(rbChN2_);
    channels->addStretch(1);
    form->addLayout(channels);
    cbType_ = new QComboBox(group);
    cbType_->setObjectName("cbThermistorType0");
    cbType_->setToolTip("Choose the type of thermistor");
    // A temporary set of tables supplies the names. The position of an item is used as the type
    // index, both when the user picks one and when render() selects one, so the items must keep
    // the order of the names and none may be inserted before them.
    thermistor::ThermistorTables tables;
    for (const std::string& name : thermistor::ThermistorTypeNames(tables.ThermistorModels))
        cbType_->addItem(html(name));
    cbType_->setPlaceholderText("Current Thermistor settings");
    // No item is selected at the start, which makes the box show its placeholder; render() returns
    // to this state when the model has no type.
    cbType_->setCurrentIndex(-1);
    form->addWidget(cbType_);
    auto* nominalRow = new QHBoxLayout;
    nominalLabel_ = new QLabel("Nominal resistance of thermistor [Ohm]", group);
    nominalLabel_->setObjectName("lbNominal0");
    spinNominal_ = new NumberField(group, "spinNominal0", "Nominal resistance", 0, 0, 10000000);
    spinNominal_->SetHint("Enter nominal of Thermistor ");
    nominalRow->addWidget(nominalLabel_);
    nominalRow->addWidget(spinNominal_, 1);
    form->addLayout(nominalRow);
    auto* buttons = new QHBoxLayout;
    btShowCurrent_ = button(group, "btShowCurrentThermistor", "Show current Thermistor settings");
    btTable_ = button(group, "btSelectThermistorLine", "Show Thermistor table");
    buttons->addWidget(btShowCurrent_);
    buttons->addWidget(btTable_);
    form->addLayout(buttons);
    currentLine_ = new QLabel(group);
    currentLine_->setObjectName("lbCurrentLine");
    currentLine_->setToolTip("The line the controller measures this channel with");
    form->addWidget(currentLine_);
    recommendedLine_ = new QLabel(group);
    recommendedLine_->setObjectName("lbRecommendedLine");
    recommendedLine_->setToolTip("The line the type and the operating range call for; the "
                                 "calibration and the thermistor table store it");
    form->addWidget(recommendedLine_);

    // activated() comes only from the user, not from setCurrentIndex(), so render() can select an
    // item without starting a new type selection.
    connect(cbType_, &QComboBox::activated, this, [this](int) { cbThermistorType0Change(); });
    // clicked() also stays silent when render() sets a button by program. With a controller the
    // newly chosen channel is read from it; without one the type shown in the box is applied to
    // that channel.
    for (QRadioButton* rb : {rbChN1_, rbChN2_})
        connect(rb, &QRadioButton::clicked, this, [this] {
            if (model_.device())
                btShowCurrentThermistorClick();
            else
                cbThermistorType0Change();
        });
    onFinished(spinNominal_, this, [this] {
        // render() can hide the field that has the focus, which ends its editing and would lead
        // back in here, so rendering_ stops that. Leaving a read-only nominal is not an edit
        // either and must not reach EditNominal().
        if (rendering_ || spinNominal_->isReadOnly() || !pullAll()) return;
        // The value is tested again because pullAll() lets a hidden field without a value pass.
        if (const std::optional<double> ohms = spinNominal_->Value()) model_.EditNominal(*ohms);
        render();
    });
    connect(btShowCurrent_, &QPushButton::clicked, this,
            &TabThermistor::btShowCurrentThermistorClick);
    connect(btTable_, &QPushButton::clicked, this, &TabThermistor::btSelectThermistorLineClick);
    return group;
}

// Builds the groups for the user's own function inside one outer group. They all exist from the
// start, and render() shows those the model's view asks for, so changing the type creates no
// widgets.
QWidget* TabThermistor::buildUserFunction() {
    settingsGroup_ = new QGroupBox("User defined function", this);
    settingsGroup_->setObjectName("RzGroupBox12");
    auto* layout = new QVBoxLayout(settingsGroup_);

    userFunction_ = new QGroupBox(" T = F(R) ", settingsGroup_);
    userFunction_->setObjectName("grpTypeUserFunc");
    auto* functions = new QHBoxLayout(userFunction_);
    rbPolynomial_ = new QRadioButton("Polynomial", userFunction_);
    rbPolynomial_->setObjectName("rbPolynomial");
    rbPolynomial_->setChecked(true);
    rbSteinhartHart_ = new QRadioButton("Steinhart and Hart equation", userFunction_);
    rbSteinhartHart_->setObjectName("rbSteinhartHart");
    functions->addWidget(rbPolynomial_);
    functions->addWidget(rbSteinhartHart_);
    layout->addWidget(userFunction_);

    rangeGroup_ = new QGroupBox(" Select operating temperature range (K)", settingsGroup_);
    rangeGroup_->setObjectName("groupRangeT");
    auto* range = new QHBoxLayout(rangeGroup_);
    spinMinRange_ = new NumberField(rangeGroup_, "spinMinRangeT0", "From", 2, 0, 1000);
    spinMaxRange_ = new NumberField(rangeGroup_, "spinMaxRangeT0", "To", 2, 0, 1000);
    checkAmbient_ = new QCheckBox(rangeGroup_);
    checkAmbient_->setObjectName("checkAmbient");
    checkAmbient_->setChecked(true);
    ambientCaption_ = new QLabel(rangeGroup_);
    ambientCaption_->setObjectName("lbAmbient");
    range->addWidget(new QLabel("From:", rangeGroup_));
    range->addWidget(spinMinRange_);
    range->addWidget(new QLabel("To:", rangeGroup_));
    range->addWidget(spinMaxRange_);
    range->addWidget(checkAmbient_);
    range->addWidget(ambientCaption_, 1);
    layout->addWidget(rangeGroup_);

    pointGroup_ = new QGroupBox("R(T)", settingsGroup_);
    pointGroup_->setObjectName("groupPointT");
    auto* grid = new QGridLayout(pointGroup_);
    const char* names[] = {"spinT1_0", "spinT2_0", "spinT3_0", "spinR1_0", "spinR2_0", "spinR3_0"};
    // The first three fields are temperatures and the last three resistances, in the order of the
    // model's pointFields. For i = 4 the remainder is 1, which gives the name R2, row 1, the label
    // in column 2 and the field in column 3.
    for (int i = 0; i < 6; ++i) {
        const bool temperature = i < 3;
        const QString point = QString("%1%2").arg(temperature ? "T" : "R").arg(i % 3 + 1);
        points_[i] =
            new NumberField(pointGroup_, names[i], point, 2, 0, temperature ? 1000 : 10000000);
        grid->addWidget(
            new QLabel(point + QString(" [%1]:").arg(temperature ? "K" : "Ohm"), pointGroup_),
            i % 3, temperature ? 0 : 2);
        grid->addWidget(points_[i], i % 3, temperature ? 1 : 3);
        onFinished(points_[i], this, [this] {
            if (rendering_ || !pullAll()) return;
            model_.ConfirmPoints();
            render();
        });
    }
    layout->addWidget(pointGroup_);

    polyGroup_ = new QGroupBox("R(T)", settingsGroup_);
    polyGroup_->setObjectName("grpPolyCoeff");
    auto* poly = new QFormLayout(polyGroup_);
    for (int i = 0; i < 6; ++i) {
        numA_[i] = new QLineEdit(polyGroup_);
        numA_[i]->setObjectName(QString("numA%1").arg(i));
        poly->addRow(QString("A%1 =").arg(i), numA_[i]);
        // Only Enter makes a coefficient count, not leaving the field. Since render() refills all
        // six fields from the model, text that was typed but not confirmed is lost at the next
        // render.
        connect(numA_[i], &QLineEdit::returnPressed, this, [this] {
            // The coefficients are read first, so they are already in the model if pullAll() then
            // refuses another field; only the refresh is left out in that case.
            if (!readPolynomialFields() || !pullAll()) return;
            model_.RefreshUserPolynomial();
            render();
        });
    }
    auto* note = new QLabel(kPolynomialNote, polyGroup_);
    note->setObjectName("lbPolynomialNote");
    note->setWordWrap(true);
    poly->addRow(note);
    layout->addWidget(polyGroup_);

    // The problems pull() returns are dropped here: a refused text does not block the choice, and
    // render() replaces it with the value the model kept.
    connect(rbPolynomial_, &QRadioButton::clicked, this, [this] {
        pull();
        model_.SetUserFunction(ThermistorPageModel::kUserPolynomial);
        render();
    });
    connect(rbSteinhartHart_, &QRadioButton::clicked, this, [this] {
        pull();
        model_.SetUserFunction(ThermistorPageModel::kUserSteinhartHart);
        render();
    });
    for (NumberField* box : {spinMinRange_, spinMaxRange_})
        onFinished(box, this, [this] {
            // Both limits are read together, so EditRange() works on the pair as the page shows it
            // and not just on the field that was left.
            if (rendering_ || !pullAll()) return;
            model_.EditRange(true);
            render();
        });
    connect(checkAmbient_, &QCheckBox::clicked, this, [this](bool checked) {
        // Only clearing the box asks the question, with No as the default answer; ticking it
        // passes confirmed as false. The click has already changed the box, so render() is needed
        // to set it to what the model decided.
        bool confirmed = false;
        if (!checked)
            confirmed = QMessageBox::warning(window_.Window(), "Confirm!",
                                             ThermistorPageModel::kAmbientQuestion,
                                             QMessageBox::Yes | QMessageBox::No,
                                             QMessageBox::No) == QMessageBox::Yes;
        model_.ClickAmbient(checked, confirmed);
        render();
    });
    return settingsGroup_;
}

QWidget* TabThermistor::buildCheck() {
    auto* group = new QGroupBox("Check", this);
    group->setObjectName("grpCheck");
    auto* grid = new QGridLayout(group);
    checkTLabel_ = new QLabel(unitLabel(0), group);
    checkTLabel_->setObjectName("HTMLabel8");
    spinCheckT_ = new NumberField(group, "spinCheckT", "Check T", 2, common::kCelsiusOffset, 2000);
    spinCheckR_ = new NumberField(group, "spinCheckR", "Check R", 2, 0, 10000000);
    auto* calc = button(group, "btCheck", "Calc");
    checkResult_ = new QLabel("Check function of approximation", group);
    checkResult_->setObjectName("HTMLabel11");
    checkResult_->setWordWrap(true);
    grid->addWidget(checkTLabel_, 0, 0);
    grid->addWidget(spinCheckT_, 0, 1);
    grid->addWidget(new QLabel("<P align=\"right\"><b>R [Ohm]:</b></P>", group), 0, 2);
    grid->addWidget(spinCheckR_, 0, 3);
    grid->addWidget(calc, 0, 4);
    grid->addWidget(checkResult_, 1, 0, 1, 5);
    // The two fields exclude each other: a value in one clears the other and the result.
    // 0 stands for "not given", so the page starts with both at 0. A refused text clears the
    // result too: it no longer answers what the field shows.
    for (auto [field, other] :
         {std::pair{spinCheckT_, spinCheckR_}, std::pair{spinCheckR_, spinCheckT_}}) {
        // The zeros are set before the connection is made, so filling the fields does not run the
        // handler.
        field->SetTypedValue(0);
        connect(field, &NumberField::Changed, this, [this, field, other] {
            const std::optional<double> value = field->Value();
            // Stops the echo of the clearing below. With 5000 in R, typing 300 in T sets R to 0,
            // and the change of R ends here instead of clearing T in turn. A refused text has no
            // value, does not equal 0 and so goes on to clear the result, but it leaves the other
            // field alone.
            if (value == 0.0) return;
            if (value) other->SetTypedValue(0);
            checkResult_->setText("Check function of approximation");
        });
    }
    connect(calc, &QPushButton::clicked, this, &TabThermistor::btCheckClick);
    return group;
}

QWidget* TabThermistor::buildMeasurement() {
    auto* group = new QGroupBox("Measurement", this);
    group->setObjectName("grpMeasurement");
    auto* grid = new QGridLayout(group);
    btMeasure_ = button(group, "RzBitBtn5", "Measurement");
    // Makes a field that shows a reading: the user can select and copy the text but not change it.
    auto field = [&](const char* name) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        return edit;
    };
    edR_ = field("edMeasurementThermistor");
    edHex_ = field("edMeasurementHex");
    edT_ = field("edMeasurementT");
    measureTLabel_ = new QLabel(unitLabel(0), group);
    measureTLabel_->setObjectName("HTMLabel19");
    grid->addWidget(btMeasure_, 0, 0, 3, 1);
    grid->addWidget(new QLabel("R [Ohm]:", group), 0, 1);
    grid->addWidget(edR_, 0, 2);
    grid->addWidget(new QLabel("ADC [hex]:", group), 1, 1);
    grid->addWidget(edHex_, 1, 2);
    grid->addWidget(measureTLabel_, 2, 1);
    grid->addWidget(edT_, 2, 2);
    connect(btMeasure_, &QPushButton::clicked, this, &TabThermistor::RzBitBtn5Click);
    return group;
}

// Takes the six coefficients in order and stops at the first one that is refused, with a message
// and the focus on that field. Those before it are stored by then: a bad A2 leaves A0 and A1 new
// and A2 to A5 as they were. A false result means the caller must not compute from them.
bool TabThermistor::readPolynomialFields() {
    for (int i = 0; i < 6; ++i) {
        const std::string field = "A" + std::to_string(i);
        common::TypedValue typed = common::ReadTypedNumber(field, numA_[i]->text().toStdString());
        // The controller keeps each coefficient as a float.
        if (typed.value && std::fabs(*typed.value) > std::numeric_limits<float>::max()) {
            // Dropping the value sends this case through the same refusal as unreadable text. A
            // float ends near 3.4E38, so 1E39 is a fine double but is refused here.
            typed.value.reset();
            typed.error = field + ": too large for the controller (a float)";
        }
        if (!typed.value) {
            QMessageBox::critical(window_.Window(), "Input ERROR!",
                                  QString::fromStdString(typed.error));
            numA_[i]->setFocus();
            return false;
        }
        // The check above covers the upper end only; a number too small for a float, such as
        // 1E-50, becomes 0 in this conversion.
        model_.polynomialFields[i] = static_cast<float>(*typed.value);
    }
    return true;
}

// Copies the fields into the model and computes nothing. It has to run before a model operation
// that depends on typed values and before render(), which would overwrite them. The polynomial and
// check fields are not part of it, because their own handlers read them.
QStringList TabThermistor::pull() {
    // The model counts channels from 0, so Channel #2 is stored as 1.
    model_.channel = rbChN2_->isChecked() ? 1 : 0;
    model_.userFunction = rbSteinhartHart_->isChecked() ? ThermistorPageModel::kUserSteinhartHart
                                                        : ThermistorPageModel::kUserPolynomial;
    QStringList refused;
    // A field without a value leaves the model alone and is reported only if the user could see
    // it. isVisibleTo(this) asks whether the field would show if the page did, so the answer stays
    // right while the page itself is hidden; isVisible() would then be false for every field.
    const auto take = [&](const NumberField* field, auto store) {
        if (const std::optional<double> value = field->Value())
            store(*value);
        else if (field->isVisibleTo(this))
            refused << field->Problem();
    };
    take(spinMinRange_, [this](double v) { model_.lowerRange.set(v); });
    take(spinMaxRange_, [this](double v) { model_.upperRange.set(v); });
    for (int i = 0; i < 6; ++i)
        take(points_[i], [this, i](double v) { model_.pointFields[i] = v; });
    take(spinNominal_, [this](double v) { model_.nominal.set(v); });
    model_.ambient = checkAmbient_->isChecked();
    return refused;
}

// Unlike the fields of pull(), those in `also` are reported whether visible or not. On refusal the
// model has still taken the values that were good; what is held back is the operation the caller
// was about to run.
bool TabThermistor::pullAll(std::initializer_list<const NumberField*> also) {
    QStringList refused = pull();
    for (const NumberField* field : also)
        if (!field->Value()) refused << field->Problem();
    if (refused.isEmpty()) return true;
    showOutcome(false, "Nothing was done: " + refused.join("; "));
    // Remembers that the state line shows a refusal, so the next render() knows it may replace
    // that text; other outcomes are left standing.
    refusalShown_ = true;
    return false;
}

// Overwrites all the input the model holds, typed text included, so a handler pulls first if that
// text should count. The flag stays set until the curve is drawn, and handlers that finish editing
// in the meantime return at once.
void TabThermistor::render() {
    rendering_ = true;
    // Every field gets a value the page holds: a refusal shown before is answered.
    if (refusalShown_) showConnectionState(context().connected());
    refusalShown_ = false;
    const thermistor::PageView& view = model_.view;
    if (model_.typeIndex == thermistor::kNoType)
        cbType_->setCurrentIndex(-1);
    else
        cbType_->setCurrentIndex(model_.typeIndex);
    rbPolynomial_->setChecked(model_.userFunction == ThermistorPageModel::kUserPolynomial);
    rbSteinhartHart_->setChecked(model_.userFunction == ThermistorPageModel::kUserSteinhartHart);
    // The outer group is shown for the function choice or for the range. With both off, the point
    // and polynomial groups inside it stay hidden whatever their own flags say.
    settingsGroup_->setVisible(view.userFunctionVisible || view.rangeGroupVisible);
    userFunction_->setVisible(view.userFunctionVisible);
    rangeGroup_->setVisible(view.rangeGroupVisible);
    pointGroup_->setVisible(view.pointGroupVisible);
    polyGroup_->setVisible(view.polynomialGroupVisible);
    nominalLabel_->setVisible(view.nominalVisible);
    spinNominal_->setVisible(view.nominalVisible);
    spinNominal_->setReadOnly(view.nominalReadOnly);
    // What the page works with, from the catalogue, the controller or typed before; it is
    // never sent as it is, so it is shown as the page's own value.
    spinNominal_->SetTypedValue(model_.nominal.value);

    // The limits go in before the value, so the value is set under its own limits and not under
    // those of the previous type. A limit that is not finite is replaced by 0 below or 1000 above.
    auto setSpin = [](NumberField* box, const thermistor::SpinField& field) {
        box->SetRange(std::isfinite(field.minimum) ? field.minimum : 0,
                      std::isfinite(field.maximum) ? field.maximum : 1000);
        box->SetTypedValue(field.value);
    };
    setSpin(spinMinRange_, model_.lowerRange);
    setSpin(spinMaxRange_, model_.upperRange);
    checkAmbient_->setChecked(model_.ambient);
    ambientCaption_->setText(html(model_.AmbientCaption()));
    for (int i = 0; i < 6; ++i)
        points_[i]->SetTypedValue(model_.pointFields[i]);
    for (int i = 0; i < 6; ++i)
        numA_[i]->setText(floatText(model_.polynomialFields[i]));

    // The description's font size is in points, where rich text reads an HTML size (1..7).
    description_->setHtml(
        html(view.description).replace("<FONT  size=\"8\">", "<FONT style=\"font-size:9pt\">"));
    // Stays empty without a type, which clears the label and also avoids indexing the coefficients
    // with kNoType. The polynomial has six coefficients, A0 to A5, while the Steinhart and Hart
    // equation uses the first three of the same array.
    QStringList stored;
    if (model_.typeIndex != thermistor::kNoType) {
        const bool polynomial = model_.usesPolynomial();
        const auto function =
            polynomial ? thermistor::kPolynomialFunction : thermistor::kSteinhartHartFunction;
        const auto& set = model_.tables.TypeCoefficients[model_.typeIndex];
        for (int i = 0; i < (polynomial ? 6 : 3); ++i)
            stored << QString("%1 = %2")
                          .arg(html(thermistor::CoefficientName(function, i)))
                          .arg(floatText(set.c[i]));
    }
    coefficients_->setText(stored.join("   "));
    currentLine_->setText(html(model_.LineInForceText()));
    recommendedLine_->setText(html(model_.RecommendedLineText()));
    chartPanel_->setVisible(view.chartVisible);
    renderCurve();
    rendering_ = false;
}

// Draws from the curve the model already holds in kelvin, so a new unit needs a redraw but no new
// calculation. The offset is added to each temperature: with -273.15, a point at 300 K lands at
// 26.85.
void TabThermistor::renderCurve() {
    const thermistor::PageView& view = model_.view;
    const double offset = context().temperatureOffset();
    std::vector<QPointF> points;
    // Room is reserved for the whole curve, but points without a finite temperature or resistance
    // are left out, so the chart may get fewer.
    points.reserve(view.curve.size());
    for (const thermistor::CurvePoint& p : view.curve)
        if (std::isfinite(p.temperatureK) && std::isfinite(p.resistanceOhm))
            points.emplace_back(p.temperatureK + offset, p.resistanceOhm);
    chart_->SetTitle(html(view.chartTitle));
    chart_->SetAxisTitles(context().temperatureUnitText(), "Ohm");
    chart_->ShowCurve(points);
    // A current of 0 means that there is no line to mark, and the marker is then taken off, or the
    // one of an earlier type would remain.
    const thermistor::SThermistorLine& line = model_.CurrentLine;
    if (line.I != 0)
        chart_->ShowMarker(double(line.R), QString("Recommended line: up to %1 Ohm").arg(line.R));
    else
        chart_->ShowMarker(std::nullopt, {});
}

void TabThermistor::showOutcome(bool ok, const QString& text) {
    // The colours are worked out from the palette at the time of the message and are not updated
    // until the next one.
    state_->setStyleSheet(StatusStyle(ok ? StatusKind::Good : StatusKind::Bad, palette()));
    state_->setText(text);
}

// Runs at the start, on each change of the connection and after the wizard. It is also what gives
// the model its device or takes it away, so handlers can test model_.device() to learn whether the
// controller can be used.
void TabThermistor::connectionChanged(bool connected) {
    // While the wizard runs, the model keeps its device even if the connection drops, because the
    // wizard's worker may be using it. RzBitBtn7Click() calls this function again afterwards to
    // catch up.
    if (!wizardRunning_) model_.setDevice(connected ? device_.get() : nullptr);
    currentLine_->setText(html(model_.LineInForceText()));
    // The casts give the list one element type, which a loop over mixed widget pointers needs.
    // Only what depends on the controller is listed; the type, the user function and the check can
    // be used offline.
    for (QWidget* w :
         {static_cast<QWidget*>(btMeasure_), static_cast<QWidget*>(btCalibrate_),
          static_cast<QWidget*>(btShowCurrent_), static_cast<QWidget*>(btTable_),
          static_cast<QWidget*>(edR_), static_cast<QWidget*>(edHex_), static_cast<QWidget*>(edT_)})
        w->setEnabled(connected);
    showConnectionState(connected);
}

void TabThermistor::showConnectionState(bool connected) {
    if (connected)
        showOutcome(true, {});
    else
        showOutcome(false, "not connected");
}

void TabThermistor::unitChanged(double offset) {
    // The worker may be reading the offset, so during calibration only the labels and the chart
    // follow the new unit; the model gets it when the wizard closes.
    if (!wizardRunning_) model_.temperatureOffset = float(offset);
    checkTLabel_->setText(unitLabel(offset));
    measureTLabel_->setText(unitLabel(offset));
    renderCurve();
}

// Reads the chosen channel again, so the page does not show settings from an earlier visit.
// Offline it keeps what it had.
void TabThermistor::Activate() {
    if (context().connected()) btShowCurrentThermistorClick();
}

void TabThermistor::cbThermistorType0Change() {
    // Only the user's own choice leads here or a change of channel without a controller. Refused
    // fields are ignored, since render() fills them again for the selected type.
    pull();
    model_.SelectType(cbType_->currentIndex());
    render();
}

void TabThermistor::btCheckClick() {
    // The two check fields are named because pull() does not read them. Both dereferences below
    // rely on this test, and a field left at 0 passes it as a value that was not given.
    if (!pullAll({spinCheckT_, spinCheckR_})) return;
    const auto text = model_.Check(*spinCheckT_->Value(), *spinCheckR_->Value());
    // Without an answer from the model, the text already in the label stays.
    if (text) checkResult_->setText(html(*text));
    render();
}

void TabThermistor::RzBitBtn5Click() {
    // Needed for the channel. The returned problems are ignored, as a refused text elsewhere is no
    // reason to withhold a measurement; with no render() here, that text also stays in its field.
    pull();
    const auto measured = model_.Measure();
    // After a failure the three fields keep the reading from before, and only the state line tells
    // that no new one came.
    if (!measured) {
        showOutcome(false, QString("%1: no measurement came (%2).")
                               .arg(html(model_.channelCaption()))
                               .arg(html(device_->LastFailure())));
        return;
    }
    edR_->setText(html(measured->resistance));
    edHex_->setText(html(measured->code));
    edT_->setText(html(measured->temperature));
    showOutcome(true, {});
}

// Runs the calibration in a modal dialog that works directly on this page's model and device, then
// brings the page up to date with what it left there.
void TabThermistor::RzBitBtn7Click() {
    if (!model_.device() || !pullAll()) return;
    CalibrationWizardDialog dialog(context(), model_, *device_, window_.Window());
    // Set before Begin(), because exec() runs an event loop of its own in which connection and
    // unit signals still arrive.
    wizardRunning_ = true;
    dialog.Begin();
    dialog.exec();
    // Has to be cleared before connectionChanged() below, which would otherwise leave the model's
    // device as it was.
    wizardRunning_ = false;
    // What happened to the connection or the unit meanwhile applies now.
    model_.temperatureOffset = float(context().temperatureOffset());
    connectionChanged(context().connected());
    // The calibration sets the line the controller measures with.
    if (model_.device()) model_.ReadLineInForce();
    render();
    // The wizard belongs to the dialog, so its result is read while the dialog still exists. It is
    // shown last, as the calls above rewrite the state line, and only when connected, so that "not
    // connected" is not covered up.
    const auto& stored = dialog.wizard().functionStored();
    if (stored && context().connected()) showOutcome(stored->ok, html(stored->message));
}

void TabThermistor::btShowCurrentThermistorClick() {
    pull();
    // The page is rendered after a failure too, so the widgets match the model whatever the
    // attempt left in it. device_ exists even when disconnected, so the missing connection is
    // named here instead of asking it for a failure.
    if (!model_.ShowCurrentSettings()) {
        render();
        showOutcome(false, QString("%1: the controller's settings could not be read (%2).")
                               .arg(html(model_.channelCaption()))
                               .arg(html(model_.device() ? device_->LastFailure()
                                                         : std::string("not connected"))));
        return;
    }
    render();
    showOutcome(true, {});
}

// Hands the channel, the range and the type to the table's own model, lets the user choose a line
// and sends that choice through the page's model.
void TabThermistor::btSelectThermistorLineClick() {
    if (!model_.device() || !pullAll()) return;
    thermistor::ThermistorTableModel& table = table_->model();
    // The channel comes first, because ReadRangeInForce() is given nothing but the device and this
    // table model.
    table.channel = model_.channel;
    thermistor::ReadRangeInForce(*device_, table);
    table.typeIndex = model_.typeIndex;
    table_->FormShow(device_->ReadTableValidity(), model_.tables, model_.temperatureOffset);
    // Anything but Apply ends here, and the line marked in the window never reaches the page's
    // model.
    if (table_->exec() != QDialog::Accepted) return;
    const auto applied = table.Apply(model_.temperatureOffset);
    // Without a choice there is a refusal text instead, and nothing is written.
    if (!applied.choice) {
        QMessageBox::critical(window_.Window(), "Error", html(applied.refusal));
        return;
    }
    const thermistor::WriteOutcome outcome = model_.ApplyTableLine(*applied.choice);
    render();
    showOutcome(outcome.ok, html(outcome.message));
}

namespace {

// This object is built during static initialisation, before the application exists, so it may hold
// texts and functions but no widgets. The page is made when the first function is called. It is
// given no parent there, so the caller has to take it over.
const MainActionRegistration thermistorAction{{
    {"actThermistor",
     "4. Thermistor settings",
     "Thermistor settings and calibration",
     ActionGroup::Advanced,
     40,
     true,
     {}},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        return new TabThermistor(context, window);
    },
    [](AppContext&, MainWindowServices& window) { window.ClearAdvancedSelection(); },
}};

} // namespace
} // namespace kt::ui
