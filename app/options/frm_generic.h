#pragma once
// frmGeneric, "Generic Info": the log information that a generic page prints in
// place of the log's own client, site and operator data. Its seven text boxes
// are stored controls (section "Generic"), kept in the options file; a box with
// no saved text shows its sample value. The close box hides the window.

#include <QDialog>
#include <array>
#include <memory>

namespace core {
class Settings;
}

namespace display {
class StoreBinder;
}

namespace app {

inline constexpr const char* kGeneric = "Generic";

// The seven boxes in the order "Reset to Default" fills them, with their samples.
struct GenericField {
    const char* name;
    const char* label;
    const char* toolTip;  // "" for none
    const char* sample;
};
const std::array<GenericField, 7>& genericFields();

// Declares the boxes, each with its sample value as the design value.
void declareGenericControls(core::Settings& settings);
// "Reset to Default": every box back to its sample value.
void Generic_SetDefaults(core::Settings& settings);

class frmGeneric : public QDialog {
    Q_OBJECT
  public:
    frmGeneric(core::Settings& settings, QWidget* owner);
    ~frmGeneric() override;

    void cmdDefault_Click();

  protected:
    // A close by the user hides the window, so its texts stay.
    void closeEvent(QCloseEvent* event) override;

  private:
    core::Settings& settings_;
    std::unique_ptr<display::StoreBinder> binder_;
};

}  // namespace app
