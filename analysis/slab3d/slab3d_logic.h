#pragma once
// What the "3D Slab" window does, free of widgets: the boring list, Load Logs,
// Import Coordinates, the output folder, Run, the project file and the
// window's section [3Dslab] of the options file. The controls live in the
// settings store (section "3Dslab"); the window binds its widgets to them and
// shows list() and selected(). Questions, messages and file picks go through
// the prompter. The boring set belongs to the caller and outlives the window.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/slab3d/slab3d.h"
#include "core/regional.h"

namespace core {
class Prompter;
class Settings;
class cInifile;
}  // namespace core

namespace slab3d {

// The settings store's section of the window.
inline constexpr const char* k3DslabSection = "3Dslab";

// Declares the stored controls of the window with their design values.
void declare3DslabControls(core::Settings& settings);
// The writer's options as the controls hold them.
slab3d::SlabOptions slabOptionsFrom(const core::Settings& settings);
// Puts options (from a project) into the controls.
void storeSlabOptions(core::Settings& settings, const slab3d::SlabOptions& options);
// Appends "description (pattern)|pattern" to a dialog filter, after a "|"
// when the filter is not empty.
void AddFilter(std::string& filter, const std::string& description, const std::string& pattern);

class Slab3DLogic {
  public:
    // optionsIni: the options file that keeps [3Dslab]. Declares the controls;
    // Load3DSlabSettings restores them.
    Slab3DLogic(core::Prompter& prompter, core::Settings& settings, core::cInifile& optionsIni,
                slab3d::BoringSet& set);

    // Called after the list or the selection changed.
    std::function<void()> onListChanged;
    // Called around a run (true before, false after): the hourglass pointer.
    std::function<void(bool)> onBusy;
    // The clock of the run's time stamps.
    std::function<core::DateTime()> clock;

    // Opening: the stored section, then the boxes that always start empty. The
    // boring set is not touched; the restored site start depth counts.
    void Load3DSlabSettings();
    // Closing: writes the section (once).
    void Save3DSlabSettings();

    // The list: the boring set's file names, in boring order.
    const std::vector<std::string>& list() const { return list_; }
    int selected() const { return selected_; }
    const std::string& lastFolder() const { return lastFolder_; }
    const std::string& runName() const { return runName_; }

    // Refills the list and the folder box from the boring set.
    void FillList();
    // Empties the list and the folder box; the boring set stays.
    void ClearList();
    // Shows boring index in the boring boxes (out of range: nothing).
    void Select(int index);
    // Typed start depths: the selected boring's (ignored without one) and the site's.
    void StartDepthBoringTyped(const std::string& text);
    void StartDepthSiteTyped(const std::string& text);

    // Load Logs: false when cancelled (at the question or the dialog).
    bool LoadLogs();
    // Import Coordinates: false when cancelled or refused (with a message).
    bool ImportCoordinates();
    // The output folder; cancelling empties the box.
    void PickOutputFolder();

    struct RunResult {
        bool completed = false;       // the export's file(s) are complete
        bool projectWritten = false;  // the run's project file was written
        std::int32_t rows = -1;       // rows of a single CSV; -1 for a time series
    };
    // Run: one CSV, or the time series; a completed run writes the project
    // "<output folder>/<run name>.lif.evsprj.txt".
    RunResult Run();

    // Project Load and Save: false when cancelled or refused (with a message).
    bool ProjectLoad();
    bool ProjectSave();

  private:
    void changed() const;
    void message(const std::string& text) const;

    core::Prompter& prompter_;
    core::Settings& settings_;
    core::cInifile& optionsIni_;
    slab3d::BoringSet& set_;
    std::vector<std::string> list_;
    int selected_ = -1;
    std::string lastFolder_;
    std::string runName_;
    bool saved_ = false;
};

}  // namespace slab3d
