// RYN with its spectrometer emulated on USB, for looking at what an operator
// sees: the program as `ryn` starts it, with an emulated spectrometer
// (serial number FLMS12345) plugged in before it begins (none when
// RYN_USB_NONE is 1), and a second one when RYN_USB_SECOND names its serial
// number. The file named by
// RYN_USB_CONTROL is read every 200 ms; each line is done once and the file
// emptied:
//   unplug          pulls out the spectrometer plugged in last
//   plug SERIAL     plugs in a spectrometer with that serial number (next address)
//   late MS         the next spectrum of the one plugged in last leaves MS ms after its scan
//   noreset         the one plugged in last refuses every reset (input/output error) ...
//   reset           ... until this line
//   send            the answers it holds back leave now
// It is built beside ryn. Run it as: umockdev-wrapper build/app/ryn_usb_emulated /C
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/platform/qt_desktop.h"
#include "app/platform/qt_prompter.h"
#include "app/start/command_line.h"
#include "app/start/frm_splash.h"
#include "app/start/program_start.h"
#include "core/file_system.h"
#include "core/pinger.h"
#include "core/regional.h"
#include "logfiles/file_io.h"
#include "usb_testbed.h"

int main(int argc, char** argv) {
    const auto bus = usbemu::makeSharedTestbed();  // before any thread starts
    QApplication qapp(argc, argv);
    core::useFixedNumberLocale();
    QApplication::setApplicationName("RYN");
    usbemu::UsbTestbed usb;
    const std::string problem = usbemu::UsbTestbed::emulationProblem();
    if (!problem.empty()) {
        std::fprintf(stderr, "ryn_usb_emulated: %s\n", problem.c_str());
        return 2;
    }
    if (const char* none = std::getenv("RYN_USB_NONE"); none == nullptr || std::string(none) != "1")
        usb.plug(usbemu::EmulatedSpectrometer{});
    if (const char* second = std::getenv("RYN_USB_SECOND"); second != nullptr && *second != 0) {
        usbemu::EmulatedSpectrometer d;
        d.serial = second;
        usb.plug(d);
    }

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const app::StartOptions options = app::parseCommandLine(arguments);
    const std::string root = core::modTools::GetDataRoot();
    std::filesystem::create_directories(root);
    modFileIO::CreateDataFolders(root);

    app::QtPrompter prompter;
    app::QtDesktop desktop;
    auto ryn = std::make_unique<app::Application>(prompter, desktop, options);
    prompter.setOwner(&ryn->window());
    core::SystemPinger pinger;
    app::frmSplash splash;
    app::ProgramStart start(*ryn, pinger, &splash);
    QObject::connect(ryn.get(), &app::Application::closed, &qapp, &QApplication::quit, Qt::QueuedConnection);

    QTimer control;
    const char* controlPath = std::getenv("RYN_USB_CONTROL");
    if (controlPath != nullptr) {
        QObject::connect(&control, &QTimer::timeout, [&usb, path = std::string(controlPath)] {
            std::ifstream in(path);
            std::string line;
            std::vector<std::string> lines;
            while (std::getline(in, line))
                if (!line.empty()) lines.push_back(line);
            if (lines.empty()) return;
            std::ofstream(path, std::ios::trunc);
            for (const auto& l : lines) {
                std::istringstream words(l);
                std::string verb, serial;
                words >> verb >> serial;
                // Nothing plugged in: an unplug or a late answer has no device to work on.
                if (verb != "plug" && !usb.plugged()) continue;
                if (verb == "unplug") {
                    usb.unplug();
                } else if (verb == "plug") {
                    usbemu::EmulatedSpectrometer d;
                    if (!serial.empty()) d.serial = serial;
                    usb.plug(d);
                } else if (verb == "noreset" || verb == "reset") {
                    usb.refuseReset(verb == "noreset");
                } else if (verb == "send") {
                    usb.configure([](usbemu::EmulatedSpectrometer& d) {
                        d.sendHeldAt(usbemu::EmulatedSpectrometer::Clock::now());
                    });
                } else if (verb == "late" && !serial.empty()) {
                    const int ms = std::atoi(serial.c_str());
                    usb.configure([ms](usbemu::EmulatedSpectrometer& d) { d.lateAnswerMs = ms; });
                }
                std::fprintf(stderr, "ryn_usb_emulated: %s\n", l.c_str());
            }
        });
        control.start(200);
    }
    start.begin();
    const int result = QApplication::exec();
    ryn.reset();  // the spectrometer is closed before the bed goes
    return result;
}
