/*
 * Turns live measurements into fixed-format text and shows it in the command window's boxes. The
 * same text goes to the graph window while that window is set and the shared state flag says it is
 * shown. The data rate takes its own path, to a label looked up by name.
 */
#include "app/main_window/live_readouts.h"

#include <QLabel>
#include <QLineEdit>

#include "app/app_state.h"
#include "app/main_window/frm_command.h"
#include "app/main_window/frm_graphs.h"
#include "core/regional.h"

namespace app {

namespace readouts {

// Screen texts only (nothing reads them back): the operator's decimal sign.
std::string depthText(float depth) { return core::regional::formatNumber(depth, "#0.00"); }
// Below 10000 the text has at least three whole digits and one decimal, so 7.5 gives 007.5; from
// 10000 up the decimal is dropped, so 12345 stays five characters wide.
std::string signalText(float signal) {
    return core::regional::formatNumber(signal, signal >= 10000.0f ? "00000" : "000.0");
}
std::string rateText(float rate) { return core::regional::formatNumber(rate, "#0.00"); }
std::string condText(float cond) { return core::regional::formatNumber(cond, "#0.0"); }
std::string hammerText(float blows) { return core::regional::formatNumber(blows, "#0.0"); }

// Limits the caller's own variable as well as the text: 12 becomes 9.99 and -1 becomes 0.
std::string dataRateText(float& rate) {
    if (rate >= 10.0f) rate = 9.99f;
    if (rate < 0.0f) rate = 0.0f;
    return "Data Rate: " + core::regional::formatNumber(rate, "0.00") + "Hz";
}

}  // namespace readouts

namespace {
// The mirror may be null even when the flag is set, so both are tested.
void write(QLineEdit* box, QLineEdit* mirror, bool mirrored, const std::string& text) {
    const QString t = QString::fromStdString(text);
    box->setText(t);
    if (mirrored && mirror) mirror->setText(box->text());
}
}  // namespace

void LiveReadouts::Readout_Depth(float depth) {
    write(command_.txtCurrDepth(), graphs_ ? graphs_->txtCurrDepth() : nullptr, state_.gGraphsShown,
          readouts::depthText(depth));
}

void LiveReadouts::Readout_Signal(float signal) {
    write(command_.txtFluorPercentRE(), graphs_ ? graphs_->txtSignal() : nullptr, state_.gGraphsShown,
          readouts::signalText(signal));
}

void LiveReadouts::Readout_Rate(float rate) {
    write(command_.txtRate(), graphs_ ? graphs_->txtRate() : nullptr, state_.gGraphsShown, readouts::rateText(rate));
}

void LiveReadouts::Readout_Cond(float cond) {
    write(command_.txtCond(), graphs_ ? graphs_->txtCond() : nullptr, state_.gGraphsShown, readouts::condText(cond));
}

void LiveReadouts::Readout_Hammer(float blows) {
    write(command_.txtHammer(), graphs_ ? graphs_->txtHammer() : nullptr, state_.gGraphsShown,
          readouts::hammerText(blows));
}

void LiveReadouts::Readout_DataRate(float& rate) {
    // Formatted before the window test, so the caller's rate is limited even with no window to
    // show it.
    const std::string text = readouts::dataRateText(rate);
    if (!wave_) return;
    if (auto* l = wave_->findChild<QLabel*>("lblDataRate")) l->setText(QString::fromStdString(text));
}

}  // namespace app
