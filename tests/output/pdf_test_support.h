#pragma once
// Shared by the PDF writer tests (and the PDF benchmark): JPEG files made with
// libjpeg, small font-metric files, and helpers to read what the writer wrote.
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pdftest {

// A baseline JPEG of w x h pixels with 1 (grey), 3 (RGB) or 4 (CMYK) components;
// adobe: with Adobe's APP14 segment (libjpeg writes one for CMYK by default).
inline std::vector<unsigned char> encodeJpeg(int w, int h, int components, int quality = 75, int adobe = -1) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.density_unit = 1;
    cinfo.X_density = 150;
    cinfo.Y_density = 150;
    if (adobe >= 0) cinfo.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w * components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
                row[static_cast<std::size_t>(x * components + c)] =
                    static_cast<unsigned char>((x * (c + 1) + y * (3 - c % 3)) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<unsigned char> out(mem, mem + memSize);
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return out;
}

inline void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string writeJpeg(const std::string& path, int w, int h, int components = 3) {
    writeBytes(path, encodeJpeg(w, h, components));
    return path;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a page content (CR LF separated), without the separators.
inline std::vector<std::string> lines(const std::string& content) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(content.substr(start));
            break;
        }
        out.push_back(content.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// A metric file whose codes 32..126 all have width `other`, except those given.
inline void writeAfm(const std::string& path, std::vector<std::pair<int, int>> widths, int other = 500) {
    std::ostringstream s;
    s << "StartFontMetrics 2.0\r\nFontName Test\r\nStartCharMetrics 96\r\n";
    for (int code = 32; code <= 126; ++code) {
        int w = other;
        for (const auto& [c, wc] : widths)
            if (c == code) w = wc;
        s << "C " << code << " ; WX " << w << " ; N c" << code << " ; B 0 0 10 10 ;\r\n";
    }
    s << "C -1 ; WX 400 ; N extra ; B 0 0 10 10 ;\r\nEndCharMetrics\r\nEndFontMetrics\r\n";
    std::ofstream(path, std::ios::binary) << s.str();
}

// Runs a command line; its exit status.
inline int run(const std::string& command) {
    const int status = std::system((command + " > /dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a command line with its output going to a file; its exit status.
inline int runTo(const std::string& command, const std::string& outFile) {
    const int status = std::system((command + " > '" + outFile + "' 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool toolPresent(const std::string& tool) { return run("command -v " + tool) == 0; }

}  // namespace pdftest
