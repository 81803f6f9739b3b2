#pragma once
// Plot schemes: saved sets of the five callouts of a log, one section
// "PLOT_<n>" each, in the plot-scheme file beside the raw log (".lif.plt",
// ".clr.plt", ".o2.plt"). The same file holds the extra-plot links
// ("ExtraPlots") and the stored baseline.
//
// A new scheme is numbered after the highest PLOT number in the file, so no
// stored scheme is ever overwritten; a scheme identical to a stored one is
// not written again.
//
// The callout window's boxes are settings of the window "Callout": the
// caption boxes txtWave(i), the note boxes txtNote(i) and the Note ticks
// chkTxt(i). What loading does to the display comes through PlotFileHooks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "logfiles/file_io.h"

namespace modFileIO {

// The display, cursor and windows as plot-scheme, extra-plot and pressure
// and flow loading drive them. Every member is the program's to bind (a binding that
// leaves one out does not compile); tests start from a quiet double.
class PlotFileHooks {
  public:
    virtual ~PlotFileHooks() = default;
    virtual void Callouts_Clear(int /*mode*/) = 0;
    virtual void Wave_PlotREorBlank(int /*index*/) = 0;
    virtual void Wave_PlotColorRef(int /*index*/) = 0;
    virtual void Cursor_ShowIndex(std::int16_t /*first*/, std::int16_t /*last*/, int /*rangeFlag*/) = 0;
    virtual void Cursor_GoToDepth(float /*top*/, float /*bottom*/, int /*rangeFlag*/) = 0;
    virtual void Callout_Capture(int /*slot*/, int /*mode*/) = 0;
    virtual void Callout_SetCaption(int /*slot*/) = 0;
    // frmPlotChoice: shown modeless with its list and the entry selected.
    virtual void showPlotChoice(const std::vector<std::string>& /*entries*/, int /*selected*/) = 0;

    // --- extra plots ---
    virtual void beep() = 0;
    // The initial folder of the open dialog (gInitFile), set to gInitDir when empty.
    virtual std::string openDialogFolder() = 0;
    // frmExtraPlot: shows the file, field and header counts and waits, letting
    // events run, for OK / Cancel. nullopt on Cancel; otherwise the window's
    // file, column list, title and HVC tick.
    struct ExtraPlotChoice {
        std::string file, cols, title;
        bool hvc = false;
    };
    virtual std::optional<ExtraPlotChoice> askExtraPlot(const std::string& /*file*/, int /*fields*/,
                                                        int /*headers*/) = 0;
    virtual void closeExtraPlotWindow() = 0;

    // --- pressure and flow import ---
    // Lets events run for about ms milliseconds (the pauses between the loads).
    virtual void wait(int /*ms*/) = 0;
};

// The plot-scheme file of the open log ("" when the path has not the mode's raw extension).
std::string PlotFilePath(const Context& ctx);
std::string PlotFilePath_Color(const Context& ctx);

// "Note <i+1>:" CR: the page prefix of a callout note, and its removal.
std::string CalloutNotePrefix(int slot);
std::string StripPagePrefix(const std::string& note);

// Saves the current callouts as a new scheme unless an identical one is stored.
// quiet: no label question. Returns the section written, "" when none was.
std::string SavePlotScheme(Context& ctx, bool& quiet);

// Loads scheme n (section "PLOT_<n>") into the callouts.
void LoadPlotScheme(Context& ctx, PlotFileHooks& hooks, std::int32_t& n);
void LoadPlotScheme_Color(Context& ctx, PlotFileHooks& hooks, std::int32_t& n);

// After a log has been opened: clears the callouts, imports the pressure and
// flow plots (LIF and oxygen), loads a scheme or offers the choice, reloads
// the linked extra plots.
void LoadPlotFile_LIF(Context& ctx, PlotFileHooks& hooks, bool& quiet);
void LoadPlotFile_Color(Context& ctx, PlotFileHooks& hooks, bool& quiet);

// Declares the callout window's boxes (txtWave, txtNote, chkTxt 0..4) and the
// replay-loop box with their design values, where their windows have not.
void declarePlotSchemeControls(core::Settings& settings);

// The entries of the plot choice list for the file gLogIni names.
std::vector<std::string> PlotChoiceEntries(Context& ctx);

}  // namespace modFileIO
