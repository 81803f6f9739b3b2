/*
 * Moves the serial settings of four ports between the Comm Setup boxes, held as settings items,
 * and the hub's ports. One row index, 0 to 3, selects the port, its boxes and its name in
 * messages. Show fills the boxes from the ports, and CloseBox applies them through
 * CommPorts_Apply. A refused value leads to a question: Retry returns to editing, Cancel drops
 * that one property and goes on.
 */
#include "acquisition/comm_setup.h"

#include "acquisition/fch.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "instruments/io/serial_port.h"

namespace acquisition {

namespace {

// The hub's design-time port numbers 5..8 as list positions.
constexpr std::array<int, 4> kDesignPositions{4, 5, 6, 7};

bool askRetry(core::Prompter& prompter, int row, const char* item) {
    const std::string text =
        std::string("Invalid property on Comm Setup form") + "\n" +
        "Check the following property: " + CommSetup::kPortNames[static_cast<size_t>(row)] + " - " + item +
        "\n" + "Retry to edit Comm Setup, Cancel to abort this property change";
    return prompter.retryCancel(text, "", core::MessageIcon::None);
}

}  // namespace

void declareCommControls(core::Settings& settings) {
    for (int i = 0; i < 4; ++i) {
        const auto u = static_cast<size_t>(i);
        settings.declare(kCommSection, 0, "cmbCommPort", i, std::to_string(kDesignPositions[u]));
        settings.declare(kCommSection, 1, "cmbHandshaking", i, "0");
        settings.declare(kCommSection, 2, "txtSetting", i, CommSetup::kDesignSettings[u]);
    }
}

// All four ports are closed before any is changed, so rows can exchange port numbers without one
// still holding the other's. The function only ever sets cancel to true, so the caller must pass
// it in as false.
void CommPorts_Apply(fCH& hub, const core::Settings& settings, core::Prompter& prompter, bool& cancel,
                     const std::function<void(const std::array<int, 4>&)>& showPorts) {
    std::array<bool, 4> wasOpen{};
    for (int i = 0; i < 4; ++i) {
        wasOpen[static_cast<size_t>(i)] = hub.Comm(i).portOpen();
        hub.Comm(i).setPortOpen(false);
    }
    // Retry goes back to the window at once; the devices keep running on the
    // ports they had, so every port that was open on entry is opened again.
    auto retry = [&] {
        // Rows already finished were reopened by the main loop and are skipped. With a Retry at
        // row 2, rows 0 and 1 are normally open and rows 2 and 3 are opened here.
        for (int k = 0; k < 4; ++k)
            if (wasOpen[static_cast<size_t>(k)] && !hub.Comm(k).portOpen()) hub.Comm(k).setPortOpen(true);
        cancel = true;
    };
    for (int i = 0; i < 4; ++i) {
        io::SerialPort& port = hub.Comm(i);
        const int position = settings.integer(kCommSection, "cmbCommPort", -1, i);
        // List positions start at 0 and port numbers at 1: position 4 gives port 5. A missing or
        // out-of-range position gives -1, which is never passed to setCommPort.
        const int number = (position >= 0 && position < CommSetup::kPortListSize) ? position + 1 : -1;
        if (number != port.commPort()) {
            if (number < 0 || !port.setCommPort(number)) {
                if (askRetry(prompter, i, "Comm Port")) return retry();
            }
        }
        // Only a value that differs from the port's own is set, so an unchanged row asks nothing.
        const int handshaking = settings.integer(kCommSection, "cmbHandshaking", -1, i);
        if (handshaking != port.handshaking()) {
            if (!port.setHandshaking(handshaking)) {
                if (askRetry(prompter, i, "Handshaking")) return retry();
            }
        }
        const QString text = QString::fromStdString(settings.text(kCommSection, "txtSetting", i));
        if (text != port.settings()) {
            if (!port.setSettings(text)) {
                if (askRetry(prompter, i, "Settings")) return retry();
            }
        }
        // The row is set: a port that was open is opened again; one that will not open is passed over.
        if (wasOpen[static_cast<size_t>(i)]) port.setPortOpen(true);
    }
    // The numbers come from the ports, not the boxes, so a refused change shows the number still
    // in force. Retry returns before this.
    if (showPorts)
        showPorts(
            {hub.Comm(0).commPort(), hub.Comm(1).commPort(), hub.Comm(2).commPort(), hub.Comm(3).commPort()});
}

CommSetup::CommSetup(fCH& hub, core::Settings& settings, core::Prompter& prompter)
    : hub_(hub), settings_(settings), prompter_(prompter) {
    declareCommControls(settings_);
}

void CommSetup::Load() {
    for (int i = 0; i < 4; ++i) {
        io::SerialPort& port = hub_.Comm(i);
        settings_.setText(kCommSection, "txtSetting", i, port.settings().toStdString());
        const int n = port.commPort();
        // The reverse of the mapping used when applying: port 5 becomes position 4, and a number
        // outside the list becomes -1.
        settings_.setText(kCommSection, "cmbCommPort", i,
                          std::to_string(n >= 1 && n <= kPortListSize ? n - 1 : -1));
        settings_.setText(kCommSection, "cmbHandshaking", i, std::to_string(port.handshaking()));
    }
    loaded_ = true;
}

void CommSetup::Show() {
    if (!loaded_) Load();
}

void CommSetup::CloseBox() {
    bool cancel = false;
    CommPorts_Apply(hub_, settings_, prompter_, cancel, showPorts_);
    // After a Retry loaded_ stays true, so the next Show keeps the edited boxes. Otherwise the
    // next Show reads the ports again, which replaces any value that was refused.
    if (!cancel) loaded_ = false;
}

}  // namespace acquisition
