// ryn_sim_rig: the instruments of a plain LIF push, simulated on this machine, for checking the
// real program by hand. The oscilloscope answers on 127.0.0.1, the depth board, the rear display
// and the GPS on pseudo-terminals; the data root's options file is pointed at them. The depth
// board's string pot pushes slowly and steadily (rod after rod) until the rig is ended.
//
//   ryn_sim_rig [--steps-per-second N] [--step-ft F] [--rod-ft F] <data root>
//
// It prints one line for each simulator saying where it listens, then "ready", and runs until
// SIGTERM or SIGINT. The program reaches serial port n as /dev/ttyS<n-1>; tests/sim/on-rig-ports.sh
// starts it with those files standing for the pseudo-terminals printed here.
//
// What the probe's window sees is chosen on the control port (a line each, answered "ok <what>"):
//   emitter  the reference emitter is held to the window (for the RE, F1)
//   dark     the window is covered (for the background, F2)
//   soil     the push's ground: the response follows the depth pushed (two lenses every 10 ft)
//   hold     the pot stops where it is;  push  it moves again
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/ini_file.h"
#include "sim/depth_board_sim.h"
#include "sim/display_sim.h"
#include "sim/gps_sim.h"
#include "sim/scope_sim.h"

namespace {

struct RigOptions {
    double stepsPerSecond = 3.0;  // readings of the board, each a step deeper while the pot moves
    double stepFt = 0.05;
    double rodFt = 4.0;
    QString dataRoot;
};

constexpr double kPotCal = 10.0;  // the board's calibration written to the options file (mV per V per inch)
// The program's serial port numbers of the depth board, the display and the GPS (Comm Setup's
// design ports); port n is /dev/ttyS<n-1>.
constexpr int kDepthPort = 5;
constexpr int kDisplayPort = 6;
constexpr int kGpsPort = 7;

void usage() {
    std::fprintf(stderr,
                 "usage: ryn_sim_rig [--steps-per-second N] [--step-ft F] [--rod-ft F] <data root>\n"
                 "  --steps-per-second  board readings a second, each a step deeper (default 3)\n"
                 "  --step-ft           depth of a step in feet (default 0.05)\n"
                 "  --rod-ft            rod length in feet, written to the options file (default 4)\n");
}

std::optional<RigOptions> parseArguments(const QStringList& args) {
    RigOptions o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto number = [&](double& into, double low, double high) {
            if (i + 1 >= args.size()) return false;
            bool ok = false;
            const double v = args[++i].toDouble(&ok);
            if (!ok || !(v >= low && v <= high)) return false;
            into = v;
            return true;
        };
        if (a == "--steps-per-second") {
            if (!number(o.stepsPerSecond, 0.1, 50.0)) return std::nullopt;
        } else if (a == "--step-ft") {
            if (!number(o.stepFt, 0.001, 1.0)) return std::nullopt;
        } else if (a == "--rod-ft") {
            if (!number(o.rodFt, 1.0, 7.0)) return std::nullopt;
        } else if (a.startsWith("-") || !o.dataRoot.isEmpty()) {
            return std::nullopt;
        } else {
            o.dataRoot = a;
        }
    }
    if (o.dataRoot.isEmpty()) return std::nullopt;
    return o;
}

// Bytes written to a pseudo-terminal that nobody has read yet.
int backlog(int slaveFd) {
    int n = 0;
    if (slaveFd < 0 || ::ioctl(slaveFd, FIONREAD, &n) != 0) return 0;
    return n;
}

