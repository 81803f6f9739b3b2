// The title block under the plot and its logo.
#include "output/page/log_page_drawer.h"

#include "core/log_record.h"
#include "core/modes.h"
#include "core/settings.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace output::page {

namespace detail {

namespace {

// Pads 0 to 9 to two digits: 7 gives "07", 12 stays "12".
std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

// The block is four rows of 0.35, 1.4 in all. Right of the logo cell it is three cells of W3: the
// top row has the title across two cells and the product in the third, and the rows below hold
// nine label and value fields.
void PageDrawer::titleBlock() {
    const float Y0 = q_.Y0, A = q_.A, Lx = q_.L, W3 = q_.W3;
    outline(0, Y0, A, 1.4f);
    outline(Lx, Y0, A - Lx, 1.4f);
    // The inner rules come from overlapping outlines. The row boxes give the horizontal rules, and
    // the right edges of the narrower boxes give the vertical ones at A - W3 and A - 2 * W3. The
    // latter starts below the top row, so no rule cuts through the title.
    for (int k = 1; k <= 3; ++k) outline(Lx, Y0 + 0.35f * k, A - Lx, 0.35f);
    outline(Lx, Y0 + 0.35f, A - Lx - W3, 1.05f);
    outline(Lx, Y0 + 0.35f, A - Lx - 2 * W3, 1.05f);
    outline(Lx, Y0, A - Lx - W3, 0.35f);

    // With this flag the title, site, client, operator and coordinates come from the "Generic"
    // settings texts instead of the record.
    const bool generic = p_.gHideInfo;
    const std::string title = generic ? s_.text("Generic", "txtFileTitle") : d_.File_Title_NoExt();
    const int32_t titleSize = titleFontSize(title);
    text(title, Lx + 0.05f, above(Y0 + 0.05f, Y0 + 0.35f, title, titleSize, true), titleSize, true, false,
         2 * W3 - 0.05f);
    const std::string product = productTitle(d_.mode(), m_.gColorMode, m_.gO2Mode, d_.PresFlow());
    text(product, Lx + 2 * W3 + 0.025f, above(Y0 + 0.015f, Y0 + 0.35f, product, 11, true), 11, true);

    // The value goes on the line under its label. The line is the nominal one of the 10 point face
    // rather than the text layer's own advance. Where a face's ink would reach the row's lower
    // rule, the value moves up just clear of it, and the label above it just clear of the value
    // (never onto the upper rule); both keep their size.
    auto field = [&](int row, int cell, const std::string& label, const std::string& value, int32_t size = 10) {
        const float x = Lx + static_cast<float>(cell) * W3 + 0.05f, rowTop = Y0 + 0.35f * row;
        float y = rowTop + 0.025f;
        const float valueY = above(y + kHeaderLine, rowTop + 0.35f, value, size, true);
        // Without a value there is nothing to keep clear of, so the label stays at its nominal
        // place, as for "Max signal:" in colour mode.
        if (!value.empty()) {
            const display::DrawLayer::LabelInk valueInk = L_.InkOf(value, size, true);
            y = above(y, valueY + valueInk.top, label, 10, false, true);
            const display::DrawLayer::LabelInk labelInk = L_.InkOf(label, 10, false, true);
            // Ink offsets count from the text's y, so subtracting the label's ink top puts the ink
            // itself, not the text origin, at least kClear below the upper rule.
            y = std::max(y, rowTop + kClear - labelInk.top);
        }
        text(label, x, y, 10, false, true, W3 - 0.05f);
        text(value, x, valueY, size, true, false, W3 - 0.05f);
    };
    const std::string site = generic ? s_.text("Generic", "txtSiteName") : d_.Site();
    field(1, 0, "Site:", site, siteFontSize(site));
    field(2, 0, "Client / Job:", generic ? s_.text("Generic", "txtClientName") : d_.Client() + " / " + d_.JobNumber());
    field(3, 0, "Operator / Unit:",
          generic ? genericOperator(s_.text("Generic", "txtOperator"), m_.gColorMode, m_.gProcessMode)
                  : d_.Operator() + " / " + d_.RYN_Unit());
    std::string lat, lng;
    if (generic) {
        lat = s_.text("Generic", "txtLatitude") + " / WGS-84";
        lng = s_.text("Generic", "txtLongitude") + " / DG-3D";
    } else {
        lat = d_.Latitude().empty() ? "Unavailable / NA" : d_.Latitude() + " / " + d_.CoordSystem();
        lng = d_.Longitude().empty() ? "Unavailable / NA"
                                     : d_.Longitude() + " / " + fixCode(d_.QualityIndicator(), d_.Satellites());
    }
    field(1, 1, "Y Coord.(Lat-N) / System:", lat);
    field(2, 1, "X Coord.(Lng-E) / Fix:", lng);
    field(3, 1, "Elevation:",
          elevationText(d_.Altitude_Ft(), d_.Altitude_M(), d_.Metric(), s_.selectedIndex("AdvOptions", "optDepth_Secondary")));
    ProcessingCodes codes;
    codes.baseline = s_.checked("WaveMath", "chkBaseline");
    codes.customLandU = s_.checked("WaveMath", "chkCustomLandU");
    codes.valley = s_.checked("WaveMath", "chkValley");
    codes.lifetime = s_.checked("WaveMath", "chkLifetime");
    // One unchecked channel out of the four is enough to set the code.
    for (int c = 0; c < 4; ++c)
        if (!s_.checked("WaveMath", "chkChannel", c)) codes.channelOff = true;
    const HeaderField fd = finalDepthField(hideDepth_, m_.gMetric, d_.Depth_Max_Ft(), d_.Depth_Max_M(), codes);
    field(1, 2, fd.label, fd.value);
    field(2, 2, "Max signal:",
          m_.gColorMode ? std::string()
                        : maxSignalText(d_.Signal_MaxValue(), p_.SignalUnit, hideDepth_, m_.gMetric,
                                        d_.Signal_MaxDepth_Ft(), d_.Signal_MaxDepth_M()));
    // Month, day, hour and minute are padded to two digits. Seconds are left out and the zone text
    // closes the value.
    const core::DateTime& t = d_.Time_Start();
    field(3, 2, "Date & Time:",
          std::to_string(t.year) + "-" + two(t.month) + "-" + two(t.day) + " " + two(t.hour) + ":" + two(t.minute) + " " +
              d_.TimeZone());
}

void PageDrawer::logo() {
    auto exists = [](const std::string& p) {
        // The error_code overload does not throw for a path that cannot be examined. Such a path
        // counts as missing, and logoPath goes on to its next candidate.
        std::error_code ec;
        return std::filesystem::is_regular_file(p, ec);
    };
    const std::string path = logoPath(mode_, L_.gInverseColors, ex_.programFolder, ex_.dataRoot, exists);
    // The picture keeps a 350 to 250 ratio. Its full size is 1.3 high and 1.82 wide; where that
    // does not fit the cell with 0.05 on each side, the width is cut and the height follows. L =
    // 1.0 gives 0.9 by about 0.64.
    float h = 0.35f * 4 - 0.1f, w = h * 350 / 250;
    if (w + 0.1f > q_.L) {
        w = q_.L - 0.1f;
        h = w * 250 / 350;
    }
    L_.DrawPicture(path, (q_.L - w) / 2, q_.Y0 + (1.4f - h) / 2, w, h);
}

}  // namespace detail

}  // namespace output::page
