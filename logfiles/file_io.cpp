#include "logfiles/file_io.h"

#include <stdexcept>

namespace modFileIO {

Context::Context(core::cRYN_Data& data_, core::LogArrays& arrays_, core::Modes& modes_,
                 core::Settings& settings_, core::Prompter& prompter_, FileIOHooks& hooks_)
    : data(data_), arrays(arrays_), modes(modes_), settings(settings_), prompter(prompter_), hooks(hooks_) {}

Context::~Context() {
    GpsTxt_Close(*this);
    PPDT_CloseLog(*this);
    hdStream.close();
}

std::string DropTail(const std::string& s, size_t n) {
    return s.size() >= n ? s.substr(0, s.size() - n) : std::string();
}

std::array<float, 3> ProcessorHooks::processLoadedRE(std::vector<float>& re, bool o2Mode) {
    // A waveform too short for the channel boundaries is refused by the
    // processor, which then keeps its earlier results; the load goes on.
    try {
        if (o2Mode) {
            wave_.Process_RE(re, true, false);
        } else {
            wave_.AcquireRE(true);
            wave_.Process_Cutoffs(re, false);
            wave_.Process_RE(re, true, false);
        }
    } catch (const std::out_of_range&) {
    }
    wave_.AcquireRE(false);
    return {wave_.Cutoff_Value(0), wave_.Cutoff_Value(1), wave_.Cutoff_Value(2)};
}

void ProcessorHooks::processBlank(std::vector<float>& blank) {
    try {
        wave_.Process_Blank(blank);
    } catch (const std::out_of_range&) {
    }
}

void declareFileIOControls(core::Settings& settings) {
    struct Decl {
        const char* section;
        const char* name;
        int index;
        const char* value;
    };
    // Design defaults of the controls read here; a window that declares its
    // controls with their real positions replaces these.
    static const Decl decls[] = {
        {"Tab", "chkPhosph", -1, "0"},
        {"Tab", "txtCutOffTime", 3, ""},
        {"AdvOptions", "chkBaselineCorrect", -1, "0"},
        {"AdvOptions", "chkDepthOffset", -1, "0"},
        {"AdvOptions", "txtDepthOffset", -1, "-1"},
        {"AdvOptions", "optDepth_Secondary", 0, "True"},
        {"AdvOptions", "optDepth_Secondary", 1, "False"},
        {"AdvOptions", "optDepth_Secondary", 2, "False"},
        {"AdvOptions", "optDepth_Secondary", 3, "False"},
        {"AdvOptions", "optDepth_Secondary", 4, "False"},
        {"AdvOptions", "chkFlow", -1, "0"},
        {"WaveMath", "chkBaseline", -1, "0"},
        {"WaveMath", "chkDravlinMinScatter", -1, "0"},
        {"WaveMath", "chkChannel", 0, "1"},
        {"WaveMath", "chkChannel", 1, "1"},
        {"WaveMath", "chkChannel", 2, "1"},
        {"WaveMath", "chkChannel", 3, "1"},
    };
    for (const Decl& d : decls) settings.declareDefault(d.section, 0, d.name, d.index, d.value);
}

}  // namespace modFileIO
