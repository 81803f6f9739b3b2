#pragma once
// The log header editor of the file utilities: selected INFO and GPS keys of a
// template log, the notes, and the admin edits (one-day shift of the times,
// depth shift below a depth, depth offset, depth multiplier, depth cutoff)
// written in place into one log or a list of logs.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/desktop.h"
#include "core/prompter.h"

namespace utilities {

class CurrentLog;

inline constexpr int kInfoRows = 8;

// What the editor's controls hold: the key rows, the notes row and the admin frame.
struct InfoEditValues {
    std::array<std::string, kInfoRows> keyNames;  // display names ("-" while no template is loaded)
    std::array<std::string, kInfoRows> values;
    std::array<bool, kInfoRows> modify{};
    std::array<bool, kInfoRows> rowEnabled{};

    std::string notesCaption;  // "Notes" once a template is loaded
    std::string notes;
    bool modifyNotes = false;
    bool notesEnabled = false;

    bool depthOffset = false;
    std::string offset = "-4";

    bool editDay = false;
    bool depthShift = false;
    std::string shiftAmount = "3";
    std::string shiftBelow = "16";
    bool depthMultiplier = false;
    std::string multiplier = "0.8";
    bool depthCutoff = false;
    std::string cutoff = "25.0";

    InfoEditValues() { keyNames.fill("-"); }
};

// Resets the key rows (caption "-", empty values, ticks cleared and disabled);
// the notes row and the admin options stay.
void InfoEdit_Clear(InfoEditValues& v);

// Fills the rows and the notes from a template log. False (error says why)
// when the file is not a readable raw log; the rows are then cleared.
bool InfoEdit_LoadTemplate(const std::string& path, InfoEditValues& v, std::string& error);

// The confirmation prompt of a save.
std::string InfoEdit_ConfirmText(bool cutoff);

struct InfoEditOutcome {
    bool confirmed = false;
    std::vector<std::string> edited;                           // targets written
    std::vector<std::pair<std::string, std::string>> failed;  // target, reason (the target is unchanged)
    std::vector<std::pair<std::string, std::string>> partly;  // target written, a later step failed: reason
    std::vector<std::string> cutoffLogs;                       // "_cutoff" logs written
};

// What a save needs besides the values.
struct InfoEditServices {
    core::Prompter& prompter;
    core::Desktop& desktop;
    CurrentLog* log = nullptr;          // the program's log, for the depth cutoff
    std::function<void()> beep;         // the system beep (empty list)
    std::function<void(bool)> busy;     // hourglass on/off
};

// One target's edit steps: backup, key writes (one rewrite of the file),
// trailer, cutoff, recycling of the backup. An empty result means success;
// otherwise the reason, and the backup (if one was made) is kept.
// *changed (when given) tells whether the log was rewritten, also when a later
// step (the cutoff) failed.
std::string InfoEdit_EditOne(const std::string& path, const InfoEditValues& v, InfoEditServices& s,
                             std::vector<std::string>* cutoffLogs = nullptr, bool* changed = nullptr);

// The Save action: ticked depth edits whose values are not finite numbers are
// refused first, with nothing asked or written; then the confirmation ("yes"),
// every target in order, and "Operation Complete" listing the edited logs, each
// log edited with a later step failed, and last each log that was not changed,
// with the reasons.
InfoEditOutcome InfoEdit_Save(const std::vector<std::string>& targets, const InfoEditValues& v,
                              InfoEditServices& s);

// After a save: a log written (whole or in part) has had its depth and time changes (depth shift,
// offset and multiplier, one-day shift); their ticks are cleared so that the next save, of this
// log or of the next template, does not apply them again. The values stay for another use.
void InfoEdit_ClearAppliedEdits(InfoEditValues& v, const InfoEditOutcome& outcome);

// --- the arithmetic of the admin edits, on single-precision values ---
struct DepthEdits {
    bool shift = false;
    float amount = 0, below = 0;
    bool offset = false;
    float offsetValue = 0;
    bool multiply = false;
    float factor = 1;
    bool any() const { return shift || offset || multiply; }

    // The ticked edits run one after the other in this order, each on the
    // depth list and the statistics the one before wrote.
    enum class Step { Shift, Offset, Multiply };
    std::vector<Step> steps() const;
    // One step on one value, in single precision.
    float apply(Step step, float d) const;
    // Empty when every ticked edit's values are finite numbers; else which is not.
    std::string problem() const;
};
// The caption of a step in messages: "depth shift", "depth offset", "depth multiplier".
const char* StepName(DepthEdits::Step step);
DepthEdits DepthEditsOf(const InfoEditValues& v);

// The number value of a text: the number at its start, "." as decimal sign, 0 when none.
float NumberValue(const std::string& text);

}  // namespace utilities
