/*
 * Builds the program's main window around one grey client widget, into which other windows are
 * reparented. The menu tree is turned recursively into menus and actions, kept in two maps by item
 * name so that later code can look them up. Choosing an item, resizing and closing all end in the
 * hooks struct, so the owner decides what happens.
 */
#include "app/main_window/frm_a.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include "app/main_window/display_layout.h"

namespace app {

frmA::frmA(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmA");
    setWindowTitle(kCaption);
    client_ = new QWidget(this);
    client_->setObjectName("MDIClient");
    client_->setAutoFillBackground(true);
    QPalette p = client_->palette();
    p.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB));
    client_->setPalette(p);
    setCentralWidget(client_);
}

void frmA::hostChild(QWidget* child) {
    child->setParent(client_, Qt::Widget);
    // The layout gives every child its size; a child paints its whole place.
    child->setMinimumSize(0, 0);
    child->setAutoFillBackground(true);
    child->show();
}

// Measured on the client widget rather than the window, so the menu bar's height is left out.
int frmA::scaleWidth() const { return client_->width() * kTwipsPerPixel; }
int frmA::scaleHeight() const { return client_->height() * kTwipsPerPixel; }

void frmA::buildMenu(const std::vector<MenuItem>& tree, std::function<void(const std::string&)> trigger) {
    hooks.menuItem = std::move(trigger);
    for (const MenuItem& top : tree) {
        QMenu* m = menuBar()->addMenu(QString::fromStdString(top.caption));
        m->setObjectName(QString::fromStdString(top.name));
        menus_[top.name] = m;
        addItems(m, top.children);
    }
}

void frmA::addItems(QMenu* parent, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        // A separator gets no map entry, so action("-") finds nothing.
        if (item.name == "-") {
            parent->addSeparator();
            continue;
        }
        if (!item.children.empty()) {
            QMenu* sub = parent->addMenu(QString::fromStdString(item.caption));
            sub->setObjectName(QString::fromStdString(item.name));
            menus_[item.name] = sub;
            // The submenu's own action is stored too, so action() finds submenus as well as plain
            // items; top-level menus are found through menu() alone.
            actions_[item.name] = sub->menuAction();
            addItems(sub, item.children);
            continue;
        }
        auto* a = new QAction(QString::fromStdString(item.caption), this);
        a->setObjectName(QString::fromStdString(item.name));
        if (!item.shortcut.empty()) {
            a->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
            // The keys act in every window of the program (the graph screen, the tool windows).
            a->setShortcutContext(Qt::ApplicationShortcut);
        }
        const std::string name = item.name;
        // The name is captured by value because the tree belongs to the caller, and the hook is
        // read at each trigger, so replacing it later takes effect.
        connect(a, &QAction::triggered, this, [this, name] {
            if (hooks.menuItem) hooks.menuItem(name);
        });
        parent->addAction(a);
        // Also on the window itself, so the keys work while the menu bar is hidden.
        addAction(a);
        actions_[item.name] = a;
    }
}

QAction* frmA::action(const std::string& name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* frmA::menu(const std::string& name) const {
    const auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

void frmA::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Resizes can arrive before the owner has bound its hooks, hence the test.
    if (hooks.onResize) hooks.onResize();
}

void frmA::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A maximise or restore can also bring a resize event, so onResize must tolerate running twice
    // for one change.
    if (event->type() == QEvent::WindowStateChange && hooks.onResize) hooks.onResize();
}

void frmA::closeEvent(QCloseEvent* event) {
    // With no hook bound the window simply closes.
    if (hooks.onQueryUnload && !hooks.onQueryUnload()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace app
