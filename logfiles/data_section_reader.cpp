// Reading the DATA section and the waveform block of a raw log.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>

#include "core/array_helpers.h"
#include "core/number_text.h"
#include "core/regional.h"
#include "core/wave_block.h"
#include "logfiles/file_io.h"
#include "logfiles/file_watch.h"
#include "logfiles/hd_record_layout.h"
#include "logfiles/log_ini.h"
#include "logfiles/reader_messages.h"

namespace modFileIO {

namespace {

// Shown when the located block has a stale trailer, just before mendTrailer deals with it.
// ReadSection_DATA holds the message back during a quiet load, while the colour reader shows it in
// either case.
constexpr const char* kAlteredMessage =
    "Data has been altered or corrupted. A recovery attempt has been made.";
constexpr const char* kBaselineQuestion =
    "This file has a stored baseline. Loading this file will replace the current baseline and will be used "
    "for "
    "any further acquistions.\r\nLoad baseline?";

// A piece of the form [-]digits[.digits] whose digits, read as one whole
// number w, fit in 24 bits, with at most 10 after the point (q): the float
// from_chars gives, made without it. w and 10^q are then both exact floats, so
// the one IEEE division rounds the exact value w / 10^q once, to nearest: the
// correctly rounded value, which is what from_chars returns. False for
// anything else (from_chars then reads the piece).
bool shortDecimal(const char* p, const char* end, float& out) {
    // Each entry is exact in a float, because 10^n needs only the bits of 5^n and 5^10 = 9765625
    // is still below 2^24. 5^11 = 48828125 is not, so the table cannot simply be extended.
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    std::uint32_t w = 0;
    int digits = 0;
    int q = -1;  // digits after the point; -1 before the point
    for (; p != end; ++p) {
        // The unsigned cast lets one comparison reject characters on both sides of the digits: '.'
        // lies two below '0', which wraps to a huge number and fails d < 10.
        const auto d = static_cast<unsigned>(*p - '0');
        if (d < 10) {
            // Leading zeros count as digits too, so a long piece such as 0.000000012 is left to
            // from_chars although its w would be small.
            if (++digits > 9) return false;  // w stays within 32 bits
            w = w * 10 + d;
            if (q >= 0) ++q;
        } else if (*p == '.' && q < 0 && digits > 0) {
            // A point is taken once, and only after a digit: ".5" and "1.2.3" both leave through
            // the refusal below.
            q = 0;
        } else {
            return false;
        }
    }
    // q is still 0 when nothing followed the point, so "12." is refused here. 2^24 itself passes,
    // being exact in a float.
    if (digits == 0 || q == 0 || q > 10 || w > (1u << 24)) return false;
    // For "-12.345" the loop leaves w = 12345 and q = 3, so v is 12345 / 1000 = 12.345 and the
    // sign is put back afterwards. Without a point q is -1 and the divisor is 1.
    const float v = static_cast<float>(w) / kPowers[q < 0 ? 0 : q];
    // Negating the float rather than w keeps the sign of a zero: "-0" gives -0.0, as from_chars
    // does.
    out = negative ? -v : v;
    return true;
}

// A list whose every piece is a whole number as it stands (no blanks or sign
// for SplitToSingles to take off first, finite): read in one pass with the
// conversion SplitToSingles makes of such a piece, which gives the same bits.
// False, with out unchanged, for anything else, which SplitToSingles then reads.
bool parsePlainList(std::string_view text, std::vector<float>& out) {
    std::vector<float> values;
    // There is one piece more than there are commas, so the vector does not have to grow while it
    // is filled.
    values.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1);
    const char* piece = text.data();
    const char* const end = piece + text.size();
    for (;;) {
        // With no comma left the piece runs to the end of the text. After a trailing comma that
        // last piece is empty, neither conversion accepts it, and the whole list is refused.
        const char* stop = static_cast<const char*>(std::memchr(piece, ',', static_cast<size_t>(end - piece)));
        if (stop == nullptr) stop = end;
        // from_chars takes no leading blank or '+', and stops at a trailing blank.
        float v = 0.0f;
        if (!shortDecimal(piece, stop, v)) {
            // Exponents such as 1e-5 are read here. from_chars also accepts "inf" and "nan", hence
            // the test for a finite value, and r.ptr must reach stop so that "12x" is not taken as
            // 12.
            const auto r = std::from_chars(piece, stop, v, std::chars_format::general);
            if (r.ec != std::errc() || r.ptr != stop || !std::isfinite(v)) return false;
        }
        values.push_back(v);
        if (stop == end) break;
        piece = stop + 1;
    }
    // The caller's vector is touched only once every piece has been read, which is what lets
    // parseList hand the same vector to SplitToSingles after a refusal.
    out = std::move(values);
    return true;
}

// A comma list of the DATA section. A list that does not parse whole is read
// piece by piece, unreadable pieces as 0, and `damaged` is set.
std::vector<float> parseList(const std::string& text, bool& damaged) {
    // An absent entry and an empty one look the same here: both give an empty list and do not
    // count as damage. setColumn then copies nothing and the column stays at zero.
    std::vector<float> out;
    if (text.empty()) return out;
    if (parsePlainList(text, out)) return out;
    if (core::modTools::SplitToSingles(text, out, ",")) return out;
    damaged = true;
    // Starts again from nothing, so that whatever the failed split left behind cannot shift the
    // values read below.
    out.clear();
    size_t at = 0;
    // The comparison includes text.size() so that an empty piece after a trailing comma still
    // takes its place in the list.
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string_view piece(text.data() + at,
                                     (comma == std::string::npos ? text.size() : comma) - at);
        // An unreadable piece keeps its position as 0 instead of being dropped: "1,x,3" becomes 1,
        // 0, 3, and the 3 still belongs to the third point.
        out.push_back(core::parseSingle(piece).value_or(0.0f));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

// Elements 0.. of the list into one column (item) of a table; the rest keep their zero.
void setColumn(core::PointTable<float>& table, std::int32_t item, const std::vector<float>& list) {
    // A column the table does not have is ignored without an error. Callers choose column 7 or 4
    // by mode and leave the check against the table's width to this line.
    if (item < 0 || item >= table.itemCount()) return;
    // The shorter of list and table decides: surplus values are dropped, and a short list leaves
    // the last points at zero.
    const auto n = std::min<std::int64_t>(static_cast<std::int64_t>(list.size()), table.pointCount());
    for (std::int32_t p = 0; p < n; ++p) table(item, p) = list[static_cast<size_t>(p)];
}

// Gives the per-point tables of the log their size. Both readers call it only after the counts
// have been checked against the file, since a damaged header could otherwise ask for any amount of
// memory. The pressure-and-flow table and the reference waves are not shaped here.
void allocate(Context& ctx, std::int32_t points) {
    auto& a = ctx.arrays;
    // DataSets() and WavePoints() are highest indexes, not counts, so one is added to each; points
    // already is a count.
    const std::int32_t cols = ctx.data.DataSets() + 1;
    const std::int32_t samples = ctx.data.WavePoints() + 1;
    a.gDataTable.assign(cols, points);
    a.gPointCut.assign(static_cast<size_t>(points), false);
    a.gChannelTable.assign(4, points);
    // The whole table is overwritten next (by the block read, or by the HD
    // stream's loader, which shapes it anew), and a failed read discards it:
    // a spare block of the same waveform length keeps its memory and is not
    // cleared first.
    core::shapeWaveBlock(a.gWaveMatrix, samples, points);
    a.gBlowTable.assign(3, points);
    a.gWave.assign(static_cast<size_t>(samples), 0.0f);
    a.gDataRow.assign(static_cast<size_t>(cols), 0.0f);
    a.gChannelRow.assign(4, 0.0f);
    a.gCalloutWaves.assign(samples, core::kCalloutSlots);
}

// The trailer the block was located by, as the watch over the file being read is to find it
// again (the bytes it was read from).
void witnessTrailer(Context& ctx, const logfiles::OrdinaryBlock& block) {
    if (ctx.watch == nullptr) return;
    unsigned char word[4];
    logfiles::writeInt32LE(word, block.trailer);
    ctx.watch->witness(block.fileLength - 4, word, sizeof word);
}

// Returns false so that a reader can report and leave in one statement. lastError receives the
// bare reason, while the message adds the path.
bool fail(Context& ctx, const std::string& path, const std::string& why, bool showMessage) {
    ctx.lastError = why;
    if (showMessage)
        ctx.prompter.info(
            "The waveform data of this file cannot be read; the file has not been changed:\r\n" + path +
                "\r\n" + why,
            {}, core::MessageIcon::Exclamation);
    return false;
}

std::string damagedWarning(const std::string& path) {
    return "Some values of the DATA section could not be read and were set to 0:\r\n" + path;
}

// Ok gives an empty text; the readers ask only after they have seen another status.
std::string blockProblem(const logfiles::OrdinaryBlock& b) {
    using S = logfiles::OrdinaryBlock::Status;
    switch (b.status) {
        case S::CannotOpen:
            return "The file cannot be opened.";
        case S::MarkerMissing:
            return "The line \"DATA=Binary Appended\" is missing.";
        case S::BadCounts:
            return "The point or sample count of the header is not valid.";
        case S::LengthMismatch:
            return "The header counts do not match the file's length (" + std::to_string(b.fileLength) +
                   " bytes); the file may be truncated.";
        case S::Ok:
            break;
    }
    return {};
}

// The HD counterpart of blockProblem, with an empty text for Ok in the same way.
std::string hdProblem(const logfiles::HdRecords& r) {
    using S = logfiles::HdRecords::Status;
    switch (r.status) {
        case S::CannotOpen:
            return "The file cannot be read.";
        case S::NoHeader:
            return "The HD record stream is missing.";
        case S::NoFields:
            return "The HD record stream's header word selects no fields.";
        case S::NoRecord:
            return "The HD record stream holds no whole record.";
        case S::Ok:
            break;
    }
    return {};
}

// Writes the text length into a stale trailer, or notes it for the loader to
// write once the log is taken over.
void mendTrailer(Context& ctx, const std::string& path, const logfiles::OrdinaryBlock& block) {
    if (ctx.deferTrailerRepair)
        ctx.staleTrailer = block;
    else
        logfiles::rewriteTrailer(path, block);
}

// Applies the stored baseline of the log's plot-scheme file.
void offerStoredBaseline(Context& ctx) {
    // Outcome for the two flags: with no stored baseline both are off; with one, the first
    // argument of baselineToggle is true and the second, copied to gBaselineOn, tells whether it
    // is in use.
    const std::string plt = ctx.data.File_FullPath_Plt();
    if (Baseline_Exists(ctx, plt)) {
        bool taken = false;
        if (!ctx.gBaselineAutoLoad) {
            // A "no" skips the load altogether, so the current baseline stays as it was, but it is
            // marked as not in use.
            if (ctx.prompter.yesNo(kBaselineQuestion)) {
                Baseline_Load(ctx, plt);
                taken = true;
            }
        } else {
            Baseline_Load(ctx, plt);
            // An automatic load asks nothing and always loads; the chkBaseline setting only
            // decides whether the loaded baseline counts as switched on.
            taken = ctx.settings.checked("WaveMath", "chkBaseline");
        }
        ctx.hooks.baselineToggle(true, taken);
        ctx.modes.gBaselineOn = taken;
    } else {
        ctx.hooks.baselineToggle(false, false);
        ctx.modes.gBaselineOn = false;
    }
    // The flag serves a single load. Left set, it would make the next log replace the baseline
    // without the question.
    ctx.gBaselineAutoLoad = false;
}

// A null list means the log has no blow counts: the maximum is reset and the table is left alone,
// so its depths do not receive the blow offset either.
void applyBlowCounts(Context& ctx, const std::vector<float>* counts, bool convertUnits) {
    auto& bt = ctx.arrays.gBlowTable;
    if (counts == nullptr) {
        ctx.data.Blow_Max(0.0f);
        return;
    }
    setColumn(bt, 1, *counts);
    ctx.data.Blow_Max(core::modTools::MaxFrom(*counts, 0));
    const bool metric = ctx.data.Metric();
    for (std::int32_t i = 0; i < bt.pointCount(); ++i) {
        bt(0, i) = bt(0, i) + ctx.data.Blow_Offset();
        // Coloured from the count as stored and the log's Metric() flag, before any conversion
        // below. Computed after it, the colour would pair a converted count with a flag this
        // function does not change.
        bt(2, i) = static_cast<float>(BlowColor(bt(1, i), metric));
        if (convertUnits && ctx.modes.gUnitsConverted) {
            if (ctx.modes.gMetric) {
                bt(0, i) = bt(0, i) / core::kFeetPerMetre;
                // The factor is the inverse of the one used for rates, because a count per unit of
                // length shrinks when the unit does: 12 * 3.28 / 100 is about 0.394, so 10 becomes
                // about 3.94.
                bt(1, i) = static_cast<float>(bt(1, i) * 12.0f * core::kFeetPerMetre / 100.0f);
            } else {
                bt(0, i) = bt(0, i) * core::kFeetPerMetre;
                bt(1, i) = static_cast<float>(bt(1, i) * 100.0f / core::kFeetPerMetre / 12.0f);
            }
        }
    }
}

}  // namespace

// Shifts the wave so that the mean of samples 2 to 25 becomes zero. Samples 0 and 1 have no part
// in the mean but are shifted with the others. A wave of two samples or fewer has nothing to
// average and is left alone.
void SubtractEarlyMean(std::span<float> wave) {
    if (wave.size() <= 2) return;
    const size_t last = std::min<size_t>(25, wave.size() - 1);
    double sum = 0.0;
    for (size_t i = 2; i <= last; ++i) sum += wave[i];
    // Samples 2 to last are last - 1 values: 24 for a full window, or 2 for a wave of four
    // samples, where last is 3.
    const double mean = sum / static_cast<double>(last - 1);
    for (float& x : wave) x = static_cast<float>(x - mean);
}

// Packs a colour whose low byte stays at 255 while the two bytes above it fall together from 255
// to 0 as the count rises. The fall is complete at 150, or at about 59 for a metric log, whose
// counts are first multiplied by about 2.54.
std::int32_t BlowColor(float blows, bool metric) {
    const double k = metric ? 1.0 / 0.393700787 : 1.0;
    // A count that is not a number is drawn as no blows.
    const double scaled = std::isnan(blows) ? 0.0 : static_cast<double>(blows) * 255.0 * k / 150.0;
    // Clamping comes before the integer conversion, so negative and infinite counts end at the two
    // limits instead of spilling into neighbouring bytes.
    const double c = std::clamp(scaled, 0.0, 255.0);
    const auto gb = static_cast<std::int32_t>(std::nearbyint(255.0 - c));
    // A non-metric count of 75 scales to 127.5, which leaves gb = 128 and the result 255 + 128 *
    // 256 + 128 * 65536 = 8421631. The largest result, 16777215, is below 2^24, so the float
    // tables that store it hold it exactly.
    return 255 + gb * 256 + gb * 65536;
}

// Works in two stages. First the binary part is located and its counts are checked, and a failure
// there returns before any table is resized. Then the tables are shaped, the text lists fill their
// columns, and the waveforms come last. A failure in that second stage leaves tables that no
// longer hold the previous log.
bool ReadSection_DATA(Context& ctx) {
    core::cRYN_Data& d = ctx.data;
    auto& a = ctx.arrays;
    auto& m = ctx.modes;
    auto& ini = ctx.gLogIni;
    const std::string path = ini::path(ini);
    const bool showFailure = !m.gQuietLoad;

    // The block is located, and the counts checked against the file's length,
    // before anything is sized from them.
    logfiles::OrdinaryBlock block;
    logfiles::HdRecords records;
    std::int32_t points = 0;
    if (!m.gHDMode) {
        block = logfiles::locateOrdinaryBlock(path, d.WavePoints(), d.DataPoints());
        if (block.status != logfiles::OrdinaryBlock::Status::Ok)
            return fail(ctx, path, blockProblem(block), showFailure);
        // DataPoints() is the index of the last point, so the number of points is one more.
        points = d.DataPoints() + 1;
    } else {
        logfiles::BinaryFile file(path, logfiles::BinaryFile::Mode::Read);
        // The header ends where the loader found it ended, which is the first
        // marker line unless the header holds more than one.
        const std::uint64_t fixedEnd = ini.fixedTextLength();
        std::int64_t textEnd = -1;
        // The file is searched for the end of its text only when the ini object has no fixed
        // length to offer.
        if (fixedEnd > 0)
            textEnd = static_cast<std::int64_t>(fixedEnd);
        else if (file.isOpen())
            textEnd = logfiles::findTextEnd(file).value_or(-1);
        file.close();
        if (textEnd < 0) return fail(ctx, path, "The line \"DATA=Binary Appended\" is missing.", showFailure);
        records = logfiles::readHdRecords(path, textEnd);
        if (records.status != logfiles::HdRecords::Status::Ok)
            return fail(ctx, path, hdProblem(records), showFailure);
        // Checked before allocate, so that an overlong stream is refused instead of sizing the
        // tables.
        if (records.records > kMaxHdRecords)
            return fail(ctx, path,
                        "The HD record stream holds " + std::to_string(records.records) +
                            " records; an HD-board log holds at most " + std::to_string(kMaxHdRecords) + ".",
                        showFailure);
        points = static_cast<std::int32_t>(std::min<std::int64_t>(records.records, INT32_MAX));
        if (ctx.watch != nullptr) {
            unsigned char word[4];
            logfiles::writeInt32LE(word, records.header);
            ctx.watch->witness(textEnd, word, sizeof word);
            // The record values follow the four bytes of the header word, hence the offset of 4
            // from the end of the text.
            ctx.watch->witnessFloats(textEnd + 4, records.values.data(), records.values.size());
        }
    }

    allocate(ctx, points);
    // The three maxima are cleared first because a log without RATE or COND never reaches the
    // lines that set them, and the previous log's values would remain.
    d.Blow_Max(0.0f);
    d.Rate_Max(0.0f);
    d.Cond_Max(0.0f);

    const bool bc = ctx.settings.checked("AdvOptions", "chkBaselineCorrect");
    // The caller's mode is kept and must be put back on each way out from here on, including the
    // failed block read near the end.
    const bool wasBig = ini::bigMode(ini);
    ini::setBigMode(ini, true);
    offerStoredBaseline(ctx);
    ini::select(ini, "DATA");
    bool damaged = false;

    // RE
    const std::string reText = ini::get(ini, "RE");
    if (!reText.empty()) {
        a.gREWave = parseList(reText, damaged);
        if (bc) SubtractEarlyMean(a.gREWave);
        ctx.hooks.enablePlotREorBlank(0, true);
        ctx.hooks.enablePlotREorBlank(2, true);
    } else {
        // A missing reference becomes a full-length wave of zeros, so processLoadedRE below
        // receives a wave in either case.
        a.gREWave.assign(static_cast<size_t>(d.WavePoints()) + 1, 0.0f);
        ctx.hooks.enablePlotREorBlank(0, false);
        if (!m.gO2Mode) ctx.prompter.info(kMissingREMessage);
    }
    // In oxygen mode the first sample is forced to 1 for a loaded and for a substituted wave
    // alike, and this has to happen before the wave is processed.
    if (m.gO2Mode && !a.gREWave.empty()) a.gREWave[0] = 1.0f;
    const std::array<float, 3> cutoffs = ctx.hooks.processLoadedRE(a.gREWave, m.gO2Mode);
    if (!m.gO2Mode) {
        std::array<std::string, 3> texts;
        for (size_t i = 0; i < 3; ++i) texts[i] = core::regional::formatGeneral(cutoffs[i]);
        ctx.hooks.showCutoffTimes(texts);
    }

    // Background
    const std::string blankText = ini::get(ini, "BLANK");
    if (!blankText.empty()) {
        a.gBlankWave = parseList(blankText, damaged);
        if (bc) SubtractEarlyMean(a.gBlankWave);
        ctx.hooks.enablePlotREorBlank(1, true);
        ctx.hooks.enablePlotREorBlank(3, true);
        m.gBlankStored = false;  // a loaded background is not written again with the next log
    } else {
        a.gBlankWave.assign(static_cast<size_t>(d.WavePoints()) + 1, 0.0f);
        ctx.hooks.enablePlotREorBlank(1, false);
        ctx.hooks.enablePlotREorBlank(3, false);
    }
    ctx.hooks.processBlank(a.gBlankWave);

    // Read ahead of the split by mode because both branches use it: the ordinary log copies it
    // point by point, the HD log spreads it over its records.
    const std::string rateText = ini::get(ini, "RATE");
    std::vector<float> rates = parseList(rateText, damaged);

    if (!m.gHDMode) {
        // Depths: the offset and the unit change apply in memory only.
        std::vector<float> depths = parseList(ini::get(ini, "DEPTH"), damaged);
        if (ctx.settings.checked("AdvOptions", "chkDepthOffset")) {
            const auto offset =
                static_cast<float>(core::leadingNumber(ctx.settings.text("AdvOptions", "txtDepthOffset")));
            // Added before the unit change, so the offset is in the unit the log was stored in.
            // With an offset of 1, a depth of 10 m shown in feet becomes 11 * 3.28, about 36.1.
            for (float& x : depths) x = x + offset;
        }
        m.gUnitsConverted = false;
        // Each choice converts only if the log is in the other unit. gMetric is switched to the
        // new unit at once, and the rate, blow count and pressure steps below rely on finding it
        // already changed.
        if (ctx.settings.selected("AdvOptions", "optDepth_Secondary", 3) && m.gMetric) {
            m.gMetric = false;
            m.gUnitsConverted = true;
            for (float& x : depths) x = x * core::kFeetPerMetre;
        } else if (ctx.settings.selected("AdvOptions", "optDepth_Secondary", 4) && !m.gMetric) {
            m.gMetric = true;
            m.gUnitsConverted = true;
            for (float& x : depths) x = x / core::kFeetPerMetre;
        }
        setColumn(a.gDataTable, core::kColDepth, depths);
        setColumn(a.gBlowTable, 0, depths);

        if (!rateText.empty()) {
            if (m.gUnitsConverted) {
                // gMetric now names the target unit. Towards metric the factor is 100 / (12 *
                // 3.28), about 2.54, so a rate of 10 becomes about 25.4; the other branch undoes
                // exactly that.
                for (float& r : rates) {
                    if (m.gMetric)
                        r = static_cast<float>(static_cast<double>(r) / 12.0 / core::kFeetPerMetre * 100.0);
                    else
                        r = static_cast<float>(static_cast<double>(r) / 100.0 * core::kFeetPerMetre * 12.0);
                }
            }
            setColumn(a.gDataTable, core::kColRate, rates);
            // Taken after the conversion, so the maximum is in the same unit as the column.
            d.Rate_Max(core::modTools::MaxFrom(rates, 0));
            if (ctx.settings.checked("AdvOptions", "chkFlow")) d.PresFlow(true);
        }

        const std::string condText = ini::get(ini, "COND");
        if (!condText.empty()) {
            const std::vector<float> cond = parseList(condText, damaged);
            setColumn(a.gDataTable, m.dravlin() ? 7 : 4, cond);
            d.Cond_Max(core::modTools::MaxFrom(cond, 0));
        }

        if (m.gO2Mode) {
            const std::string o2Text = ini::get(ini, "O2");
            if (!o2Text.empty()) {
                const std::vector<float> o2 = parseList(o2Text, damaged);
                setColumn(a.gDataTable, core::kColSignal, o2);
                // The list may be longer than the table. setColumn limits its own copy, but this
                // loop writes the colours directly and needs the same limit.
                const auto n =
                    std::min<std::int64_t>(static_cast<std::int64_t>(o2.size()), a.gDataTable.pointCount());
                for (std::int32_t i = 0; i < n; ++i)
                    a.gDataTable(core::kColColor, i) =
                        static_cast<float>(ctx.hooks.o2ToColor(o2[static_cast<size_t>(i)]));
            }
        }

        const std::string blowText = ini::get(ini, "BLOWCOUNTS");
        if (blowText.empty()) {
            applyBlowCounts(ctx, nullptr, true);
        } else {
            const std::vector<float> blows = parseList(blowText, damaged);
            applyBlowCounts(ctx, &blows, true);
        }

        // PRES_UP alone decides whether the log has pressure and flow data. If one of the other
        // three lists is missing, its column simply keeps the zeros of the assign.
        const std::string presUp = ini::get(ini, "PRES_UP");
        if (!presUp.empty()) {
            a.gPresFlowTable.assign(5, points);
            d.PresFlow(true);
            setColumn(a.gPresFlowTable, 2, parseList(presUp, damaged));
            setColumn(a.gPresFlowTable, 1, parseList(ini::get(ini, "TIME"), damaged));
            setColumn(a.gPresFlowTable, 3, parseList(ini::get(ini, "PRES_DOWN"), damaged));
            setColumn(a.gPresFlowTable, 4, parseList(ini::get(ini, "FLOW_UP"), damaged));
            // 0.708 ft, in the unit the depths are in now.
            const float offset = m.gMetric ? 0.2157984f : 0.708f;
            // Column 0 is derived from the depth column, so this must come after the depths have
            // been offset, converted and stored.
            for (std::int32_t i = 0; i < points; ++i)
                a.gPresFlowTable(0, i) = a.gDataTable(core::kColDepth, i) + offset;
            const float total = TotalFlow_FromTable(ctx, 4, 0);
            ctx.hooks.showPresFlowFrames(true,
                                         core::regional::formatNumber(total / 1000.0f, "#0.000") + " L");
        } else {
            ctx.hooks.showPresFlowFrames(false, {});
            // allocate does not touch this table, so without the clear it would still hold the
            // values of an earlier log.
            a.gPresFlowTable.clear();
        }
    }

    // The waveform block.
    if (!m.gHDMode) {
        if (block.trailerStale) {
            if (!m.gQuietLoad) ctx.prompter.info(kAlteredMessage);
            mendTrailer(ctx, path, block);
        }
        // Straight into the table sized from the same counts in step 1.
        if (static_cast<std::int64_t>(a.gWaveMatrix.size()) != block.values ||
            !logfiles::readFloatsInto(path, block.textLength, block.values, a.gWaveMatrix.data(),
                                      ctx.watch)) {
            // The only early return after the mode was changed, so it has to restore it itself.
            ini::setBigMode(ini, wasBig);
            return fail(ctx, path, "The waveform block cannot be read.", showFailure);
        }
        witnessTrailer(ctx, block);
    } else {
        // The stream loader shapes the tables again from the record count. A null list tells it
        // that the log has no rates, which leaves the rate column at zero and Rate_Max at the 0
        // set above.
        Load_AppendedStream(ctx, records, rateText.empty() ? nullptr : &rates);
    }
    ini::setBigMode(ini, wasBig);

    if (damaged) {
        // A quiet load shows nothing; its caller finds the warning in lastError.
        ctx.lastError = damagedWarning(path);
        if (!m.gQuietLoad) ctx.prompter.info(ctx.lastError);
    }
    // Damaged list values do not fail the load: the result is still true, and lastError is what
    // tells such a load apart.
    return true;
}

// Fills the tables of an HD log from one flat array in which each record takes f consecutive
// values. Depths must go in first, because the conductivity and rate columns are spread by
// comparing neighbouring depths.
void Load_AppendedStream(Context& ctx, const logfiles::HdRecords& records,
                         const std::vector<float>* rateList) {
    core::cRYN_Data& d = ctx.data;
    auto& a = ctx.arrays;
    auto& m = ctx.modes;
    const auto r = static_cast<std::int32_t>(records.records);
    const int f = records.fields;
    // Each field where the board's decoder put it under the stream's header word (the default word
    // gives the places 1 to 4 integrators, 5 counter, 6 depth, 7 conductivity, 4 further in stat mode).
    const logfiles::HdRecordLayout layout = logfiles::HdRecordLayout::ofHeader(records.header);
    auto field = [&](std::int32_t rec, int index) -> float {
        // A field the header word leaves out reads as 0 rather than as a value of a neighbouring
        // record.
        if (index < 0 || index >= f) return 0.0f;
        return records.values[static_cast<size_t>(rec) * static_cast<size_t>(f) + static_cast<size_t>(index)];
    };
    const int depthField = layout.at(logfiles::kHdAnalog1);
    const int counterField = layout.at(logfiles::kHdCounter);
    const int condField = layout.at(logfiles::kHdAnalog3);

    // The number of points of an HD log comes from its stream, not from the header, and is stored
    // as the index of the last point.
    d.DataPoints(r - 1);
    const std::int32_t cols = d.DataSets() + 1;
    a.gDataTable.assign(cols, r);
    a.gPointCut.assign(static_cast<size_t>(r), false);
    a.gChannelTable.assign(4, r);
    // This clears the matrix, which allocate leaves uncleared. Only samples 0 to 3 are written
    // below, so old values would otherwise show in the rest.
    a.gWaveMatrix.assign(d.WavePoints() + 1, r);
    a.gBlowTable.assign(3, r);
    a.gChannelRow.assign(4, 0.0f);

    for (std::int32_t i = 0; i < r; ++i) {
        a.gDataTable(core::kColDepth, i) = field(i, depthField);
        a.gBlowTable(0, i) = field(i, depthField);
    }

    if (condField >= 0 && m.gCondOn) {
        std::vector<float> cond(static_cast<size_t>(r));
        float mx = -666.0f;
        for (std::int32_t i = 0; i < r; ++i) {
            cond[static_cast<size_t>(i)] = field(i, condField);
            // The order of the arguments matters: std::max returns its first one when the second
            // is not a number, so such a reading cannot replace the maximum.
            mx = std::max(mx, cond[static_cast<size_t>(i)]);
        }
        Load_AppendedStream_FillColumn(ctx, cond, m.dravlin() ? 7 : 4);
        d.Cond_Max(mx);
    } else {
        // Switched off so that users of the flag, such as the text exports, do not take the
        // unfilled column for readings.
        m.gCondOn = false;
    }

    if (counterField >= 0) {
        std::vector<float> counts(static_cast<size_t>(r), 0.0f);
        float mx = -666.0f;
        // The counter is a running total, so each point gets its step from the record before.
        // Readings 0, 3, 8, 8 give counts 0, 3, 5, 0: the first point keeps 0 and the second takes
        // its reading whole.
        for (std::int32_t i = 1; i < r; ++i) {
            // A counter field that is not a number (or whose step is not) counts as no blows.
            float c = i == 1 ? field(1, counterField) : field(i, counterField) - field(i - 1, counterField);
            if (!std::isfinite(c)) c = 0.0f;
            counts[static_cast<size_t>(i)] = c;
            mx = std::max(mx, c);
        }
        setColumn(a.gBlowTable, 1, counts);
        d.Blow_Max(mx);
        for (std::int32_t i = 0; i < r; ++i) {
            a.gBlowTable(0, i) = a.gBlowTable(0, i) + d.Blow_Offset();
            a.gBlowTable(2, i) = static_cast<float>(BlowColor(a.gBlowTable(1, i), d.Metric()));
        }
    } else {
        d.Blow_Max(0.0f);
    }

    if (rateList != nullptr) {
        Load_AppendedStream_FillColumn(ctx, *rateList, core::kColRate);
        d.Rate_Max(core::modTools::MaxFrom(*rateList, 0));
        // Here the rates themselves switch the flag on, and only above 50; the ordinary log goes
        // by the chkFlow setting instead.
        if (d.Rate_Max() > 50.0f) d.PresFlow(true);
    }

    // Samples 0 to 3: the four integrators (0 for one the word leaves out).
    for (std::int32_t i = 0; i < r; ++i) {
        const std::span<const float> all(records.values);
        // Both the start and the length are limited to the values present, because subspan with a
        // range past the end is undefined behaviour.
        const std::size_t from = std::min(all.size(), static_cast<size_t>(i) * static_cast<size_t>(f));
        const std::span<const float> record = all.subspan(from, std::min(all.size() - from, static_cast<size_t>(f)));
        const std::vector<float> integrators = layout.integrators(record, false);
        // A waveform of fewer than four samples takes only as many integrators as it has room for.
        for (int s = 0; s < 4 && s < a.gWaveMatrix.itemCount(); ++s)
            a.gWaveMatrix(s, i) = integrators[static_cast<size_t>(s)];
    }
}

// Spreads a list with one value per distinct depth over all points, moving on only where the depth
// changes. Depths 1, 1, 2, 3 with the list 10, 20 give 10, 10, 20, 20. The depth column must
// already be filled; on an empty list or a missing column nothing is written.
void Load_AppendedStream_FillColumn(Context& ctx, const std::vector<float>& list, std::int32_t column) {
    auto& t = ctx.arrays.gDataTable;
    if (list.empty() || column < 0 || column >= t.itemCount() || t.pointCount() == 0) return;
    const auto lastIndex = static_cast<std::int64_t>(list.size()) - 1;
    std::int64_t k = 0;
    t(column, 0) = list[0];
    for (std::int32_t i = 1; i < t.pointCount(); ++i) {
        if (t(core::kColDepth, i) != t(core::kColDepth, i - 1)) ++k;
        // When the depths change more often than the list has values, its last value is repeated
        // to the end.
        k = std::min(k, lastIndex);
        t(column, i) = list[static_cast<size_t>(k)];
    }
}

// The colour counterpart of ReadSection_DATA. It has no HD branch, applies no depth offset or unit
// change, and shows its messages without regard to gQuietLoad.
bool ReadSection_DATA_Color(Context& ctx) {
    core::cRYN_Data& d = ctx.data;
    auto& a = ctx.arrays;
    auto& m = ctx.modes;
    auto& ini = ctx.gLogIni;
    const std::string path = ini::path(ini);

    const logfiles::OrdinaryBlock block = logfiles::locateOrdinaryBlock(path, d.WavePoints(), d.DataPoints());
    if (block.status != logfiles::OrdinaryBlock::Status::Ok)
        return fail(ctx, path, blockProblem(block), true);
    // Sized only now that the counts have been found to agree with the file's length.
    allocate(ctx, d.DataPoints() + 1);

    ini::select(ini, "DATA");
    const bool wasBig = ini::bigMode(ini);
    ini::setBigMode(ini, true);
    bool damaged = false;

    const std::vector<float> depths = parseList(ini::get(ini, "DEPTH"), damaged);
    setColumn(a.gDataTable, core::kColDepth, depths);
    setColumn(a.gBlowTable, 0, depths);
    const std::string rateText = ini::get(ini, "RATE");
    if (!rateText.empty()) {
        const std::vector<float> rates = parseList(rateText, damaged);
        setColumn(a.gDataTable, core::kColRate, rates);
        d.Rate_Max(core::modTools::MaxFrom(rates, 0));
    }
    // A reference missing from the log becomes an empty vector, which also removes the one left by
    // an earlier log.
    a.gColorRefCal = parseList(ini::get(ini, "Cal_Spec"), damaged);
    a.gColorRefCalWhite = parseList(ini::get(ini, "Cal_White"), damaged);
    a.gColorRefWhite = parseList(ini::get(ini, "Ref_White"), damaged);
    a.gColorRefBlack = parseList(ini::get(ini, "Ref_Black"), damaged);
    const std::string mid = ini::get(ini, "Ref_Mid");
    if (!mid.empty()) {
        a.gColorRefMid = parseList(mid, damaged);
        ctx.hooks.colorProcessTweak(a.gColorRefMid);
    } else {
        // Without a middle reference gColorRefMid keeps its former content and only the hook is
        // told.
        ctx.hooks.colorNudgeZero();
    }
    const std::string condText = ini::get(ini, "COND");
    if (!condText.empty()) {
        const std::vector<float> cond = parseList(condText, damaged);
        setColumn(a.gDataTable, m.dravlin() ? 7 : 4, cond);
        d.Cond_Max(core::modTools::MaxFrom(cond, 0));
    }
    const std::string blowText = ini::get(ini, "BLOWCOUNTS");
    if (blowText.empty()) {
        // Units are not converted here, and gUnitsConverted may still be set from a log read
        // earlier by ReadSection_DATA, so false keeps that flag from changing these counts.
        applyBlowCounts(ctx, nullptr, false);
    } else {
        const std::vector<float> blows = parseList(blowText, damaged);
        applyBlowCounts(ctx, &blows, false);
    }
    // Restored before the waveform block is read, so the failure return below needs no restoring
    // of its own.
    ini::setBigMode(ini, wasBig);

    if (block.trailerStale) {
        ctx.prompter.info(kAlteredMessage);
        mendTrailer(ctx, path, block);
    }
    // The size is compared first, and a mismatch skips the read, since readFloatsInto is handed a
    // bare pointer and the count from the block.
    if (static_cast<std::int64_t>(a.gWaveMatrix.size()) != block.values ||
        !logfiles::readFloatsInto(path, block.textLength, block.values, a.gWaveMatrix.data(), ctx.watch))
        return fail(ctx, path, "The waveform block cannot be read.", true);
    witnessTrailer(ctx, block);
    if (damaged) {
        ctx.lastError = damagedWarning(path);
        ctx.prompter.info(ctx.lastError);
    }
    return true;
}

}  // namespace modFileIO
