#pragma once
// frmCallout, the callout window: five slot frames one under the other, each
// with its capture and clear buttons, its waveform plot and value scale (or
// the HD bars, or a colour strip), a label line and a note, and four buttons
// that clear all waveforms, clear all texts and open the two plot tools. Slot
// plots are dragged onto each other to move callouts; a cursor label or the
// waveform plot dropped on a slot captures the pick.
#include "display/draw/plot_picture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <array>

namespace core {
struct LogArrays;
struct Modes;
class Settings;
}  // namespace core

namespace display {

class Callouts;
class DisplayHost;
class DrawLayer;
struct PickState;
struct PlotScale;

// A slot's plot: a drop target and a drag source of its own index.
class SlotPlotPicture : public PlotPicture {
    Q_OBJECT
public:
    SlotPlotPicture(int slot, Callouts& callouts, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int slot_;
    Callouts& callouts_;
};

// A slot's note box: drops on it count as drops on the slot's plot.
class SlotNote : public QPlainTextEdit {
    Q_OBJECT
public:
    SlotNote(int slot, Callouts& callouts, QWidget* parent);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int slot_;
    Callouts& callouts_;
};

// Decodes a drop on slot `slot` and hands it to the callouts; false when it is none of theirs.
bool dropOnSlot(Callouts& callouts, int slot, const class QMimeData* data);
bool isSlotDrop(const class QMimeData* data);

class frmCallout : public QWidget {
    Q_OBJECT
public:
    frmCallout(Callouts& callouts, const core::LogArrays& log, const core::Modes& modes, core::Settings& settings,
               PickState& pick, PlotScale& scale, DrawLayer& layer, DisplayHost& host, QWidget* parent = nullptr);

    // modGUI.Layout_CalloutWindow: the frames spread over the window's height.
    void Layout_CalloutWindow();
    // Redraws slot k from the callouts' state.
    void drawSlot(int k);
    // Shows the plots or the HD pictures by mode.
    void HDBoard_Panels_Set(bool hdMode);
    // The label and note boxes from the settings store.
    void syncTexts();

    QGroupBox* fraCallout(int k) { return fraCallout_[static_cast<size_t>(k)]; }
    PlotPicture* picWave(int k) { return picWave_[static_cast<size_t>(k)]; }
    QCheckBox* chkTxt(int k) { return chkTxt_[static_cast<size_t>(k)]; }
    QPlainTextEdit* txtNote(int k) { return txtNote_[static_cast<size_t>(k)]; }
    QLineEdit* txtWave(int k) { return txtWave_[static_cast<size_t>(k)]; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawStrip(int k, Canvas& pic);

    Callouts& callouts_;
    const core::LogArrays& log_;
    const core::Modes& modes_;
    core::Settings& settings_;
    PickState& pick_;
    PlotScale& scale_;
    DrawLayer& layer_;
    DisplayHost& host_;
    std::array<QGroupBox*, 5> fraCallout_{};
    std::array<QPushButton*, 5> cmdClearWave_{};
    std::array<PlotPicture*, 5> picScale_{};
    std::array<SlotPlotPicture*, 5> picWave_{};
    std::array<QWidget*, 5> picHD_{};
    std::array<QFrame*, 20> shpSig_{};
    std::array<QLineEdit*, 5> txtWave_{};
    std::array<QPushButton*, 5> cmdLoadCurrWave_{};
    std::array<QCheckBox*, 5> chkTxt_{};
    std::array<SlotNote*, 5> txtNote_{};
    QPushButton* cmdClearAll_ = nullptr;
    QPushButton* cmdAllText_ = nullptr;
    QPushButton* cmdPlotM_ = nullptr;
    QPushButton* cmdPlotR_ = nullptr;
    QLabel* imgBanner_ = nullptr;
};

}  // namespace display
