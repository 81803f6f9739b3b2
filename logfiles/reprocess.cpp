// Reprocessing of an opened fluorescence or oxygen log, the RE's row after a
// load and the Dravlin colour scale.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <stdexcept>

#include "core/number_text.h"
#include "core/regional.h"
#include "core/waveform.h"
#include "logfiles/log_open.h"

namespace modFileIO {

namespace {

// Sums are done in double and rounded to float once, at the end.
float single(double v) { return static_cast<float>(v); }

// The replay delay: the text box's number forced into 10..10000 ms.
float replayDelay(const core::Settings& s) {
    // A box holding 5 gives 10 ms, 50 stays 50, and 20000 gives 10000.
    float d = core::modTools::TextBoxToSingle(s.text("AdvOptions", "txtDelayTime"));
    if (d > 10000.0f) d = 10000.0f;
    if (d < 10.0f) d = 10.0f;
    return d;
}

// Both numbers are padded to the width chosen from n, so the text keeps its length while i grows:
// point 7 of 250 shows as "007 / 250".
std::string counter(std::int32_t i, std::int32_t n) {
    const std::string pattern = ProgressPattern(n);
    return core::formatNumber(static_cast<double>(i), pattern) + " / " + core::formatNumber(static_cast<double>(n), pattern);
}

// The cancel box wins over the replay box. Both are read afresh at each call, so a click handled
// during the wait of one point takes effect at the next.
bool replaying(const core::Settings& s) {
    return s.checked("AdvOptions", "chkReplay") && !s.checked("AdvOptions", "chkReplay_Cancel");
}

// Replay: shows point i, then waits in the event loop (and on while paused).
void showReplayPoint(Context& ctx, OpenDisplay& ui, std::int32_t i, float delay) {
    auto& a = ctx.arrays;
    ui.defaultPointer();
    // DataPoints holds the upper point index, so the plots see the log as if it ended at point i.
    // The callers set it back to the last point when their pass is over.
    ctx.data.DataPoints(i);
    // Copies the whole table row, so the caller must have made gDataRow at least as long as the
    // table has columns.
    for (std::int32_t k = 0; k < a.gDataTable.itemCount(); ++k) a.gDataRow[static_cast<size_t>(k)] = a.gDataTable(k, i);
    ui.Log_PlotAll();
    ui.Wave_Plot(false);
    ui.Readout_Depth(a.gDataRow[0]);
    ui.Readout_Signal(a.gDataRow[1]);
    ui.wait(static_cast<std::int32_t>(std::nearbyint(delay)));
    while (ctx.settings.checked("AdvOptions", "chkReplay_Pause")) ui.wait(20);
}

}  // namespace

// The limits lie one below a power of ten: 98 still gets two digits, 99 already three, and 9999 or
// more gets five.
std::string ProgressPattern(std::int32_t n) {
    if (n < 99) return "00";
    if (n < 999) return "000";
    if (n < 9999) return "0000";
    return "00000";
}

// Rebuilds the data and channel tables from the stored waveforms. Each point goes through the same
// three steps, correctBaseline, processCopy and store, and the settings pick the loop that drives
// them: blocks whose fits run side by side, plain point by point, or waves analysed side by side
// without fits. All three must store the points in order. The averages, the plots and the decay
// text file follow once every point is stored. It throws when a service or table it needs is not
// there.
void Reprocess_AllWaves(Context& ctx, OpenServices& svc) {
    auto& a = ctx.arrays;
    auto& d = ctx.data;
    const auto& m = ctx.modes;
    const auto& s = ctx.settings;
    core::cRYN_Waveform& wave = svc.wave;
    OpenDisplay& ui = svc.display;

    // Preparation.
    const float delay = replayDelay(s);
    // store only ever raises these two maxima, so they must start from zero or the peak of an
    // earlier pass would survive.
    d.Scatter_Max(0.0f);
    d.Fluor_Max(0.0f);
    // The scale is built from the scatter column, which this pass may rewrite; it stays off until
    // DV_ColorScale builds it again.
    a.gDVColorScaleOn = false;
    const bool reNorm = s.checked("WaveMath", "chkREnorm");
    const bool baseline = s.checked("AdvOptions", "chkBaselineCorrect");
    // In oxygen mode no decay is fitted even with lifetime on. The progress text and the tau file
    // depend on gLifetimeOn alone, so the file then holds just its heading.
    const bool lifetime = m.gLifetimeOn && !m.gO2Mode;
    if (m.gLifetimeOn && svc.fits == nullptr) throw std::logic_error("decay fitting is on but no fit service is wired");

    // Upper point index, read once; the tables the loop writes must cover it.
    const std::int32_t last = a.gWaveMatrix.pointCount() - 1;
    const std::int32_t samples = a.gWaveMatrix.itemCount();
    // Refused before the loops, which index these tables without further checks. An empty matrix
    // gives last = -1, passes the two point checks, and no point is processed.
    if (a.gDataTable.pointCount() <= last || a.gChannelTable.pointCount() <= last || a.gDataTable.itemCount() < 4)
        throw std::runtime_error("the data table does not cover every stored waveform");
    // The scatter, fluorescence and inverted colour columns are written only when the table is
    // wide enough for them.
    const bool dravlin = m.dravlin() && a.gDataTable.itemCount() > core::kColColorInvert;
    const std::int16_t n16 = static_cast<std::int16_t>(last);

    std::string tauText;
    if (m.gLifetimeOn) {
        // The twelve headings must keep the order in which store appends its values to a row.
        tauText = "Depth\tRE_Norm\tRE_Fit\tCH1-A\tCH1-Tau\tCH2-A\tCH2-Tau\tCH3-A\tCH3-Tau\tCH4-A\tCH4-Tau\t<Tau Avg>\r\n";
        if (!s.checked("AdvOptions", "chkReplay")) ui.progressShow();
        ui.progressInfo("Computing Individual Channel Decay");
        ui.progressText(counter(0, n16));
    }
    const bool classify = svc.classifier != nullptr && svc.classifier->visible();
    if (classify) svc.classifier->MyClear(d.File_Title_NoExt());

    // The RE's fit fixes the channel factors that the normalised fits of this
    // pass use. A pass that fits no point leaves what that fit would leave for
    // later fits (the normalisation switch off) without running it.
    if (svc.fits != nullptr && !a.gREWave.empty()) {
        if (lifetime) {
            // The result itself is dropped; the fit is run for what it leaves behind in the
            // service.
            core::DecayFitResult re;
            svc.fits->Fit_AllChannels(a.gREWave, false, true, true, re);
        } else {
            svc.fits->normalisationOff();
        }
    }

    // Custom units and clipping.
    const bool customUnits = s.checked("WaveMath", "chkCustomUnits");
    std::array<double, 4> cu{};
    for (int k = 0; k < 4; ++k) cu[static_cast<size_t>(k)] = core::modTools::TextBoxToSingle(s.text("WaveMath", "txtCustomUnit", k));
    const bool clip = s.checked("AdvOptions", "chkSignal_Clip");
    const float clipValue = core::modTools::TextBoxToSingle(s.text("AdvOptions", "txtSignal_Clip_Value"));
    const std::int32_t cols = a.gDataTable.itemCount();
    // Grown but not shortened: showReplayPoint writes one value for each table column.
    if (static_cast<std::int32_t>(a.gDataRow.size()) < cols) a.gDataRow.resize(static_cast<size_t>(cols), 0.0f);
    // Marks already present are kept and new points start unmarked. The classifier is handed this
    // list with the point's index.
    if (a.gPointCut.size() < static_cast<size_t>(last + 1)) a.gPointCut.resize(static_cast<size_t>(last + 1), false);

    // Outside a replay no events run during the pass, so the replay boxes are
    // read once; while replaying they are read at every point.
    const bool replayAtStart = replaying(s);

    // Starting at zero means that a log with only negative signals reports a maximum of 0.
    float largest = 0.0f;
    // 1. Baseline: the mean of samples 2..25 taken off the stored waveform itself.
    auto correctBaseline = [&](std::int32_t i) {
        // Changes the matrix, not a copy, so each loop below must call it just once for a point.
        // Index 25 must exist, hence at least 26 samples.
        if (baseline && samples >= 26) SubtractEarlyMean(a.gWaveMatrix.point(i));
    };
    // 2. Process a copy.
    auto processCopy = [&](std::int32_t i) {
        // The processor gets gWave, so whatever it does to its argument does not reach the stored
        // waveform. gWave holds point i until the next call.
        const std::span<const float> stored = a.gWaveMatrix.point(i);
        a.gWave.assign(stored.begin(), stored.end());
        wave.Process_Wave(a.gWave);
    };
    // 3. The point's figures from the processor's results.
    // fitted: the point's decay fit when it was done beforehand.
    auto store = [&](std::int32_t i, const core::DecayFitResult* fitted = nullptr) {
        float fitSignal = 0.0f;
        // In oxygen mode the signal and colour columns keep the values they came with; the largest
        // signal is then taken from those, and the channel areas are still renewed.
        if (!m.gO2Mode) {
            // First values from the processor. With lifetime on, the fit replaces the colour
            // further down, and the final signal is written after the units and the clipping.
            a.gDataTable(core::kColSignal, i) = wave.Wave_Signal();
            a.gDataTable(core::kColColor, i) = wave.Wave_Color();
            if (lifetime) {
                core::DecayFitResult r;
                // Without a fit done beforehand the point is fitted from gWave, so processCopy(i)
                // must have been the last one to fill it.
                if (fitted)
                    r = *fitted;
                else
                    svc.fits->Fit_AllChannels(a.gWave, reNorm, false, true, r);
                // A copy, since the areas are scaled in place below.
                std::array<float, 4> X = r.Area;
                const double dt = wave.Wave_DeltaX();
                if (m.dravlin()) {
                    // Each of these is a divisor in the ratio below; a zero in any of them gives a
                    // signal of 0 instead of infinity or NaN.
                    if (wave.RE_FluorSum() == 0.0f || wave.RE_ScatSum() == 0.0f || X[0] == 0.0f) {
                        fitSignal = 0.0f;
                    } else {
                        // Channels 2 to 4 are summed as fluorescence and channel 1 is the scatter,
                        // each relative to the RE's sum. With dt * 1e9 = 1, areas 2, 1, 1, 2, an
                        // RE fluorescence of 8 and an RE scatter of 4, both ratios are 0.5 and the
                        // signal is 100.
                        const double fluor = (static_cast<double>(X[1]) + X[2] + X[3]) * dt * 1e9 / wave.RE_FluorSum();
                        const double scat = static_cast<double>(X[0]) * dt * 1e9 / wave.RE_ScatSum();
                        fitSignal = single(fluor / scat * 100.0);
                    }
                } else {
                    fitSignal = single((static_cast<double>(X[0]) + X[1] + X[2] + X[3]) * dt * 1e9 /
                                       wave.RE_Area(true) * 100.0);
                    // Rescales the percentage so that 91.7 reads as 100; 45.85, for example,
                    // becomes 50.
                    fitSignal = single(fitSignal / 91.7 * 100.0);
                }
                // Scales the areas by the largest: 2, 4, 1, 1 become 0.5, 1, 0.25, 0.25. When none
                // is above zero the divisor is 1, which avoids dividing by zero.
                float M = std::max({0.0f, X[0], X[1], X[2], X[3]});
                if (M == 0.0f) M = 1.0f;
                for (float& x : X) x = single(static_cast<double>(x) / M);
                std::int32_t inv = 0;
                a.gDataTable(core::kColColor, i) =
                    static_cast<float>(wave.Wave_CalcColor(std::span<const float, 4>(X), inv, true, true));
                ui.progressText(counter(i, n16));

                // The row takes the processor's signal and the fitted one side by side, both
                // before custom units and clipping, so the text file does not follow those
                // settings.
                tauText += core::regional::formatGeneral(a.gDataTable(core::kColDepth, i)) + "\t" +
                           core::regional::formatGeneral(wave.Wave_Signal()) + "\t" +
                           core::regional::formatGeneral(fitSignal);
                for (int c = 0; c < 4; ++c)
                    tauText += "\t" + core::regional::formatGeneral(r.A[static_cast<size_t>(c)]) + "\t" +
                               core::regional::formatGeneral(r.Tau[static_cast<size_t>(c)]);
                tauText += "\t" + core::regional::formatGeneral(r.TauAvg) + "\r\n";

                // Must stay ahead of the signal stage: outside Dravlin mode reValue is read from
                // the signal column, which still holds the processor's own signal here. The colour
                // is already the one from the fit.
                if (classify) {
                    svc.classifier->MyMode(m.gProcessMode);
                    const float reValue = m.dravlin() ? single(static_cast<double>(wave.Wave_FluorSum()) /
                                                               wave.RE_FluorSum(true) * 100.0)
                                                      : a.gDataTable(core::kColSignal, i);
                    const auto colour = static_cast<std::int32_t>(std::nearbyint(a.gDataTable(core::kColColor, i)));
                    svc.classifier->MyClassify(r.A, r.Tau, r.TauAvg, reValue, i, colour, a.gPointCut);
                }
            }
            // Signal stage.
            float sig = lifetime ? fitSignal : wave.Wave_Signal();
            if (customUnits) {
                const double x = sig;
                // The fourth box holds the cubic factor; the first three are the square, linear
                // and constant terms. With boxes 0, 1000, -600 and 0, a signal of 2 becomes 1000 *
                // 2 - 600 = 1400.
                sig = single(cu[3] * std::pow(x, 3) + cu[0] * std::pow(x, 2) + cu[1] * x + cu[2]);
            }
            // Clipping comes after the conversion, so the limit is compared in custom units when
            // those are on.
            if (clip && sig > clipValue) sig = clipValue;
            a.gDataTable(core::kColSignal, i) = sig;
        }
        if (a.gDataTable(core::kColSignal, i) > largest) largest = a.gDataTable(core::kColSignal, i);

        a.gChannelTable(0, i) = wave.Wave_Area_Ch1();
        a.gChannelTable(1, i) = wave.Wave_Area_Ch2();
        a.gChannelTable(2, i) = wave.Wave_Area_Ch3();
        a.gChannelTable(3, i) = wave.Wave_Area_Ch4();

        if (dravlin) {
            // Both sums are percentages of the RE's own sums, and the maxima below follow them
            // over the pass.
            const float scat = single(static_cast<double>(wave.Wave_ScatSum()) / wave.RE_ScatSum(true) * 100.0);
            const float fluor = single(static_cast<double>(wave.Wave_FluorSum()) / wave.RE_FluorSum(true) * 100.0);
            a.gDataTable(core::kColScatter, i) = scat;
            a.gDataTable(core::kColFluor, i) = fluor;
            a.gDataTable(core::kColColorInvert, i) = static_cast<float>(wave.Wave_ColorInvert());
            if (scat > d.Scatter_Max()) d.Scatter_Max(scat);
            if (fluor > d.Fluor_Max()) d.Fluor_Max(fluor);
        }

        // Replay: show the point, then wait in the event loop.
        if (replayAtStart && replaying(s)) showReplayPoint(ctx, ui, i, delay);
    };

    // A replay is kept out because it must show each point before the next one is processed.
    if (lifetime && !replayAtStart && samples > 0 && svc.fits->fitsSideBySide()) {
        // Each point's fit depends on its processed copy alone, so the fits of
        // a block of points run side by side: the block is processed once for
        // its copies, fitted, then processed again from the same processor
        // state point by point as it is stored, so everything but the fits
        // happens in the order of the loop below. A block in which the
        // processor's channel boundaries move (or whose processing fails) is
        // done point by point.
        constexpr std::int32_t kBlock = 256;
        // The block's processed copies lie one behind the other. With 1000 samples and a block
        // starting at 256, point 258 begins at offset 2000.
        std::vector<float> copies;
        std::vector<core::DecayFitResult> fits;
        std::vector<char> fitted;
        // What must stay the same over a block for its fits to run together: the front index, the
        // three channel limits and the sample spacing, compared exactly.
        const auto boundaries = [&] {
            return std::array<float, 5>{static_cast<float>(wave.Cutoff_FrontIndex()),
                                        static_cast<float>(wave.Cutoff_lIndex(0)),
                                        static_cast<float>(wave.Cutoff_lIndex(1)),
                                        static_cast<float>(wave.Cutoff_lIndex(2)), wave.Wave_DeltaX()};
        };
        for (std::int32_t from = 0; from <= last; from += kBlock) {
            // With last = 599 the blocks are 0 to 255, 256 to 511 and a short one from 512 to 599.
            const std::int32_t to = std::min(from + kBlock, last + 1);  // exclusive
            const auto n = static_cast<size_t>(to - from);
            // The first run through the block changes the processor. Putting this copy back before
            // the second run makes the points build on one another as in a single pass.
            const core::cRYN_Waveform before = wave;
            bool steady = true;
            std::int32_t corrected = from;  // the baseline is taken off each point once
            copies.resize(n * static_cast<size_t>(samples));
            try {
                std::array<float, 5> first{};
                for (std::int32_t i = from; i < to && steady; ++i) {
                    correctBaseline(i);
                    // Moves on only once the correction of point i is done. If the run stops at
                    // the eleventh point, the second run corrects from the twelfth onwards and
                    // leaves the first eleven alone.
                    corrected = i + 1;
                    processCopy(i);
                    // A copy of another length would not fit its slot in the block.
                    if (a.gWave.size() != static_cast<size_t>(samples)) steady = false;
                    if (i == from) first = boundaries();
                    steady = steady && boundaries() == first;
                    if (steady)
                        std::copy(a.gWave.begin(), a.gWave.end(),
                                  copies.begin() + static_cast<std::ptrdiff_t>(i - from) * samples);
                }
            } catch (...) {
                // The error is not lost: the second run processes the same points one by one, and
                // a failure that happens again leaves from there, after the points before it have
                // been stored.
                steady = false;
            }
            wave = before;
            if (steady) {
                // Cleared for each block, so no result or flag of the previous block can be taken
                // for one of this block.
                fits.assign(n, core::DecayFitResult{});
                fitted.assign(n, 0);
                svc.fits->Fit_Waves(copies, samples, reNorm, fits, fitted);
            }
            for (std::int32_t i = from; i < to; ++i) {
                const auto k = static_cast<size_t>(i - from);
                if (i >= corrected) correctBaseline(i);
                processCopy(i);
                if (!steady) {
                    store(i);
                } else {
                    // A point without a fit is stored with an empty result. Passing null instead
                    // would make store fit it once more.
                    const core::DecayFitResult none;
                    store(i, fitted[k] ? &fits[k] : &none);
                }
            }
        }
    } else if (lifetime || replayAtStart || samples <= 0) {
        // The fits and the replay use the processed copy of every point.
        for (std::int32_t i = 0; i <= last; ++i) {
            correctBaseline(i);
            processCopy(i);
            store(i);
        }
    } else if (last >= 0) {
        // The first point alone fixes the processor's counting window (and is
        // refused when the channels do not fit); the last one alone leaves its
        // processed copy in gWave. Those between are analysed where they are
        // stored, several side by side; with the baseline correction in runs
        // short enough to stay in cache between the correction and the analysis.
        correctBaseline(0);
        processCopy(0);
        store(0);
        // With the correction on and last = 200 the runs are 1 to 64, 65 to 128, 129 to 192 and
        // 193 to 199, and point 200 follows alone. Without it a single run covers all the points
        // between. The lower limit of 1 keeps the step from being zero.
        const std::int32_t run = baseline && samples >= 26 ? 64 : std::max(last - 1, 1);
        for (std::int32_t from = 1; from < last; from += run) {
            const std::int32_t to = std::min(from + run, last);  // exclusive
            for (std::int32_t i = from; i < to; ++i) correctBaseline(i);
            // One span over the whole run, which relies on the matrix keeping its points directly
            // behind one another.
            const std::span<const float> stored(a.gWaveMatrix.point(from).data(),
                                                static_cast<size_t>(to - from) * static_cast<size_t>(samples));
            // j counts from the start of the run. store updates the running maxima without a lock,
            // so the callback has to come one point at a time. No fit happens here, so store does
            // not need gWave.
            wave.Process_Waves(stored, samples, [&](std::int32_t j) { store(from + j); });
        }
        // With a single point, the first is also the last; without this test its baseline would be
        // taken off twice.
        if (last > 0) {
            correctBaseline(last);
            processCopy(last);
            store(last);
        }
    }

    // Completion.
    d.DataPoints(last);
    d.Signal_MaxValue(largest);
    // An error in the averages is held back until the plots are redrawn, the progress box is
    // hidden and the text file is written. Then it is thrown; a failed write of the file replaces
    // its text.
    std::string failure;
    try {
        IntervalAverages(ctx);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    ui.SecondaryPlots_Init();
    ui.Log_PlotAll();
    ui.progressHide();
    if (m.gLifetimeOn) {
        std::string error;
        // The last seven characters of the log's path make way for the new ending: "x.raw.txt"
        // becomes "x.tau.txt".
        if (!WriteTextFile(DropTail(d.File_FullPath(), 7) + "tau.txt", tauText, error)) failure = error;
    }
    if (!failure.empty()) throw std::runtime_error(failure);
}

// Runs the RE through the processor and fills the current row from it, at depth 0. gWave keeps its
// length: when the RE is shorter, the samples behind it stay as they were. With an empty gWave the
// rows are left untouched.
void Process_REWave(Context& ctx, OpenServices& svc) {
    auto& a = ctx.arrays;
    const size_t count = std::min(a.gWave.size(), a.gREWave.size());
    std::copy_n(a.gREWave.begin(), count, a.gWave.begin());
    if (a.gWave.empty()) return;
    svc.wave.Process_Wave(a.gWave);
    // The data row is only ever lengthened, so further columns of a wider table keep their values;
    // the channel row is set to exactly four.
    if (a.gDataRow.size() < 4) a.gDataRow.resize(4, 0.0f);
    a.gDataRow[0] = 0.0f;
    a.gDataRow[1] = svc.wave.Wave_Signal();
    a.gDataRow[2] = svc.wave.Wave_Color();
    a.gDataRow[3] = 0.0f;
    a.gChannelRow.resize(4, 0.0f);
    a.gChannelRow[0] = svc.wave.Wave_Area_Ch1();
    a.gChannelRow[1] = svc.wave.Wave_Area_Ch2();
    a.gChannelRow[2] = svc.wave.Wave_Area_Ch3();
    a.gChannelRow[3] = svc.wave.Wave_Area_Ch4();
}

void DV_ColorScale(Context& ctx) {
    if (!ctx.modes.dravlin()) return;
    auto& a = ctx.arrays;
    // DataPoints is an upper index, hence the + 1, and the count is held to what the table has. A
    // table without a scatter column gives an empty scale.
    const std::int32_t points =
        std::min(ctx.data.DataPoints() + 1, a.gDataTable.itemCount() > core::kColScatter ? a.gDataTable.pointCount() : 0);
    a.gDVColorScale.assign(3, std::max(points, 0));
    for (std::int32_t i = 0; i < points; ++i) {
        const float s = a.gDataTable(core::kColScatter, i);
        // The cube keeps low scatter near white: 0 gives 0, 50 gives 31.875, and 100 or more
        // reaches the limit of 255.
        double v = static_cast<double>(s) * s * s * 255.0 / 1e6;
        v = std::clamp(v, 0.0, 255.0);
        const auto rb = static_cast<std::int32_t>(std::nearbyint(255.0 - v));
        a.gDVColorScale(0, i) = a.gDataTable(core::kColDepth, i);
        // The middle byte stays at 255 while the outer two fall together, so the colour runs from
        // white to full green. A scatter of 50 gives rb = 223 and the value 14680031. The largest
        // value, 16777215, still fits a float exactly.
        a.gDVColorScale(1, i) = s;
        a.gDVColorScale(2, i) = static_cast<float>(rb + 255 * 256 + rb * 65536);
    }
    a.gDVColorScaleOn = true;
}

// The colour counterpart of Reprocess_AllWaves: one plain loop with no fits, baseline correction,
// custom units or clipping. Each stored spectrum is copied to gWave, processed, and its colour and
// three coordinates are written to the tables.
void Reprocess_AllWaves_Color(Context& ctx, OpenServices& svc) {
    if (svc.color == nullptr) throw std::logic_error("no colour processor is wired");
    auto& a = ctx.arrays;
    const auto& s = ctx.settings;
    const float delay = replayDelay(s);
    const std::int32_t last = a.gWaveMatrix.pointCount() - 1;
    if (a.gDataTable.pointCount() <= last || a.gChannelTable.pointCount() <= last || a.gDataTable.itemCount() < 4)
        throw std::runtime_error("the data table does not cover every stored spectrum");
    const std::int32_t cols = a.gDataTable.itemCount();
    if (static_cast<std::int32_t>(a.gDataRow.size()) < cols) a.gDataRow.resize(static_cast<size_t>(cols), 0.0f);
    for (std::int32_t i = 0; i <= last; ++i) {
        const std::span<const float> stored = a.gWaveMatrix.point(i);
        a.gWave.assign(stored.begin(), stored.end());
        svc.color->Process_Wave(a.gWave, 0);
        // A spectrum has no signal of its own here, so the column is held at 1. The fourth channel
        // column is not written.
        a.gDataTable(core::kColSignal, i) = 1.0f;
        a.gDataTable(core::kColColor, i) = static_cast<float>(svc.color->RGB_Color());
        a.gChannelTable(0, i) = svc.color->XYZ_x();
        a.gChannelTable(1, i) = svc.color->XYZ_y();
        a.gChannelTable(2, i) = svc.color->XYZ_z();
        // The boxes are read at every point, so a replay can be cancelled part-way while the loop
        // still finishes the remaining points.
        if (replaying(s)) showReplayPoint(ctx, svc.display, i, delay);
    }
    // A replay leaves the index at the last point it showed, so it must be restored before the
    // final plots.
    ctx.data.DataPoints(last);
    svc.display.SecondaryPlots_Init();
    svc.display.Log_PlotAll();
}

// Does for the white calibration spectrum what Process_REWave does for the RE: fills the current
// row at depth 0, with the signal fixed at 1 as in the loop above.
void Process_REWave_Color(Context& ctx, OpenServices& svc) {
    if (svc.color == nullptr) throw std::logic_error("no colour processor is wired");
    auto& a = ctx.arrays;
    const size_t count = std::min(a.gWave.size(), a.gColorRefCalWhite.size());
    std::copy_n(a.gColorRefCalWhite.begin(), count, a.gWave.begin());
    svc.color->Process_Wave(a.gWave, 0);
    if (a.gDataRow.size() < 4) a.gDataRow.resize(4, 0.0f);
    a.gDataRow[0] = 0.0f;
    a.gDataRow[1] = 1.0f;
    a.gDataRow[2] = static_cast<float>(svc.color->RGB_Color());
    a.gDataRow[3] = 0.0f;
    // Three coordinates are written; the fourth value is 0 when the row had to grow and otherwise
    // stays as it was.
    a.gChannelRow.resize(4, 0.0f);
    a.gChannelRow[0] = svc.color->XYZ_x();
    a.gChannelRow[1] = svc.color->XYZ_y();
    a.gChannelRow[2] = svc.color->XYZ_z();
}

// Declares the boxes with their defaults. The code above looks them up by these same section
// names, control names and indices, so a renamed entry must be changed in both places. An index of
// -1 marks a box that is read without one.
void declareOpenLogControls(core::Settings& settings) {
    struct Decl {
        const char* section;
        const char* name;
        int index;
        const char* value;
    };
    static const Decl decls[] = {
        {"AdvOptions", "txtDelayTime", -1, "50"},
        {"AdvOptions", "chkReplay", -1, "0"},
        {"AdvOptions", "chkReplay_Loop", -1, "0"},
        {"AdvOptions", "chkReplay_Cancel", -1, "0"},
        {"AdvOptions", "chkReplay_Pause", -1, "0"},
        {"AdvOptions", "chkReplay_InProgress", -1, "0"},
        {"AdvOptions", "chkBaselineCorrect", -1, "0"},
        {"AdvOptions", "chkSignal_Clip", -1, "0"},
        {"AdvOptions", "txtSignal_Clip_Value", -1, "100"},
        {"AdvOptions", "chkDepth_Clip", -1, "0"},
        {"AdvOptions", "txtDepth_Clip_Value", -1, "40"},
        {"WaveMath", "chkREnorm", -1, "0"},
        {"WaveMath", "chkCustomUnits", -1, "0"},
        {"WaveMath", "txtCustomUnit", 0, "0"},
        {"WaveMath", "txtCustomUnit", 1, "1000"},
        {"WaveMath", "txtCustomUnit", 2, "-600"},
        {"WaveMath", "txtCustomUnit", 3, "0"},
        {"WaveMath", "txtAvgInterval", -1, "0.2"},
        {"WaveMath", "chkAvgInterval", -1, "0"},
        {"WaveMath", "chkAvgOutput", -1, "0"},
    };
    for (const Decl& d : decls) settings.declareDefault(d.section, 0, d.name, d.index, d.value);
}

}  // namespace modFileIO