int openForBacklog(const QString& slave) {
    return ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// Writes the instruments' addresses into <data root>/ini/RYN_Options.ini, keeping whatever else
// the file holds. A key of the same control under another position number goes first.
bool writeOptions(const RigOptions& o, const std::string& scopeResource, QString& error) {
    const QString folder = o.dataRoot + "/ini";
    if (!QDir().mkpath(folder)) {
        error = "cannot make " + folder;
        return false;
    }
    const QString path = folder + "/RYN_Options.ini";
    std::string bytes;
    QFile in(path);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly)) {
            error = "cannot read " + path + ": " + in.errorString();
            return false;
        }
        bytes = in.readAll().toStdString();
        in.close();
    }
    core::IniDocument doc(bytes);
    auto set = [&doc](const std::string& section, const std::string& control, int index, const std::string& value) {
        const std::string suffix = "," + control + (index >= 0 ? "," + std::to_string(index) : std::string());
        for (const std::string& key : doc.keyNames(section)) {
            const auto comma = key.find(',');
            if (comma != std::string::npos && key.substr(comma) == suffix) doc.removeKey(section, key);
        }
        doc.setValue(section, "0" + suffix, value);
    };
    set("Network", "ScopeResource", -1, scopeResource);
    set("Network", "HDHost", -1, "127.0.0.1");
    set("Network", "UnitHost", -1, "127.0.0.1");
    set("Network", "PCAddress", -1, "127.0.0.1");
    // List positions of the port numbers.
    set("Comm", "cmbCommPort", 0, std::to_string(kDepthPort - 1));
    set("Comm", "cmbCommPort", 1, std::to_string(kDisplayPort - 1));
    set("Comm", "cmbCommPort", 2, std::to_string(kGpsPort - 1));
    // The depth from the board's string pot, after its calibration and the rod length.
    set("Tab", "txtRodLength", -1, QString::number(o.rodFt, 'f', 2).toStdString());
    set("Tab", "txtUniMeasCal", -1, QString::number(kPotCal, 'f', 2).toStdString());
    for (int i = 0; i < 5; ++i) set("Tab", "optDepthType", i, i == 1 ? "True" : "False");

    QFile out(path + ".rig");
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = "cannot write " + out.fileName() + ": " + out.errorString();
        return false;
    }
    const std::string text = doc.text();
    const bool written = out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
    out.close();
    if (!written || !(QFile::remove(path) || !QFile::exists(path)) || !QFile::rename(out.fileName(), path)) {
        error = "cannot write " + path;
        QFile::remove(out.fileName());
        return false;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// SIGTERM and SIGINT end the event loop through a socket pair; SIGPIPE is ignored.
int signalFds[2] = {-1, -1};
void onSignal(int) {
    const char c = 1;
    (void)!::write(signalFds[1], &c, 1);
}

// The lenses of the pushed ground: the share of the emitter's response at a depth.
double soilShare(double depthFt) {
    const double d = std::fmod(depthFt, 10.0);
    return 0.08 + 0.9 * std::exp(-std::pow((d - 3.0) / 0.8, 2)) + 0.5 * std::exp(-std::pow((d - 7.0) / 0.5, 2));
}

class Rig : public QObject {
  public:
    explicit Rig(const RigOptions& o) : o_(o) {
        scope_.xIncrement = "5.0E-10";
        scope_.yMult = "1.0E-4";
        scope_.reModel = true;
        // The emitter's front 41.5 samples into the record at the delay of the program's set-up.
        scope_.horizontalDelay = "6.0E-7";
        scope_.placeReFront(41.5);
        window("soil");
    }

    bool start(QString& error) {
        if (scope_.port() == 0) error = "the oscilloscope cannot listen on 127.0.0.1";
        else if (!board_.ok() || !display_.ok() || !gps_.ok()) error = "no pseudo-terminal could be opened";
        else if (!control_.listen(QHostAddress::LocalHost, 0)) error = "the control port cannot listen on 127.0.0.1";
        if (!error.isEmpty()) return false;
        if (!writeOptions(o_, scope_.resource(), error)) return false;
        boardBacklog_ = openForBacklog(board_.slaveName());
        gpsBacklog_ = openForBacklog(gps_.slaveName());

        // The board streams once the program has configured it ("H" halts it).
        connect(&board_, &sim::PtyDevice::bytesReceived, this, [this] {
            for (const QString& c : board_.commands()) streaming_ = c.trimmed() != "H";
            board_.clearCommands();
        });
        connect(&boardTimer_, &QTimer::timeout, this, [this] { boardReading(); });
        boardTimer_.start(static_cast<int>(std::lround(1000.0 / o_.stepsPerSecond)));
        connect(&gpsTimer_, &QTimer::timeout, this, [this] {
            if (backlog(gpsBacklog_) > 1024) return;
            const QByteArray utc = QDateTime::currentDateTimeUtc().toString("hhmmss").toLatin1();
            gps_.sendSentence("GPGGA," + utc + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
        });
        gpsTimer_.start(1000);
        // What the program sent is not kept for minutes.
        connect(&forget_, &QTimer::timeout, this, [this] {
            scope_.clearLog();
            display_.clearReceived();
            gps_.clearReceived();
        });
        forget_.start(5000);
        connect(&control_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = control_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { controlLines(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });

        std::printf("oscilloscope: %s\n", scope_.resource().c_str());
        auto serial = [](const char* what, const sim::PtyDevice& d, int port) {
            std::printf("%s: %s (serial port %d, /dev/ttyS%d)\n", what, d.slaveName().toLocal8Bit().constData(), port,
                        port - 1);
        };
        serial("depth board", board_, kDepthPort);
        serial("display", display_, kDisplayPort);
        serial("gps", gps_, kGpsPort);
        std::printf("control: 127.0.0.1:%u\n", static_cast<unsigned>(control_.serverPort()));
        std::printf("options: %s\n", QDir(o_.dataRoot + "/ini/RYN_Options.ini").absolutePath().toLocal8Bit().constData());
        std::printf("ready\n");
        std::fflush(stdout);
        return true;
    }

    ~Rig() override {
        if (boardBacklog_ >= 0) ::close(boardBacklog_);
        if (gpsBacklog_ >= 0) ::close(gpsBacklog_);
    }

  private:
    // One reading of the string pot: a step deeper while the pot moves; past the rod's length
    // the pot goes back to its top for the next rod.
    void boardReading() {
        if (!streaming_ || backlog(boardBacklog_) > 1024) return;
        if (moving_) {
            travelFt_ += o_.stepFt;
            pushedFt_ += o_.stepFt;
            if (travelFt_ > o_.rodFt + 0.1) travelFt_ = 0.0;
        }
        if (window_ == "soil") scope_.reAmplitude = 9000.0 * soilShare(pushedFt_);
        // 12 bits over 5 V; the pot reads its travel from 8 ft.
        const double volts = (8.0 - travelFt_) * 12.0 * kPotCal / 1000.0 * 5.0;
        const long counts = std::clamp(std::lround(volts / 5.0 * 4096.0), 0L, 4095L);
        board_.sendLine("U2" + QByteArray::number(static_cast<qlonglong>(counts), 16).toUpper().rightJustified(3, '0'));
        board_.sendLine("U3333");  // conductivity: 1 V
    }

    bool window(const QString& what) {
        if (what == "emitter") {
            scope_.reModel = true;
            scope_.reAmplitude = 9000.0;
        } else if (what == "dark") {
            scope_.reModel = false;
            scope_.curve.assign(400, 0);
        } else if (what == "soil") {
            scope_.reModel = true;
            scope_.reAmplitude = 9000.0 * soilShare(pushedFt_);
        } else {
            return false;
        }
        window_ = what;
        return true;
    }

    void controlLines(QTcpSocket* s) {
        while (s->canReadLine()) {
            const QString line = QString::fromLatin1(s->readLine()).trimmed();
            QByteArray reply;
            if (window(line)) {
                reply = "ok " + line.toLatin1();
            } else if (line == "hold" || line == "push") {
                moving_ = line == "push";
                reply = "ok " + line.toLatin1();
            } else {
                reply = "unknown: " + line.toLatin1() + " (emitter, dark, soil, hold, push)";
            }
            s->write(reply + "\n");
            std::printf("control: %s\n", reply.constData());
            std::fflush(stdout);
        }
    }

    RigOptions o_;
    sim::ScopeSim scope_;
    sim::BoardSim board_;
    sim::DisplaySim display_;
    sim::GpsSim gps_;
    QTcpServer control_;
    QTimer boardTimer_, gpsTimer_, forget_;
    int boardBacklog_ = -1, gpsBacklog_ = -1;
    bool streaming_ = false;
    bool moving_ = true;
    double travelFt_ = 0.0;
    double pushedFt_ = 0.0;
    QString window_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::optional<RigOptions> options = parseArguments(app.arguments());
    if (!options) {
        usage();
        return 2;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalFds) != 0) {
        std::perror("ryn_sim_rig: socketpair");
        return 1;
    }
    QSocketNotifier ended(signalFds[0], QSocketNotifier::Read);
    QObject::connect(&ended, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Rig rig(*options);
    QString error;
    if (!rig.start(error)) {
        std::fprintf(stderr, "ryn_sim_rig: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    const int rc = QCoreApplication::exec();
    std::printf("ended\n");
    return rc;
}
