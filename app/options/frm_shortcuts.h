#pragma once
// frmShortcuts, "RYN Shortcut Keys": the keyboard shortcuts in five frames,
// built row by row when the window opens, so the data-acquisition keys match
// the instrument mode. Each added row makes its frame one row taller and moves
// the frames below it down; the window grows with the list.

#include <QWidget>
#include <array>
#include <string>

class QGroupBox;
class QPlainTextEdit;

namespace app {

class ShortcutsLogic {
  public:
    static constexpr int kFrames = 5;
    static constexpr int kRowHeight = 170;  // twips

    // One list line: the key padded with blanks to 16 characters (cut when
    // longer), a TAB, the action and CR LF.
    static std::string line(const std::string& key, const std::string& action);

    // Empties the lists and adds the table of the mode (colour mode or not).
    void Form_Load(bool colorMode);
    void AddShortcutBlock(int frame, const std::string& key, const std::string& action);

    static const char* caption(int frame);
    const std::string& text(int frame) const { return text_.at(static_cast<size_t>(frame)); }
    // Rows of a frame's list, its top and height, in rows; the window's height in rows.
    int rows(int frame) const { return rows_.at(static_cast<size_t>(frame)); }
    int frameTop(int frame) const;
    int frameHeight(int frame) const { return kFrameRows + rows(frame); }
    int windowRows() const { return windowRows_; }

    // Rows of an empty frame beyond its list (caption and margins) and between frames.
    static constexpr int kFrameRows = 2;

  private:
    std::array<std::string, kFrames> text_{};
    std::array<int, kFrames> rows_{};
    std::array<int, kFrames> tops_{};
    int windowRows_ = 0;
};

class frmShortcuts : public QWidget {
    Q_OBJECT
  public:
    frmShortcuts(bool colorMode, QWidget* owner);

    const ShortcutsLogic& logic() const { return logic_; }
    QGroupBox* fra(int index) const { return fra_.at(static_cast<size_t>(index)); }
    QPlainTextEdit* txt(int index) const { return txt_.at(static_cast<size_t>(index)); }

  private:
    void layOut();
    ShortcutsLogic logic_;
    std::array<QGroupBox*, ShortcutsLogic::kFrames> fra_{};
    std::array<QPlainTextEdit*, ShortcutsLogic::kFrames> txt_{};
};

}  // namespace app
