/*
 * Registers the control panel's stored controls in the settings store under one section, each with
 * its starting text. TabLogic calls this at the start of its constructor, before it subscribes to
 * the store, so these starting values do not run its click handlers. Later reads and writes go by
 * the same names and indexes, which makes the spelling and the array sizes here a contract with
 * that code. Check boxes are declared with "0" or "1", and numbers are kept as text with "." as
 * the decimal point.
 */
#include "app/control_panel/tab_controls.h"

#include "core/control_declarer.h"
#include "core/settings.h"

namespace app {

void declareTabControls(core::Settings& settings) {
    core::ControlDeclarer d(settings, kTab);
    // Browse
    d.one("txtBrowse_File", "");
    // TabLogic watches Dir1 and txtBrowse_Filter, declared below, and a later write to either runs
    // its folder handler.
    d.one("drvList", "");
    d.one("Dir1", "");
    d.one("txtBrowse_Filter", "");
    d.one("lblBrowse_Count", "00");
    d.one("txtBrowse_FilterFolder", "");
    // GPS
    for (const char* n : {"txtGPS_UTC", "txtGPS_TimeElapsed", "txtGPS_NumSats", "txtGPS_HDOP", "txtGPS_DGPSAge",
                          "txtGPS_BaseStationID", "txtGPS_Alt", "txtGPS_Geoidal", "txtGPS_Latitude",
                          "txtGPS_Longitude", "txtGPS_LatitudeDec", "txtGPS_LongitudeDec", "txtGPS_East",
                          "txtGPS_North", "txtGPS_Zone", "txtGPS_NS", "txtGPS_NMEA"})
        d.one(n, "");
    d.options("optGPStoInfo", 3, 0);
    // The one check box in this list that starts ticked.
    d.one("chk_GPS_AutoElevation", "1");
    d.one("chkGPS_Filename", "0");
    d.one("chkGPS_Log", "0");
    d.options("optGPS_Clip", 2, 0);
    // Seven labels, indexes 0 to 6, because DepthUnits_Apply rewrites exactly that range on a
    // change of units. They start as "ft" to agree with option 0 of optDepthUnits, which stands
    // for feet.
    d.array("lblUnit", {"ft", "ft", "ft", "ft", "ft", "ft", "ft"});
    // Info
    for (const char* n : {"txtInfo_SiteName", "txtInfo_ClientName", "txtInfo_JobNumber", "txtInfo_Operator",
                          "txtInfo_LogNotes", "txtInfo_RYNUnit", "txtInfo_Latitude", "txtInfo_Longitude",
                          "txtInfo_Elevation", "txtInfo_CoordSystem", "txtInfo_SiteNameSt",
                          "txtInfo_ClientNameSt", "txtInfo_JobNumberSt", "txtInfo_OperatorSt", "txtInfo_RYNUnitSt",
                          "txtInfo_AcquireDateSt", "txtInfo_AcquireTimeSt", "txtInfo_LatitudeSt",
                          "txtInfo_LongitudeSt", "txtInfo_ElevationSt", "txtInfo_CoordSystemSt",
                          "txtInfo_LogNotesSt", "txtInfo_AcquireDate", "txtInfo_AcquireTime"})
        d.one(n, "");
    d.one("lblInfo_VersionSt", "");
    // Depth
    d.options("optDepthUnits", 2, 0);
    // This and txtConetoWindow are lengths in the chosen depth unit and are converted when it
    // changes: 4.00 in feet becomes 1.22 in metres. Their starting values therefore belong with
    // option 0 of optDepthUnits.
    d.one("txtRodLength", "4.00");
    d.one("txtConetoWindow", "0.00");
    d.options("optDepthType", 5, 0);
    d.one("txtEmulate_Increment", "0.1");
    d.one("chkEmulate_Fixed", "0");
    d.one("txtEmulate_Fixed", "10");
    d.one("lblEmulate", "Play/Pause (F8)");
    d.one("txtUniMeasCal", "9.92");
    d.one("chkPotReverse", "0");
    d.one("chkBlowCounts", "0");
    d.one("txtBlowCounts_Offset", "9.0");
    d.one("txtCustomDepthFactor", "1000");
    d.one("chkCyclic", "0");
    d.one("txtFceFactor", "1000");
    d.one("txtFCEID", "55");
    d.one("chkCyclicFCE", "0");
    d.options("optPCUfactor", 3, 0);
    d.one("txtPCUfactorCustom", "5.0");
    // The update timer fills these by position: 0 takes the raw string from the depth device, 1
    // the decoded number and 2 the counter value.
    d.array("txtRawDepth", {"", "", "-"});
    // Scaling
    d.array("chkManualScaleLog", {"0", "0", "0"});
    d.one("txtDepthMin", "0");
    d.one("txtDepthMax", "20");
    d.one("txtSignalMin", "0");
    d.one("txtSignalMax", "100");
    d.one("chkRElog", "0");
    d.array("txtElevScale", {"850", "800"});
    d.one("chk2ndScale_Rate", "0");
    d.array("txt2ndScale_Rate", {"0", "4"});
    d.one("chk2ndScale_Cond", "0");
    d.array("txt2ndScale_Cond", {"0", "1000"});
    d.one("chk2ndLog_Cond", "0");
    d.one("chk2ndScale_Hammer", "0");
    d.array("txt2ndScale_Hammer", {"0", "20"});
    d.one("chk2ndScale_Sctr", "0");
    d.array("txt2ndScale_Sctr", {"0", "100"});
    d.one("chk2ndScale_Fluor", "0");
    d.array("txt2ndScale_Fluor", {"0", "100"});
    // The conductivity log box is declared above beside its scale, so it is left out of this loop.
    for (const char* n : {"chk2ndLog_Rate", "chk2ndLog_Hammer", "chk2ndLog_Sctr", "chk2ndLog_Fluor"}) d.one(n, "0");
    // The last argument is the option chosen at the start. Here -1 matches none of the four
    // indexes, while the waveform scale below begins on its first option.
    d.options("optCalloutScale", 4, -1);
    d.options("optWaveformScale", 4, 0);
    d.one("txtCalloutMin", "0");
    d.one("txtCalloutMax", "500");
    d.one("chkWave_FixScale_Clr", "0");
    d.array("txtWaveScale_Clr", {"0", "150000"});
    d.one("chkColor_PlotReflect", "0");
    d.one("lblColor_PlotYlabel", "CPS");
    // Hardware
    d.indexed("lblHardware", {{0, "Oscilloscope"}, {1, "Depth - Emulation"}, {3, "GPS"}, {4, "Aux"}});
    d.indexed("labelHardware", {{2, "Display"}});
    d.one("txtComm_Scope", "");
    d.one("txtComm_Depth", "5");
    d.one("txtComm_Display", "6");
    d.one("txtComm_GPS", "7");
    d.one("txtComm_Aux1", "8");
    d.array("txtCutOffTime", {"000.0", "000.0", "000.0", ""});
    d.one("chkConductivity", "0");
    d.one("chkConductivity_NoLaser", "0");
    d.array("txtConductivity_Constant", {"305", "685", "-30"});
    d.one("txtConductivity_Offset", "7.5");
    // Index 0 shows the raw conductivity with three decimals and index 1 the computed one as a
    // whole number, the same formats the update timer writes.
    d.array("txtRawCond", {"0.000", "0"});
    d.options("optMode", 3, 0);
    d.one("chkPhosph", "0");
    d.one("chkContinuous", "0");
    d.one("chkAutoEnd", "0");
    d.one("txtAutoEnd", "3.5");
    d.one("chkPellarin", "0");
    d.array("txtPFscale", {"60", "75", "100"});
    d.array("txtColor_IntTime", {"128", "128"});
    d.array("txtColor_Avg", {"1", "1"});
    d.array("txtColor_Boxcar", {"10", "10"});
    d.array("txtColor_StrobeInterval", {"2", "2", "500.0"});
    d.one("chkColorHalf", "0");
    // Hidden frames outside the tabs
    d.one("chkWave_FixScale", "0");
    d.array("txtWaveScale", {"0", "500"});
    d.one("txtActon_Comm", "8");
    d.one("txtActon_Wavelength", "600.0");
}

}  // namespace app
