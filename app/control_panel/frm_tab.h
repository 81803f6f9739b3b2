#pragma once
// frmTab, the control panel docked at the left of the main window: six tabs
// (Browse, GPS, Info, Depth, Scaling, Hardware) whose controls are bound to the
// settings store, section "Tab". The window only shows and edits; what the
// controls do is TabLogic's.

#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QComboBox;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace display {
class StoreBinder;
}

namespace app {

class Lamp;
class TabLogic;

class frmTab : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kTwipsPerPixel = 15;

    explicit frmTab(TabLogic& logic, QWidget* parent = nullptr);
    ~frmTab() override;

    TabLogic& logic() { return logic_; }
    QTabWidget* SSTab1() const { return tabs_; }
    // A frame or control by its control name (arrays as "name(index)"), or null.
    QWidget* control(const std::string& name) const;
    // Shows or hides a frame by name (the start sequence and the display states use it).
    void showFrame(const std::string& name, bool visible);
    // Shows the state kept in the logic (width, arrows, lamps, locks, lists, preview).
    void sync();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildBrowse();
    void buildGps();
    void buildInfo();
    void buildDepth();
    void buildScaling();
    void buildHardware();
    void syncBrowse();
    // The tab strip under the banner, down to the monochromator frame when that is shown (at the
    // panel's foot); a collapsed panel shows neither.
    void layoutPanel();
    bool actonShown_ = false;

    TabLogic& logic_;
    std::unique_ptr<display::StoreBinder> binder_;
    QTabWidget* tabs_ = nullptr;
    std::array<QToolButton*, 2> arrows_{};
    QLabel* banner_ = nullptr;
    std::array<Lamp*, 5> lamps_{};
    std::array<Lamp*, 5> fixLamps_{};
    QComboBox* drvList_ = nullptr;
    QListWidget* dir1_ = nullptr;
    QLabel* dir1Path_ = nullptr;
    QListWidget* filList_ = nullptr;
    QLabel* picBrowse_ = nullptr;
    std::map<std::string, QWidget*> named_;
    bool syncing_ = false;
};

}  // namespace app
