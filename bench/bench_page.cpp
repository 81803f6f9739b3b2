// The log page of a full 10,001-point log on the 11 x 8.5 in page picture (the
// JPG and PDF page), and the way from that picture to a JPG file: picture ->
// image buffer -> SaveJPG, against a bare libjpeg encode of the same buffer.
#include "bench_support.h"
#include "core/log_arrays.h"
#include "core/log_record.h"
#include "core/modes.h"
#include "core/scripted_prompter.h"
#include "core/settings.h"
#include "display/draw/canvas.h"
#include "display/draw/draw_layer.h"
#include "output/jpeg/dib_section.h"
#include "output/jpeg/jpeg_writer.h"
#include "output/page/log_page.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Builds one synthetic log with its plot settings and redraws it on a picture canvas, which the
// three benchmarks share as their starting point. The first times the redraw itself; the other two
// draw once before their loop and time only what follows. The picture-to-JPG run rebuilds the
// image buffer on each pass, while the bare libjpeg run builds it once and times opening, encoding
// and closing the file.
struct PageBench {
    core::Settings settings;
    core::cRYN_Data data;
    core::LogArrays log;
    core::Modes modes;
    output::page::LogPageExtras extras;
    display::PlotScale plot;
    display::DrawLayer layer{&settings};
    display::Canvas picture{display::SurfaceKind::PagePicture, 10, 10};

    PageBench() {
        benchsupport::qtApp();
        output::page::declareLogPageControls(settings);
        const int points = 10001;
        log.allocateForRecording(3, 299, false, false);
        for (int i = 0; i < points; ++i) {
            // The last point, i = 10000, lands on 50, the same value as gDepthBottom, so the curve
            // spans the whole depth window.
            log.gDataTable(0, i) = i * 0.005f;  // 50 ft
            // Stays between -5 and 45, below the gValueMax of 60.
            log.gDataTable(1, i) = 20.0f + 15.0f * std::sin(i * 0.01f) + 10.0f * std::sin(i * 0.37f);
            // Integer division holds each value for 40 points, and the pattern repeats after
            // 3,200. The largest factor, 79, gives bytes 79, 158 and 237, so no byte carries into
            // the next, and the number stays below 2^24, where a float is still exact.
            log.gDataTable(2, i) = static_cast<float>(0x010203 * ((i / 40) % 80));
            log.gDataTable(3, i) = 0.8f + 0.2f * std::sin(i * 0.05f);
        }
        // Takes the last index, 10000, not the count; DataPoints below follows the same
        // convention.
        log.trimToDataPoints(points - 1);
        data.DataPoints(points - 1);
        data.mode("ZANTO");
        plot.gDepthTop = 0;
        plot.gDepthBottom = 50;
        plot.gValueMax = 60;
        plot.SignalUnit = "%RE";
        plot.gSignalAxisTitle = "Signal (%RE)";
        plot.ColData[0] = 3;
        plot.ColMax[0] = 1.2f;
        plot.ColWidth[0] = 1;
        plot.ColTitle[0] = "Rate (ft/s)";
        // The ranges are 5-7, 13-15, 21-23, 29-31 and 37-39: separate bands within the value axis.
        for (int j = 0; j < 5; ++j) {
            data.Callout_Range(j, 0, 5.0f + 8 * j);
            data.Callout_Range(j, 1, 7.0f + 8 * j);
            plot.gCalloutOnPage[static_cast<size_t>(j)] = true;
        }
    }

    void draw() {
        bool landscape = false;
        float l = 11, s = 8.5f;
        layer.PreparePictureTarget(picture, landscape, l, s, false);
        output::page::LogPageSources src{data, log, modes, settings, {}, {}};
        // A fresh copy for each draw, so nothing written to it can carry over into the next
        // iteration.
        display::PlotScale record = plot;
        output::page::DrawLogPage(layer, src, extras, record, 20, false, false, 0, 0);
        picture.image();
    }
};

void BM_DrawLogPage(benchmark::State& state) {
    PageBench page;
    for (auto _ : state) page.draw();
    state.SetLabel("10,001 points, 11 x 8.5 in page picture");
}
BENCHMARK(BM_DrawLogPage)->Unit(benchmark::kMillisecond);

std::string benchFile(const char* name) { return (benchsupport::dataRoot("page") / name).string(); }

void BM_PictureToJpg(benchmark::State& state) {
    PageBench page;
    page.draw();
    core::ScriptedPrompter prompter;
    const std::string file = benchFile("page.jpg");
    for (auto _ : state) {
        // Created inside the loop, so the conversion from the picture counts towards the measured
        // time.
        output::cDIBSection dib;
        dib.CreateFromPicture(page.picture);
        if (!output::SaveJPG(dib, file, 80, prompter)) state.SkipWithError("SaveJPG failed");
    }
    state.SetLabel("picture -> image buffer -> SaveJPG (temporary file, rename)");
}
BENCHMARK(BM_PictureToJpg)->Unit(benchmark::kMillisecond);

// The same buffer through libjpeg alone, straight to a file.
void BM_BareLibjpegEncode(benchmark::State& state) {
    PageBench page;
    page.draw();
    output::cDIBSection dib;
    dib.CreateFromPicture(page.picture);
    const std::string file = benchFile("bare.jpg");
    for (auto _ : state) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        jpeg_compress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, out);
        cinfo.image_width = static_cast<JDIMENSION>(dib.WIDTH());
        cinfo.image_height = static_cast<JDIMENSION>(dib.Height());
        cinfo.input_components = 3;
        // Must be set before jpeg_set_defaults, which chooses the file's colour space from it.
        // This libjpeg-turbo extension reads blue-green-red pixels directly.
        cinfo.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&cinfo);
        // Comes after jpeg_set_defaults, which would otherwise put the quality back to its own
        // default.
        jpeg_set_quality(&cinfo, 80, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        const size_t stride = static_cast<size_t>(dib.BytesPerScanLine());
        while (cinfo.next_scanline < cinfo.image_height) {
            // The buffer is stored bottom row first: with a height of 100, scanline 0 reads stored
            // row 99 and scanline 99 reads row 0.
            JSAMPROW row = dib.DIBSectionBitsPtr() + (static_cast<size_t>(dib.Height()) - 1 - cinfo.next_scanline) * stride;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        // Writes out the remaining buffered data, so it has to run before fclose.
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::fclose(out);
    }
    state.SetLabel("the same buffer, libjpeg only");
}
BENCHMARK(BM_BareLibjpegEncode)->Unit(benchmark::kMillisecond);

}  // namespace
