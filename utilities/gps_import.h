#pragma once
// The GPS import: a text table of surveyed positions (log name, two
// coordinates, optionally an elevation) read, shown for review and written
// into the GPS section of each named raw log beside the table, each log edited
// in place (backup, key writes, trailer, backup to the recycle bin).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/desktop.h"
#include "core/prompter.h"

namespace utilities {

inline constexpr const char* kGpsMustInputLogColumn = "Must input log column";
inline constexpr const char* kGpsNotEnoughColumns = "Import file does not have enough columns";
inline constexpr const char* kGpsApplyQuestion =
    "This will apply the information seen in the Data box to all files listed in the GPS text file. Have you "
    "checked the Data and ready to proceed? This operation is not reversible, backing-up raw data is always "
    "recommended.";
inline constexpr const char* kGpsOperationComplete = "Operation Complete";

// Column indices from 0; -1: the column is not used.
struct GpsColumns {
    int log = -1, latitude = -1, longitude = -1, elevation = -1;
    bool operator==(const GpsColumns&) const = default;
};

// The column set-up from the four boxes txtGPS_Col(0..3): log, Y (latitude),
// X (longitude), elevation. Each box's leading number, rounded, minus 1; a
// blank, "0" or a negative entry leaves its column unused.
GpsColumns GpsColumnsFrom(const std::array<std::string, 4>& boxes);

// The loaded table: the file, the columns it was loaded with, and one entry
// per row (cells as they stand between the delimiters, unfilled rows empty).
struct GpsTable {
    std::string path;
    GpsColumns columns;
    std::vector<std::string> names, latitude, longitude, elevation;
    bool loaded() const { return !path.empty(); }
};

enum class GpsLoad { Loaded, NotEnoughColumns, Unreadable };

// Reads the table at path into `table` (replaced only when the result is
// Loaded). Lines end at CR LF, CR or LF; the first is skipped with `header`.
// The delimiter is TAB when the file's first line holds one, else ",". A row
// is taken from each line with a field for every used column.
GpsLoad GPS_LoadTable(const std::string& path, const GpsColumns& columns, bool header, GpsTable& table,
                      std::string& error);

// The text in exactly `width` characters: padded with blanks, or cut to
// width - 1 characters and "~" when it is as long as the width or longer.
std::string FixWidth(const std::string& text, int width);

// The review box: "Log", "X", "Y", "Elev" and one line per row (name,
// longitude, latitude, elevation), fields of 11 characters two blanks apart,
// lines joined by CR LF.
std::string GPS_ShowData(const GpsTable& table);

// The example table of the "Example GPS" button.
std::string GpsExampleTable();

// One status line of the apply: "001:LIF_1~    OK  ".
std::string GpsStatusLine(int row, const std::string& name, bool ok);

struct GpsApplyOptions {
    bool metres = false;      // optGPS_ElevUnit(1): the elevation column is in metres
    std::string system;       // txtGPS_System: CoordSystem when not empty
    bool colorMode = false;   // logs are ".clr.raw.bin"
};

// The keys written for row i: Latitude, Longitude (used columns, empty cells
// too), Altitude_M/Altitude_Ft (elevation column used), CoordSystem.
struct GpsKey {
    std::string key, value;
};
std::vector<GpsKey> GpsRowKeys(const GpsTable& table, std::size_t row, const GpsApplyOptions& options);

// Writes every row into its log (the table's folder + name, the log ending
// appended unless the name ends with it). A row whose log is missing, whose
// name holds a folder separator, a NUL or another control character, or whose
// edit fails is "*FAIL*" (a backup that was made is kept); the others "  OK  ". status(line, row, rows) runs after
// each row. Returns the status lines. Nothing is done without a loaded table
// or when the question is cancelled; "Operation Complete" ends a run.
std::vector<std::string> GPS_Apply(const GpsTable& table, const GpsApplyOptions& options, core::Prompter& prompter,
                                   core::Desktop& desktop,
                                   const std::function<void(const std::string&, int, int)>& status = {});

}  // namespace utilities
