#pragma once
// frmColorConv ("Color Conversion"): the operator types a colour as XYZ, xyY,
// Munsell notation or RGB, presses that notation's convert button and sees the
// same colour in the other three and as a swatch; arrows show which way each
// conversion ran. The window has its own colour computation and tables
// (core::ColorConvLogic); it touches neither the log nor the instruments.
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "core/color_conv.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace core {
class Prompter;
}

class frmColorConv : public QWidget {
    Q_OBJECT
  public:
    // libFolder: where Ref.csv and xyY.csv are read (the program folder's data/lib).
    explicit frmColorConv(core::Prompter& prompter,
                          const std::string& libFolder = core::cRYN_ColorWaveform::LibFolder(),
                          QWidget* parent = nullptr);
    ~frmColorConv() override;

    std::array<QLineEdit*, 3> txtXYZ{}, txtxyY{}, txtMunsell{}, txtRGB{};
    std::array<QPushButton*, 4> cmdConvert{};
    std::array<QLabel*, 2> img_XYZ_xyY{}, img_xyY_Mun{}, img_XYZ_RGB{}, imgMun_Warning{};
    QFrame* shpWaveColor = nullptr;

    core::ColorConvLogic& logic() { return *logic_; }

  public slots:
    void cmdConvert_Click(int index);

  private:
    void showState();
    core::Prompter& prompter_;
    std::unique_ptr<core::ColorConvLogic> logic_;
};
