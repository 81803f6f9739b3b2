#pragma once
// 3-D export (mod3Dslab): a set of borings (one text data file each) into one
// comma-separated file of X, Y, depth and signal for a 3-D interpolation
// program; the time series of such files in the order the borings were
// recorded, with an optional script; the import of boring coordinates.
//
// Free of windows: the export window fills SlabOptions from its controls and
// owns nothing of the boring set, which lives for the program's run.

#include <cstdint>
#include <string>
#include <vector>

#include "core/regional.h"

namespace core {
class Prompter;
}

namespace slab3d {

// The boring set. Coordinates, elevations and start depths are doubles.
struct BoringSet {
    std::vector<std::string> gSlabFiles;      // [0] data folder, [b + 1] file name of boring b
    std::vector<std::string> gSlabBoringIDs;  // per boring
    std::vector<double> gSlabEasting, gSlabNorthing, gSlabElevation, gSlabStartDepth;
    double gSlabSiteStartDepth = 0.0;
    double gSlabSiteElevation = 0.0;
    std::string gSlabSymbol;
    std::int32_t gSlabDataType = 0;
    bool gSlabUnkColumns = false;
    std::string gSlabRunName;

    std::int32_t count() const { return gSlabFiles.empty() ? 0 : static_cast<std::int32_t>(gSlabFiles.size()) - 1; }
    const std::string& folder() const;
    // A set of one folder and the sorted names; IDs are the names up to their
    // first "."; coordinates and start depths 0.
    void load(const std::string& folder, std::vector<std::string> names);
    // Appends one boring.
    void add(const std::string& name, const std::string& id, double easting, double northing, double elevation,
             double startDepth);
    void clearBorings();
};

// The controls the writer reads, as text where the window holds text.
struct SlabOptions {
    std::int32_t dataType = 0;  // optDataType: 0 LIF, 1 EC, 2 "Unk. Col:"
    std::string mipCol = "10";  // txtMipCol
    bool capOn = false;         // chkCapSig
    std::string cap = "1000";   // txtCapSig
    bool capPost = false;       // optCap(1) selected
    bool spikeFilter = false;   // chkSpikeFilter
    bool binaryOn = false;      // chkBinary
    std::string binary[3] = {"5", "0", "100"};
    bool depthRangeOn = false;  // chkDepthRange
    std::string depthRange[2] = {"0", "20"};
    bool reZero = true;         // chkREzero
    bool extendOn = false;      // chkExtendDepth
    std::string extendDepth = "50";
    bool densityFilter = false;  // chkDensity_Filter
    std::string densityThreshold = "10", densityMin = "1", densityPad = "3";
    bool densitySetZero = false;  // chkDensity_SetZero
    bool average = false;         // chkAverage
    std::string averageInterval = "0.2";
    bool filenamePrompt = true;   // chkFilename
    std::string outputFilename;   // txtOutput_Filename
    std::string outputPath;       // txtOutput_Path
    bool timeScript = false;      // chkTimeScript
    std::string script[3];        // txtScript 0..2
    std::string scriptStart = "4";  // txtScript_Start
};

// The working columns of one boring.
struct Columns {
    std::vector<double> depth, signal;
};

// Reads one boring file from its first row at or below start: 0, or 2 when no
// row qualifies; 3 when the file cannot be read or a row lacks the depth or
// signal field (error says which). Applies the pre-cap and the despike.
int ReadLogColumns(const std::string& path, double start, const SlabOptions& options, bool unkColumns,
                   Columns& cols, std::string& error);
// Interval averages; start set to -1 when the step fails.
void AverageByInterval(Columns& cols, double interval, double& start);
// The data density filter; start set to -1 when the step fails.
void DensityFilter(Columns& cols, double threshold, double minSpacing, double& start, const SlabOptions& options);

// "m/d/yyyy h:mm:ss AM/PM".
std::string FormatStamp(const core::DateTime& now);

struct SlabResult {
    bool written = false;        // the final file is complete
    std::int32_t rows = 0;       // R, the number of data lines
    std::string finalPath;
    std::vector<std::string> skipped;
};

// One CSV of the whole set. Messages (no boring, extension step 0, output
// not writable, "Skipped files:") go to the prompter; the name prompt too.
SlabResult ExportSlabCSV(BoringSet& set, const SlabOptions& options, const std::string& name,
                         const std::string& folder, bool densityOn, double threshold, double minSpacing,
                         bool timeSeries, bool averageOn, double interval, core::Prompter& prompter,
                         const core::DateTime& now);

// The CSVs of the time series and the script; the set ends in time order.
// False (message shown, set unchanged) when a boring has no readable start time.
struct SeriesResult {
    bool done = false;
    std::vector<std::string> csvPaths;
    std::string scriptPath;
};
SeriesResult ExportTimeSeries(BoringSet& set, const SlabOptions& options, core::Prompter& prompter,
                              const core::DateTime& now);
// "<name>_000" from the stamp and k; "ec" appended for the EC data type.
std::string SeriesName(const core::DateTime& now, std::int32_t k, std::int32_t dataType);
// Writes base + "_script.v"; false when it cannot be written.
bool WriteScriptV(const std::string& base, const std::vector<std::string>& csvPaths, const SlabOptions& options,
                  std::string& error);
// The text of the script file.
std::string ScriptText(const std::vector<std::string>& csvPaths, const SlabOptions& options);

// The coordinate table: columns (1-based, 0 = absent) of ID, easting,
// northing, elevation and start depth; header row skipped when asked.
struct ImportColumns {
    std::string col[5] = {"1", "2", "3", "4", "5"};
    bool header = true;
};
// Updates the set from the table; the IDs without a row in missing. False
// (message in error, set unchanged) for a table that cannot be read or used.
bool ImportBoringInfo(BoringSet& set, const std::string& tablePath, const ImportColumns& columns,
                      std::vector<std::string>& missing, std::string& error);

}  // namespace slab3d
