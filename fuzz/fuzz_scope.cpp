// The oscilloscope's replies over its socket (the simulator on 127.0.0.1):
// bytes 0-7 the record range ("DAT:STAR?", "DAT:STOP?", little-endian), then
// seven lines answering the sample interval, delay, vertical scale and
// position and the three curve scale factors, and the rest is the reply to
// "CURVE?". A transfer either gives a curve of the described length or keeps
// the previous one.
#include <QCoreApplication>
#include <QDateTime>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/scripted_prompter.h"
#include "fuzz_support.h"
#include "instruments/scope/cryn_scope.h"
#include "instruments/scope/scope_clock.h"
#include "sim/scope_sim.h"

namespace {

class NoPauseClock final : public instruments::ScopeClock {
  public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void pause(int) override { QCoreApplication::processEvents(); }
};

struct State {
    int argc = 1;
    char name[8] = "fuzz";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    core::ScriptedPrompter prompter;
    NoPauseClock clock;
    sim::ScopeSim sim;
    instruments::cRYN_Scope scope{prompter, &clock};
    std::string resource;
    State() {
        sim.curveMode = sim::ScopeSim::CurveMode::Custom;
        scope.setIoTimeoutMs(30);
        resource = sim.resource();
    }
    void connect() {
        if (scope.StatusOK()) return;
        std::string r = resource;
        scope.Init(r);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static State st;
    if (size < 8) return 0;
    std::int32_t start = 0, stop = 0;
    std::memcpy(&start, data, 4);
    std::memcpy(&stop, data + 4, 4);
    std::string rest(fuzzsupport::text(data + 8, size - 8));
    std::string* fields[] = {&st.sim.xIncrement, &st.sim.ch2Scale, &st.sim.horizontalDelay, &st.sim.ch2Position,
                             &st.sim.yZero, &st.sim.yOff, &st.sim.yMult};
    for (std::string* f : fields) {
        const std::size_t nl = rest.find('\n');
        *f = rest.substr(0, nl);
        rest = nl == std::string::npos ? std::string() : rest.substr(nl + 1);
    }
    st.sim.dataStart = start;
    st.sim.dataStop = stop;
    st.sim.customCurveReply = rest;

    st.connect();
    st.scope.Tek_Wave_Info();
    const auto before = st.scope.Waveform();
    const bool fresh = st.scope.Tek_Wave_Transfer(false, (stop & 1) != 0);
    const auto after = st.scope.Waveform();
    if (!fresh && after != before) std::abort();
    st.prompter.clear();
    st.sim.clearLog();
    return 0;
}
