#pragma once
// What the render files share: generated example logs for the pictures of the
// file tools, written through the file tools' own test session; a window's
// picture saved as PNG; and a JPG checked with djpeg (when installed) and
// turned into a PNG to look at.
#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "logfiles/example_log.h"
#include "logfiles/raw_log_file.h"
#include "utilities/util_fixture.h"

namespace render {

// The example log with points depth steps, saved as a raw log at path; with
// an elevation, the log's GPS elevation in feet.
inline bool writeExampleLog(const std::string& path, std::int32_t points,
                            std::optional<float> elevation = std::nullopt) {
    utiltest::Session s;
    modFileIO::FillExampleLog(s.ctx, s.wave, points, 200);
    if (elevation) s.data.Altitude_Ft(*elevation);
    std::string p = path;
    return modFileIO::SaveRaw_LIF(s.ctx, p);
}

// The window as it is drawn now.
inline bool save(QWidget& w, const QString& path) { return w.grab().save(path, "PNG"); }

// The window once its pending events have run.
inline bool grab(QWidget& w, const QString& path) {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    const bool ok = w.grab().save(path, "PNG");
    if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return ok;
}

inline bool haveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A JPG decoded by djpeg and shown as PNG.
inline bool checkJpg(const std::string& jpg, const QString& png) {
    if (!std::filesystem::exists(jpg)) {
        std::fprintf(stderr, "render: missing %s\n", jpg.c_str());
        return false;
    }
    if (haveTool("djpeg") && std::system(("djpeg -outfile /dev/null '" + jpg + "'").c_str()) != 0) {
        std::fprintf(stderr, "render: djpeg refused %s\n", jpg.c_str());
        return false;
    }
    return QImage(QString::fromStdString(jpg)).save(png, "PNG");
}

inline bool checkJpg(const std::string& jpg, const std::string& png) {
    return checkJpg(jpg, QString::fromStdString(png));
}

}  // namespace render
