#pragma once
// The command gate at the windows: while a wait is out (CommandGate), the clicks, keys, buttons'
// keys, context menus, wheel turns and dropped files that would run a command are taken here and the
// operator is told why in a note like a tool tip by the control ("msgCommandRefused"), which holds
// nothing up (a message box would hold the wait's caller until it was answered) and goes by itself
// after a few seconds. What passes: the main window's menus (their items are judged as they run),
// the wheel (but over a box or slider), scroll bars, tab bars, the plot's scroll keys, the windows the
// wait asks its questions in (modal dialogs) and windows marked as taking input while waiting.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <string>

#include "app/main_window/command_gate.h"

class QLabel;
class QWidget;

namespace app {

class CommandGateFilter : public QObject {
  public:
    CommandGateFilter(const CommandGate& gate, QWidget& mainWindow, QObject* parent = nullptr);

    // Tells the operator why a command was not run, by `near` (the main window when null).
    void tell(const std::string& why, QWidget* near = nullptr);
    // What was told last ("" before any).
    const std::string& lastTold() const { return lastTold_; }
    // How many times the operator was told.
    int toldCount() const { return told_; }
    // The note now shown, or null.
    QLabel* note() const;
    static constexpr int kNoteMs = 4000;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool passes(QWidget* target, QEvent* event) const;
    bool inMainMenu(QWidget* w) const;

    const CommandGate& gate_;
    QPointer<QWidget> main_;
    std::string lastTold_;
    int told_ = 0;
    QPointer<QLabel> note_;
    QTimer noteTimer_;
};

}  // namespace app
