/*
 * Registers the start value of each control panel control with the settings store, under the
 * section "Tab". A fixed table supplies name, array index and value as text, and one loop walks it
 * from top to bottom, numbering the controls as it goes. The order of the table is therefore data
 * in its own right: moving a row can change the positions handed to the store.
 */
#include "display/plots/display_settings.h"

#include "core/settings.h"

#include <initializer_list>

namespace display {

namespace {

// One row stands for one control, or for one element of a control array; an array needs a row per
// element.
struct Entry {
    const char* name;
    // -1 marks a control that stands alone; elements of an array carry their own index from 0.
    // Indices may have gaps, as lblHardware goes from 1 to 3, because the number is passed on as
    // written and not counted.
    int index;
    // Kept as text whatever the control holds: option buttons use "True" and "False", check boxes
    // "1" and "0", and text boxes their exact wording, so "4.00" keeps its decimals. When changing
    // the default of an option group, move its "True" to another row instead of adding a second
    // one.
    const char* value;
};

}  // namespace

// Rows of one array should stay next to each other, because the loop at the end gives neighbours
// of the same name one position. A new control put in the middle raises the position of those
// after it by one, while a further element added beside its array leaves them as they are.
void declareControlPanelControls(core::Settings& s) {
    // In the order of the tabs: Browse, GPS, Info, Depth, Scaling, Hardware, then the hidden frames.
    static const Entry entries[] = {
        // Browse
        {"txtBrowse_File", -1, ""},
        {"txtBrowse_Filter", -1, ""},
        {"lblBrowse_Count", -1, "00"},
        {"txtBrowse_FilterFolder", -1, ""},
        // GPS
        {"optGPStoInfo", 0, "True"},
        {"optGPStoInfo", 1, "False"},
        {"optGPStoInfo", 2, "False"},
        {"chk_GPS_AutoElevation", -1, "1"},
        {"chkGPS_Filename", -1, "0"},
        {"chkGPS_Log", -1, "0"},
        {"optGPS_Clip", 0, "True"},
        {"optGPS_Clip", 1, "False"},
        // Info
        {"lblInfo_VersionSt", -1, ""},
        // Depth
        {"optDepthUnits", 0, "True"},
        {"optDepthUnits", 1, "False"},
        {"txtRodLength", -1, "4.00"},
        {"txtConetoWindow", -1, "0.00"},
        {"lblUnit", 0, "ft"},
        {"lblUnit", 1, "ft"},
        {"lblUnit", 2, "ft"},
        {"lblUnit", 3, "ft"},
        {"lblUnit", 4, "ft"},
        {"lblUnit", 5, "ft"},
        {"lblUnit", 6, "ft"},
        {"optDepthType", 0, "True"},
        {"optDepthType", 1, "False"},
        {"optDepthType", 2, "False"},
        {"optDepthType", 3, "False"},
        {"optDepthType", 4, "False"},
        {"txtEmulate_Increment", -1, "0.1"},
        {"chkEmulate_Fixed", -1, "0"},
        {"txtEmulate_Fixed", -1, "10"},
        {"txtUniMeasCal", -1, "9.92"},
        {"chkPotReverse", -1, "0"},
        {"chkBlowCounts", -1, "0"},
        {"txtBlowCounts_Offset", -1, "9.0"},
        {"txtCustomDepthFactor", -1, "1000"},
        {"chkCyclic", -1, "0"},
        {"txtFceFactor", -1, "1000"},
        {"txtFCEID", -1, "55"},
        {"chkCyclicFCE", -1, "0"},
        {"optPCUfactor", 0, "True"},
        {"optPCUfactor", 1, "False"},
        {"optPCUfactor", 2, "False"},
        {"txtPCUfactorCustom", -1, "5.0"},
        {"txtRawDepth", 0, ""},
        {"txtRawDepth", 1, ""},
        {"txtRawDepth", 2, "-"},
        // Scaling
        {"chkManualScaleLog", 0, "0"},
        {"txtDepthMin", -1, "0"},
        {"txtDepthMax", -1, "20"},
        {"chkManualScaleLog", 1, "0"},
        {"txtSignalMin", -1, "0"},
        {"txtSignalMax", -1, "100"},
        {"chkRElog", -1, "0"},
        {"chkManualScaleLog", 2, "0"},
        {"txtElevScale", 0, "850"},
        {"txtElevScale", 1, "800"},
        {"chk2ndScale_Rate", -1, "0"},
        {"txt2ndScale_Rate", 0, "0"},
        {"txt2ndScale_Rate", 1, "4"},
        {"chk2ndScale_Cond", -1, "0"},
        {"txt2ndScale_Cond", 0, "0"},
        {"txt2ndScale_Cond", 1, "1000"},
        {"chk2ndLog_Cond", -1, "0"},
        {"chk2ndScale_Hammer", -1, "0"},
        {"txt2ndScale_Hammer", 0, "0"},
        {"txt2ndScale_Hammer", 1, "20"},
        {"chk2ndScale_Sctr", -1, "0"},
        {"txt2ndScale_Sctr", 0, "0"},
        {"txt2ndScale_Sctr", 1, "100"},
        {"chk2ndScale_Fluor", -1, "0"},
        {"txt2ndScale_Fluor", 0, "0"},
        {"txt2ndScale_Fluor", 1, "100"},
        {"chk2ndLog_Rate", -1, "0"},
        {"chk2ndLog_Hammer", -1, "0"},
        {"chk2ndLog_Sctr", -1, "0"},
        {"chk2ndLog_Fluor", -1, "0"},
        // No callout scale is chosen at design; the options restore selects "Auto - Full Waveform".
        {"optCalloutScale", 0, "False"},
        {"optCalloutScale", 1, "False"},
        {"optCalloutScale", 2, "False"},
        {"optCalloutScale", 3, "False"},
        {"optWaveformScale", 0, "True"},
        {"optWaveformScale", 1, "False"},
        {"optWaveformScale", 2, "False"},
        {"optWaveformScale", 3, "False"},
        {"txtCalloutMin", -1, "0"},
        {"txtCalloutMax", -1, "500"},
        {"chkWave_FixScale_Clr", -1, "0"},
        {"txtWaveScale_Clr", 0, "0"},
        {"txtWaveScale_Clr", 1, "150000"},
        {"chkColor_PlotReflect", -1, "0"},
        {"lblColor_PlotYlabel", -1, "CPS"},
        // Hardware
        {"lblHardware", 0, "Oscilloscope"},
        {"lblHardware", 1, "Depth - Emulation"},
        {"lblHardware", 3, "GPS"},
        {"lblHardware", 4, "Aux"},
        {"txtCutOffTime", 0, "000.0"},
        {"txtCutOffTime", 1, "000.0"},
        {"txtCutOffTime", 2, "000.0"},
        {"chkConductivity", -1, "0"},
        {"chkConductivity_NoLaser", -1, "0"},
        {"txtConductivity_Constant", 0, "305"},
        {"txtConductivity_Constant", 1, "685"},
        {"txtConductivity_Constant", 2, "-30"},
        {"txtConductivity_Offset", -1, "7.5"},
        {"txtRawCond", 0, "0.000"},
        {"txtRawCond", 1, "0"},
        {"optMode", 0, "True"},
        {"optMode", 1, "False"},
        {"optMode", 2, "False"},
        {"chkPhosph", -1, "0"},
        {"chkContinuous", -1, "0"},
        {"chkAutoEnd", -1, "0"},
        {"txtAutoEnd", -1, "3.5"},
        {"chkPellarin", -1, "0"},
        {"txtPFscale", 0, "60"},
        {"txtPFscale", 1, "75"},
        {"txtPFscale", 2, "100"},
        {"txtColor_IntTime", 0, "128"},
        {"txtColor_IntTime", 1, "128"},
        {"txtColor_Avg", 0, "1"},
        {"txtColor_Avg", 1, "1"},
        {"txtColor_Boxcar", 0, "10"},
        {"txtColor_Boxcar", 1, "10"},
        {"txtColor_StrobeInterval", 0, "2"},
        {"txtColor_StrobeInterval", 1, "2"},
        {"txtColor_StrobeInterval", 2, "500.0"},
        {"chkColorHalf", -1, "0"},
        // Hidden frames
        {"chkWave_FixScale", -1, "0"},
        {"txtWaveScale", 0, "0"},
        {"txtWaveScale", 1, "500"},
        {"txtActon_Comm", -1, "8"},
        {"txtActon_Wavelength", -1, "600.0"},
    };
    // Raised before its first use, so positions start at 1.
    int position = 0;
    // No row has an empty name, so the first row always counts as a new control. Later this points
    // at the names in the static table, which outlive the loop, so no copy is needed.
    const char* previous = "";
    for (const Entry& e : entries) {
        // Compares the characters, not the pointers, since equal literals need not share an
        // address. The first four rows get positions 1 to 4, the three optGPStoInfo rows share 5,
        // and chk_GPS_AutoElevation gets 6. Only the row just before is looked at, so
        // chkManualScaleLog, whose elements are separated by other controls, takes a new position
        // each time it appears.
        if (std::string(previous) != e.name) ++position;
        previous = e.name;
        // Name and index together tell the elements of an array apart, as their position is the
        // same within a run.
        s.declareDefault("Tab", position, e.name, e.index, e.value);
    }
}

}  // namespace display
