#pragma once
// frmComm, "Comm Setup": port number, line settings and handshaking of the hub's
// first four serial ports, bound to the settings store (section "Comm"). Closing
// it with the close box applies the rows to the ports (CommSetup).

#include <QWidget>
#include <memory>

namespace acquisition {
class CommSetup;
}
namespace core {
class Settings;
}

namespace display {
class StoreBinder;
}

namespace app {

class frmComm : public QWidget {
    Q_OBJECT
  public:
    frmComm(acquisition::CommSetup& logic, core::Settings& settings, QWidget* parent = nullptr);
    ~frmComm() override;

    // The Hardware tab's "Comm Setup" button: loads the rows from the hub unless still loaded, shows.
    void showWindow();
    // What the close box does: apply, hide, and unload unless the operator chose Retry.
    void closeBox();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    acquisition::CommSetup& logic_;
    std::unique_ptr<display::StoreBinder> binder_;
};

}  // namespace app
