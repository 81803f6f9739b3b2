#pragma once
// The Utilities menu's openers of the analysis windows (basis-waveform fit, full-waveform
// export, 3-D export): each window is made on first use, owned by the main window, and
// handed what it needs of the program. The windows themselves live in analysis/.
#include <QPointer>

#include "analysis/frm_3dslab.h"
#include "analysis/frm_lsf.h"
#include "analysis/frm_wave_slab.h"
#include "analysis/slab3d/slab3d.h"

namespace app {

class Application;

// The NNLS result page ".lif.nnls.jpg" of the loaded log from the window's last results.
void SaveNNLSJpg(Application& app, const analysis::frmLSF& w);

// "&NNLS Analysis" (frmLSFShow when the window is not visible).
analysis::frmLSF& openLSF(Application& app, QPointer<analysis::frmLSF>& holder);

// "Full Waveform Output": shows the window (made on first use) modeless.
analysis::frmWaveSlab& openWaveSlab(Application& app, QPointer<analysis::frmWaveSlab>& holder);

// "&3D Slab Output": shows the window (made on demand) owned by the main window; the
// boring set lives as long as the opener.
analysis::frm3Dslab& open3Dslab(Application& app, QPointer<analysis::frm3Dslab>& holder, slab3d::BoringSet& set);

}  // namespace app
