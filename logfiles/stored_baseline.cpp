// The stored baseline: key BASELINE of section DATA_INFO of a plot-scheme file
// or a raw log. Each operation leaves gLogIni naming the file and section it named.
#include "core/number_text.h"
#include "logfiles/file_io.h"
#include "logfiles/log_ini.h"

namespace modFileIO {

namespace {

class KeepIniPlace {
  public:
    explicit KeepIniPlace(core::cInifile& ini)
        : ini_(ini), path_(ini::path(ini)), section_(ini::section(ini)), big_(ini::bigMode(ini)) {}
    ~KeepIniPlace() {
        ini::setPath(ini_, path_);
        ini::select(ini_, section_);
        ini::setBigMode(ini_, big_);
    }
    KeepIniPlace(const KeepIniPlace&) = delete;
    KeepIniPlace& operator=(const KeepIniPlace&) = delete;

  private:
    core::cInifile& ini_;
    std::string path_, section_;
    bool big_;
};

void pointAt(core::cInifile& ini, const std::string& path) {
    if (!path.empty()) ini::setPath(ini, path);
    ini::select(ini, "DATA_INFO");
}

// The stored baseline text of the file at path (of gLogIni's file when path
// is empty). Another file than gLogIni's is read with a reader of its own, so
// that the header gLogIni holds parsed (a raw log being loaded asks about its
// plot-scheme file) is kept rather than read and parsed again.
std::string storedBaselineText(Context& ctx, const std::string& path) {
    if (path.empty() || path == ini::path(ctx.gLogIni)) {
        KeepIniPlace keep(ctx.gLogIni);
        pointAt(ctx.gLogIni, path);
        return ini::get(ctx.gLogIni, "BASELINE");
    }
    core::cInifile other;
    other.setDefault(ctx.gLogIni.Default());
    other.setFollowLinks(ctx.gLogIni.followLinks());
    pointAt(other, path);
    return ini::get(other, "BASELINE");
}

}  // namespace

namespace {

// The reason of the last failed write of gLogIni, for ctx.lastError.
bool failed(Context& ctx) {
    const std::string& why = ctx.gLogIni.LastError();
    ctx.lastError = why.empty() ? std::string("the file could not be written") : why;
    return false;
}

}  // namespace

bool Baseline_Save(Context& ctx, const std::string& path) {
    if (path.empty() && ini::path(ctx.gLogIni).empty()) return true;
    KeepIniPlace keep(ctx.gLogIni);
    pointAt(ctx.gLogIni, path);
    if (ini::put(ctx.gLogIni, "BASELINE", core::modTools::FormatList(ctx.arrays.gBaselineWave, 2)))
        return true;
    return failed(ctx);
}

bool Baseline_Exists(Context& ctx, const std::string& path) {
    return !storedBaselineText(ctx, path).empty();
}

void Baseline_Load(Context& ctx, const std::string& path) {
    const std::string text = storedBaselineText(ctx, path);
    if (text.empty()) return;
    std::vector<float> values;
    if (core::modTools::SplitToSingles(text, values, ",")) ctx.arrays.gBaselineWave = std::move(values);
}

bool Baseline_Delete(Context& ctx, const std::string& path) {
    KeepIniPlace keep(ctx.gLogIni);
    pointAt(ctx.gLogIni, path);
    if (ini::deleteKey(ctx.gLogIni, "BASELINE")) return true;
    return failed(ctx);
}

}  // namespace modFileIO
