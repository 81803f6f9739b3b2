#pragma once
// frmA, the main window: the menu bar and the client area in which every other
// window of the display sits frameless where the layout puts it. What the
// window does on a resize, a menu item or a close is its owner's (the
// application binds the callbacks).

#include <QMainWindow>
#include <functional>
#include <map>
#include <string>

#include "app/main_window/main_menu.h"

class QAction;
class QMenu;

namespace app {

class frmA : public QMainWindow {
    Q_OBJECT
  public:
    explicit frmA(QWidget* parent = nullptr);

    // The design caption.
    static constexpr const char* kCaption = "Rynprobe | Morvek Technologies";

    // The client area (the multiple-document frame's inside).
    QWidget* client() const { return client_; }
    // Puts a window into the client area as a frameless child.
    void hostChild(QWidget* child);
    // Client area in twips.
    int scaleWidth() const;
    int scaleHeight() const;

    // Builds the menu bar from the tree; each item runs `trigger` with its name. The keys reach
    // every window of the program.
    void buildMenu(const std::vector<MenuItem>& tree, std::function<void(const std::string&)> trigger);
    QAction* action(const std::string& name) const;
    QMenu* menu(const std::string& name) const;

    // What the window's owner does on its events; every one is bound by the program.
    struct Hooks {
        std::function<void()> onResize;
        // Asked when the window is to close; false keeps it open (the close is done later or not at all).
        std::function<bool()> onQueryUnload;
        // A menu item chosen, by its name (set by buildMenu).
        std::function<void(const std::string&)> menuItem;
    };
    Hooks hooks;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void addItems(QMenu* parent, const std::vector<MenuItem>& items);

    QWidget* client_ = nullptr;
    std::map<std::string, QAction*> actions_;
    std::map<std::string, QMenu*> menus_;
};

}  // namespace app
