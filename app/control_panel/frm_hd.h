#pragma once
// frmHD, "HD Control": data-stream fields, integration settings, averaging, high
// voltage, depth control voltage and a free command line for the HD board, with
// the board's command-port replies. Closing it only hides it.

#include <QWidget>
#include <array>
#include <string>

#include "instruments/hd/hd_window_logic.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class fCH;

namespace core {
class Prompter;
}

namespace app {

class HvLamp;

class frmHD : public QWidget {
    Q_OBJECT
  public:
    frmHD(fCH& hub, core::Prompter& prompter, QWidget* parent = nullptr);
    ~frmHD() override;

    instruments::HdWindowLogic& logic() { return logic_; }
    // A reply of the command port; the caret moves to the end when it ends a line.
    void appendReply(const std::string& text, bool caretToEnd);

    QCheckBox* chkDS(int i) const { return chkDS_[static_cast<size_t>(i)]; }
    QRadioButton* optICF_MIC(int i) const { return optMIC_[static_cast<size_t>(i)]; }
    QRadioButton* optICF_OSC(int i) const { return optOSC_[static_cast<size_t>(i)]; }
    QRadioButton* optStatMode(int i) const { return optStat_[static_cast<size_t>(i)]; }
    QRadioButton* optCommand(int i) const { return optCommand_[static_cast<size_t>(i)]; }
    QLineEdit* txtICFx() const { return txtICFx_; }
    QLineEdit* txtSend() const { return txtSend_; }
    QLineEdit* txtHDvoltage() const { return txtHDvoltage_; }
    QPlainTextEdit* txtRet() const { return txtRet_; }
    QPushButton* cmdICF_Set() const { return cmdICF_Set_; }
    QPushButton* cmdDS_Set() const { return cmdDS_Set_; }
    QPushButton* cmdSend() const { return cmdSend_; }
    QPushButton* cmdHVtoggle() const { return cmdHVtoggle_; }
    QPushButton* cmdApplyAnalog() const { return cmdApplyAnalog_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    int selected(const std::array<QRadioButton*, 9>& options) const;
    void icfUpdate();
    // Selects the "Stat Mode" option of a stat value (none beyond the options).
    void showStat(int stat);

    fCH& hub_;
    instruments::HdWindowLogic logic_;
    std::array<QCheckBox*, 12> chkDS_{};
    std::array<QRadioButton*, 9> optMIC_{}, optOSC_{};
    std::array<QRadioButton*, 13> optStat_{};
    std::array<QRadioButton*, 11> optCommand_{};
    QLineEdit* txtICFx_ = nullptr;
    QLineEdit* txtSend_ = nullptr;
    QLineEdit* txtHDvoltage_ = nullptr;
    QPlainTextEdit* txtRet_ = nullptr;
    QPushButton* cmdICF_Set_ = nullptr;
    QPushButton* cmdDS_Set_ = nullptr;
    QPushButton* cmdSend_ = nullptr;
    QPushButton* cmdHVtoggle_ = nullptr;
    QPushButton* cmdApplyAnalog_ = nullptr;
    HvLamp* shpHV_ = nullptr;
    bool placed_ = false;
};

}  // namespace app
