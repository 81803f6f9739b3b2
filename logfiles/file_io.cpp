/*
 * Builds and tears down the shared state that the log-file procedures work on, and gives them
 * common helpers. ReadRegularFile reads through OpenRegularFileForReading, so type, size and
 * contents come from one descriptor. The processor hooks let a load go on when a waveform is
 * refused. Export_PresFlowTxt joins PresFlowTxtPath and PresFlowTxtText; the latter reshapes the
 * context's own table, so an export changes what later steps of a save read.
 */
#include "logfiles/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/file_system.h"
#include "core/log_record.h"
#include "core/regional.h"
#include "logfiles/log_open.h"

namespace modFileIO {

// The references are kept, not copied, so the six objects must outlive the context.
Context::Context(core::cRYN_Data& data_, core::LogArrays& arrays_, core::Modes& modes_,
                 core::Settings& settings_, core::Prompter& prompter_, FileIOHooks& hooks_)
    : data(data_), arrays(arrays_), modes(modes_), settings(settings_), prompter(prompter_), hooks(hooks_) {}

Context::~Context() {
    // The last resort, with no one left to tell: a push ends its side files and the program's close
    // ends a running dissipation test first, each saying what its file lacks.
    GpsTxt_Close(*this);
    // A destructor's body runs before the members go, so these closes still have the context's
    // writer and syncWait. The sync worker is held by plain pointer and, when set, must still
    // exist here.
    O2RealTimeText_Close(*this);
    PPDT_CloseLog(*this);
    hdStream.close();
}

// The tail is counted, not compared: "ZN_003.lif.raw.bin" less 7 gives "ZN_003.lif.", less 11
// gives "ZN_003.". A string of exactly n bytes gives "".
std::string DropTail(const std::string& s, size_t n) {
    return s.size() >= n ? s.substr(0, s.size() - n) : std::string();
}

int OpenRegularFileForReading(const std::string& path, std::uint64_t& size, std::string& error) {
    if (path.empty()) {
        error = "no file named";
        return -1;
    }
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = core::modTools::SystemErrorText(errno);
        return -1;
    }
    struct stat st {};
    // Asked of the descriptor, not the path, so type and size belong to the file that will be read
    // even if the name is moved to another meanwhile.
    if (::fstat(fd, &st) != 0) {
        // The reason is taken before close, which may change errno.
        error = core::modTools::SystemErrorText(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode) || st.st_size < 0) {
        error = S_ISDIR(st.st_mode) ? "a folder, not a regular file" : "not a regular file";
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& error,
                     bool refuseLocked) {
    std::uint64_t fileSize = 0;
    const int fd = OpenRegularFileForReading(path, fileSize, error);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Checked before the buffer is sized from it; a file of exactly maxBytes passes.
    if (fileSize > maxBytes) {
        error = "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    if (refuseLocked) {
        // The same test as modTools.IsFileLocked, on the descriptor just checked.
        bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        // On Linux flock and fcntl locks do not see each other, so a free flock is followed by the
        // fcntl question. The flock is let go at once, and F_GETLK takes no lock; its zero length
        // reaches to the end of the file. It does not report fcntl locks of this process.
        if (!locked) {
            ::flock(fd, LOCK_UN);
            struct flock probe {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) locked = true;
        }
        if (locked) {
            error = "the file is in use";
            return false;
        }
    }
    std::string out(static_cast<std::size_t>(fileSize), '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        // One read may bring less than asked, so the next goes on at got.
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = core::modTools::SystemErrorText(errno);
            return false;
        }
        if (n == 0) break;  // shortened since it was opened
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    // The caller's string is replaced here and nowhere earlier, which keeps it as it was on the
    // false returns above.
    bytes = std::move(out);
    return true;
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
    // Outside the try, so the switch is cleared even when Process_Cutoffs or Process_RE threw
    // out_of_range after it was set. Other exceptions pass through and skip this.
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
    // Index -1 marks a name that stands alone; 0 upward are the members of a group sharing one
    // name.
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

// Only the folder comes from rawPath; the name comes from the record's title. With the title
// "ZN_003", "/d/x.lif.raw.bin" gives "/d/ZN_003.PresFlow.txt". A path without a slash means the
// current folder.
std::string PresFlowTxtPath(const Context& ctx, const std::string& rawPath) {
    const std::string raw = rawPath.empty() ? ctx.data.File_FullPath() : rawPath;
    const auto slash = raw.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : raw.substr(0, slash);
    return folder + "/" + ctx.data.File_Title_NoExt() + ".PresFlow.txt";
}

std::string PresFlowTxtText(Context& ctx) {
    auto& t = ctx.arrays.gPresFlowTable;
    // DataPoints is the last index, so 9 means 10 points and -1 means none, which leaves the
    // heading alone; the max keeps anything lower from becoming a negative size.
    const std::int32_t points = std::max<std::int32_t>(ctx.data.DataPoints() + 1, 0);
    if (t.itemCount() != 5) {
        // A table of another shape keeps what fits of its first five rows.
        core::PointTable<float> fitted;
        fitted.assign(5, points);
        for (std::int32_t r = 0; r < std::min<std::int32_t>(5, t.itemCount()); ++r)
            for (std::int32_t i = 0; i < std::min(points, t.pointCount()); ++i) fitted(r, i) = t(r, i);
        t = std::move(fitted);
    } else {
        t.resizePoints(points);
    }
    std::string text = "Depth\tTime (sec)\tPres. Up (PSI)\tPres. Down (PSI)\tFlow (mL/min)\r\n";
    // The table holds one quantity per row while the text has one point per line, hence points
    // outside and rows inside.
    for (std::int32_t i = 0; i < points; ++i) {
        for (std::int32_t r = 0; r < 5; ++r)
            text += (r ? "\t" : "") + core::regional::formatNumber(t(r, i), "#0.000");
        text += "\r\n";
    }
    return text;
}

bool Export_PresFlowTxt(Context& ctx, std::string* error) {
    const std::string text = PresFlowTxtText(ctx);
    std::string why;
    if (!WriteTextFile(PresFlowTxtPath(ctx, ctx.savingTarget), text, why)) {
        if (error != nullptr) *error = why;
        return false;
    }
    return true;
}

}  // namespace modFileIO
