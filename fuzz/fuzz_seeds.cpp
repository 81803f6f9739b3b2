// Writes the fuzz targets' starting corpora: fuzz_seeds <folder>, one
// sub-folder per target, from the same fixtures the tests build (logs,
// schemes and streams written by the program's own writers, device lines as
// the simulators send them). Nothing binary is kept in the repository.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "logfiles/example_log.h"
#include "logfiles/plot_scheme.h"
#include "logfiles/recovery_stream.h"
#include "sim/scope_sim.h"

namespace fs = std::filesystem;

namespace {

fs::path root;

// Creates the target's folder when needed and truncates an existing seed, so a rerun replaces
// files of the same name. Binary mode keeps CR, LF and zero bytes exactly as given.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path dir = root / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads through the stream's buffer, so blanks and zero bytes survive. A file that cannot be
// opened gives an empty string.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Frames the body with the XOR of its characters as two hex digits: for "AB", 0x41 ^ 0x42 = 0x03
// gives "$AB*03" and CR LF.
std::string nmea(const std::string& body) {
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// Copies the integer in the host's own byte order; on a little-endian host 400 becomes 90 01 00
// 00.
std::string le32(std::int32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

void logs() {
    for (auto [points, samples] : {std::pair{3, 200}, std::pair{12, 200}}) {
        fuzzsupport::Session w;
        modFileIO::FillExampleLog(w.ctx, w.wave, points, samples);
        std::string path = (fuzzsupport::scratch() / "Seed_001.lif.raw.bin").string();
        if (!modFileIO::SaveRaw_LIF(w.ctx, path)) continue;
        const std::string bytes = slurp(path);
        const std::string name = std::to_string(points) + "x" + std::to_string(samples);
        seed("rawlog", name, bytes);
        seed("infoedit", name, "-4;0.8;3;16;400d\n" + bytes);
        // The same five fields with magnitudes close to the limits of float (about 3.4e38) and
        // double (about 1.8e308).
        seed("infoedit", "big" + name, "1e38;1e38;3.4e38;0;1e308\n" + bytes);
        const std::size_t end = bytes.find("DATA=Binary Appended");
        // The marker is 20 characters long, so end + 22 also keeps the two bytes after it: a
        // marker at 500 gives 522 bytes. Without a marker the whole log is used.
        seed("ini", "header" + name, bytes.substr(0, end == std::string::npos ? bytes.size() : end + 22));
        // The explicit length 26 keeps the embedded zero bytes, which would otherwise end the
        // literal after "INFO". Here the header stops before the marker and is empty when there is
        // none.
        seed("inivalue", "header" + name,
             std::string("INFO\0Site \0 \"North yard\"\r\0", 26) + bytes.substr(0, end == std::string::npos ? 0 : end));

        // Its plot scheme, as the callout window saves it.
        w.data.Callout_Index(0, 0, 1);
        w.data.Callout_Index(0, 1, 2);
        w.data.Callout_Range(0, 0, 1.5f);
        w.data.Callout_Range(0, 1, 2.5f);
        w.data.Callout_Caption(0, "Sand");
        w.data.Callout_Note(0, "Note 1:\rfirst\r\nsecond");
        bool quiet = true;
        modFileIO::SavePlotScheme(w.ctx, quiet);
        modFileIO::SavePlotScheme(w.ctx, quiet);
        seed("plotscheme", "saved" + name, slurp(fuzzsupport::scratch() / "Seed_001.lif.plt"));
        // Removed so that the next log size starts without this scheme in the folder.
        fs::remove(fuzzsupport::scratch() / "Seed_001.lif.plt");
    }
    seed("inivalue", "options", std::string("tab\0 txtAutoEnd\0'30'\0", 21) +
                                    "[RYN]\r\nInitDir=/home/crew/Data\r\n[Tab]\r\ntxtAutoEnd = \"25\"\r\n\r\n[tab]\r\nx=2\n");
    // A month's catalogue with an entry split into a section per key, as a name with a blank
    // at an end was once written, and one entry whole.
    std::string catalogue = "[ZN_001]\r\nTime_Start=3/7/2014 2:25:30 PM\r\nSite=North yard\r\nData_Points=301\r\n";
    // Repeats the header for every key, so one section name, ending in a blank, occurs four times,
    // each with a single key whose value is a blank.
    for (const char* key : {"Time_Start", "Site", "Client", "Mode"}) catalogue += "[PUSH07 ]\r\n" + std::string(key) + "= \r\n";
    seed("catalogue", "split", std::string("PUSH07 \0", 8) + catalogue);
    seed("catalogue", "brackets", std::string(" [A]=;b \0", 9) + catalogue);
    seed("ini", "options", "[RYN]\r\nInitDir=/home/crew/Data\r\n[Tab]\r\ntxtAutoEnd = \"25\"\r\n\r\n[tab]\r\nx=2\r\n");
    seed("plotscheme", "two",
         "[PLOT_1]\r\nTime=t1\r\nLabel=Field\r\nRange C0=1,2\r\nNote C0=a\r\n"
         "[PLOT_2]\r\nTime=t2\r\nLabel=later one\r\nRange C0=3,4\r\nNote C0=b\r\n"
         "[ExtraPlots]\r\nFile1=/tmp/x.txt\r\nCols1=1,2\r\nTitle1=EC\r\nHVC1=False\r\n");
}

// Appends three points to a recovery stream and takes the resulting ".temp" file as the seed; a
// failed append returns without writing one.
void recovery() {
    fuzzsupport::Session rec;
    rec.data.File_FullPath((fuzzsupport::scratch() / "Stream_003.lif.raw.bin").string());
    rec.modes.gPresFlowOn = true;
    modFileIO::TempStream ts;
    for (int p = 0; p < 3; ++p) {
        auto& a = rec.arrays;
        a.gDataRow = {5.0f + static_cast<float>(p) * 0.5f, 0.0f, 255.0f, 1.25f};
        a.gPresFlowRow = {5.0f + static_cast<float>(p) * 0.5f, static_cast<float>(p), 10.0f, 3.0f, 40.0f};
        a.gWave.assign(200, 0.0f);
        // A ramp shifted by 10 per point, which tells the points apart: point 2 runs from 20 to
        // 219.
        for (int i = 0; i < 200; ++i) a.gWave[static_cast<size_t>(i)] = static_cast<float>(i + p * 10);
        if (!modFileIO::TempStream_Append(rec.ctx, ts)) return;
    }
    modFileIO::TempStream_Close(ts);
    seed("recovery", "three", slurp(fuzzsupport::scratch() / "Stream_003.lif.raw.bin.temp"));
}

void devices() {
    const std::string gga = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    seed("gps", "gga", nmea(gga));
    // Cuts the first sentence after 30 characters, just behind "N,", and resumes after a zero byte
    // in the middle of the longitude, so the joined text is malformed. A whole sentence and a very
    // short one with a correct checksum follow.
    seed("gps", "split", nmea("GNGGA,002153.000,3342.6618,N,11751.3858,W,1,10,1.2,27.0,M,-34.2,M,,0000").substr(0, 30) +
                             std::string(1, '\0') + "3858,W,1,10\r\n" + nmea(gga) + nmea("GPRMC,1,A"));

    // The zero bytes are appended as characters because inside a literal they would end it; they
    // are the cuts that fuzzsupport::arrivals looks for. Well-formed lines are mixed with non-hex
    // digits (U2XYZ) and a wrong length (U21234).
    seed("depth", "lines", std::string("\x01") + "U2100\rI00FF\rU2200\r" + '\0' + "N0000001E\r" + '\0' +
                               "I0002\rI000000\rU5123\rU21234\rU2XYZ\r" + '\0' + "NFFFFFFFF\rU3800\r");
    // Counter readings of 16, 32 and 30: the last one steps back by 2.
    seed("depth", "counter", std::string("\x04") + "N00000010\r" + '\0' + "N00000020\r" + '\0' + "N0000001E\r");
    seed("presflow", "lines", std::string("UA100\rU9100\rU9200\r") + '\0' + "U2800\rU7800\rUAXYZ\r" + '\0' +
                                  "I0001\rN00000005\r");

    // HD records: every field, then time and counter only, in odd arrivals.
    std::string records;
    // Gives 240 repeatable bytes; the last is (5 * 37 + 39 * 11) & 0xFF = 614 & 0xFF = 0x66.
    for (int r = 0; r < 6; ++r)
        for (int b = 0; b < 40; ++b) records += static_cast<char>((r * 37 + b * 11) & 0xFF);
    seed("hd", "all", std::string("\xFF\x0F\x07", 3) + records);
    seed("hd", "timecounter", std::string("\x81\x20\x05", 3) + records);

    // Scope: the simulator's defaults and its pulse train.
    const std::string replies = "4.0E-10\n5.0E-2\n6.0E-7\n-3.5\n0.0E0\n0.0E0\n7.8125E-6\n";
    const auto curve = sim::ScopeSim::syntheticPulseTrain();
    seed("scope", "pulses", le32(1) + le32(400) + replies + sim::ScopeSim::curveBlock(curve));
    // The count of 30 in the prefix matches the shortened curve, which needs a pulse train of at
    // least 30 samples.
    seed("scope", "short", le32(1) + le32(30) + replies + sim::ScopeSim::curveBlock({curve.begin(), curve.begin() + 30}));
}

void extraPlots() {
    seed("extraplot", "tabs", "1,2\nDepth\tValue\r\n1.0\t2\r\n1.5\t4\r\n2.0\t3\r\n");
    seed("extraplot", "three", "1,2,3\n1,5,7\n2,6,8\n3,7,9\n");
    seed("extraplot", "munsell", "1,2,3,4h\nDepth,Hue,Value,Chroma\n1,7.5YR,4,6\n2,10R,5,2\n3,N,3,0\n");
}

void oldFiles() {
    std::string tab = "Time\t0\t2\t4\r\n-9\t0.05\t0.04\t0.03\r\n";
    for (int i = 0; i < 7; ++i) tab += std::to_string(0.5 * i) + "\t0.001\t0.002\t0.003\r\n";
    seed("oldformat", "tab", tab);
    std::string pid = "Depth and samples\r\n";
    for (int i = 0; i < 3; ++i) {
        pid += std::to_string(0.1 * i);
        for (int j = 0; j < 150; ++j) pid += "  0.00" + std::to_string(j % 10);
        pid += "\r\n";
    }
    seed("oldformat", "pid", pid);
    seed("oldformat", "pidheader", "a\r\nb\r\nc\r\nd\r\n[10:20:30]\r\n[2006-05-04]\r\n");
    // Pads a label with blanks to exactly 19 characters, so each value starts in the same column:
    // "Site:" gets 14 blanks.
    const auto label = [](const std::string& l) { return (l + std::string(19, ' ')).substr(0, 19); };
    std::string info = label("Site:") + "Depot\r\n" + label("Client:") + "ACME\r\n" + label("Date:") +
                       "2006-05-04\r\n" + label("Time:") + "10:00:00\r\n" + label("Unit:") + "U1\r\n" +
                       label("Operator:") + "Kim\r\n" + label("Job:") + "J1\r\n" + label("Run:") + "1h30m15s\r\n" +
                       label("Max:") + "40% @ 3\r\n" + label("Depth:") + "Max: 10\r\n";
    for (int i = 11; i <= 16; ++i) info += "-\r\n";
    info += label("Units:") + "Metric\r\n-\r\n-\r\nLatitude: 45 30.5N\r\nFix: 3\r\nA note\r\n";
    seed("oldformat", "info", info);
    seed("oldformat", "plot", "2.2\r\n3.1\r\nSand << a\r\n\r\nwet\r\n-9\r\n-9\r\nnothing\r\n\r\n\r\n");

    // The first byte is a literal of its own because the F of "File" would otherwise be read as a
    // further hex digit of the escape.
    seed("gpstable", "example", std::string("\x0f") + "File  \tLat    \tLong   \tElev\r\nLIF_1\tN41.872\tW87.634\t400\r\n"
                                "LIF_02\tN41.873\tW87.636\t398\r\n");
    seed("gpstable", "comma", std::string("\x00", 1) + "LIF_1.lif.raw.bin,41.5,-87.6\r\nLIF_1\x01,1,2\r\n");
}

// The error_code overload turns a missing folder into an empty listing, so the run then finishes
// without font seeds instead of throwing.
void fonts(const fs::path& folder) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".afm") seed("afm", e.path().filename().string(), slurp(e.path()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder> [afm folder]\n");
        return 2;
    }
    root = argv[1];
    logs();
    recovery();
    devices();
    extraPlots();
    oldFiles();
    fonts(argc > 2 ? fs::path(argv[2]) : fs::path("/usr/share/fonts/type1/urw-base35"));
    return 0;
}
