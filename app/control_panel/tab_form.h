/*
 * Supplies the pieces from which the control panel's tabs are built. page() makes a scrolling tab
 * and returns its inner widget; a Form then makes frames and fills their grids, and add() stacks
 * the frames on the page. Each control a Form makes is entered under its name in a map shared with
 * the caller, and the ones that hold a value are also bound to the settings store. The widgets
 * belong to their Qt parents, so the map holds borrowed pointers that are valid only while those
 * parents live.
 */
#pragma once
// The control panel's builders, shared by the files that build its tabs: the status
// lamp, the frame builder that names each control and binds it to the store, and the
// scrolling tab pages.
#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <map>
#include <string>

#include "app/control_panel/tab_logic.h"
#include "display/windows/store_binder.h"

namespace app {

// An oval status lamp: filled with its colour when solid, an outline otherwise.
class Lamp : public QWidget {
  public:
    explicit Lamp(QWidget* parent) : QWidget(parent) { setFixedSize(11, 11); }
    void set(bool solid, int bgr) {
        // The panel may set the lamps again on every update, so an unchanged state returns early
        // and saves a repaint.
        if (solid == solid_ && bgr == bgr_) return;
        solid_ = solid;
        bgr_ = bgr;
        update();
    }
    bool solid() const { return solid_; }
    int colour() const { return bgr_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        // The colour is packed with red in the lowest byte, unlike Qt's own 0xRRGGBB order. For
        // example 0x0000FF is pure red here, and the default 0x80FF80 gives red 128, green 255,
        // blue 128.
        p.setBrush(solid_ ? QColor(bgr_ & 0xFF, (bgr_ >> 8) & 0xFF, (bgr_ >> 16) & 0xFF) : QColor(Qt::transparent));
        // The half-pixel inset centres the one-pixel pen on whole pixels. In the 11 by 11 widget
        // the oval runs from 0.5 to 10.5, so its edge is not clipped.
        p.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
    }

  private:
    bool solid_ = false;
    int bgr_ = 0x80FF80;
};

namespace tabform {

// Takes the same red-in-the-low-byte packing as Lamp; passing such a value straight to QColor
// would swap red and blue.
inline QColor fromBgr(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Members of a control array get their index in brackets: ("txtRawDepth", 2) gives
// "txtRawDepth(2)". Any negative index gives the bare name.
inline std::string key(const std::string& name, int index) {
    return index < 0 ? name : name + "(" + std::to_string(index) + ")";
}

inline void setBack(QWidget* w, int bgr) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, fromBgr(bgr));
    w->setPalette(pal);
}

// Builds the controls of one frame into a grid, naming and binding each.
class Form {
  public:
    // Both references are kept, so the binder and the map must outlive the Form.
    Form(display::StoreBinder& binder, std::map<std::string, QWidget*>& named) : binder_(binder), named_(named) {}

    QGroupBox* frame(const std::string& name, const QString& caption, QWidget* parent) {
        auto* g = new QGroupBox(caption, parent);
        g->setObjectName(QString::fromStdString(name));
        named_[name] = g;
        auto* grid = new QGridLayout(g);
        grid->setContentsMargins(4, 2, 4, 4);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(2);
        return g;
    }
    // The cast is unchecked. It holds for widgets made by frame(), which installs a QGridLayout; a
    // widget with another kind of layout must not be passed.
    static QGridLayout* grid(QWidget* frame) { return static_cast<QGridLayout*>(frame->layout()); }

    template <class W>
    W* name(W* w, const std::string& n, int index = -1) {
        w->setObjectName(QString::fromStdString(key(n, index)));
        // Using the same name and index twice makes the later widget replace the earlier one in
        // the map, though both still exist on screen.
        named_[key(n, index)] = w;
        return w;
    }
    QLineEdit* text(QWidget* parent, const std::string& n, int index = -1, bool locked = false,
                    const QString& tip = {}) {
        auto* e = name(new QLineEdit(parent), n, index);
        binder_.bind(e, n, index);
        // A locked box is only read-only, not disabled, so its text can still be selected and
        // copied and the store binding stays in place.
        e->setReadOnly(locked);
        setBack(e, locked ? TabLogic::kLocked : TabLogic::kEditable);
        if (!tip.isEmpty()) e->setToolTip(tip);
        e->setMinimumWidth(24);
        return e;
    }
    QCheckBox* check(QWidget* parent, const std::string& n, const QString& caption, int index = -1,
                     const QString& tip = {}) {
        auto* c = name(new QCheckBox(caption, parent), n, index);
        binder_.bind(c, n, index);
        if (!tip.isEmpty()) c->setToolTip(tip);
        return c;
    }
    // The index has no default because the options of a group share one name and are told apart by
    // it. Qt makes radio buttons with the same parent exclude each other, so each group needs a
    // parent of its own.
    QRadioButton* option(QWidget* parent, const std::string& n, int index, const QString& caption,
                         const QString& tip = {}) {
        auto* r = name(new QRadioButton(caption, parent), n, index);
        binder_.bind(r, n, index);
        if (!tip.isEmpty()) r->setToolTip(tip);
        return r;
    }
    QLabel* label(QWidget* parent, const std::string& n, int index = -1) {
        auto* l = name(new QLabel(parent), n, index);
        binder_.bind(l, n, index);
        return l;
    }
    // Buttons are named but not bound, as they hold no stored value. The caller connects the click
    // itself.
    QPushButton* button(QWidget* parent, const std::string& n, const QString& caption, int index = -1,
                        const QString& tip = {}) {
        auto* b = name(new QPushButton(caption, parent), n, index);
        if (!tip.isEmpty()) b->setToolTip(tip);
        return b;
    }
    // A caption and a box in one row of the frame's grid; a unit label after it when given.
    QLineEdit* row(QWidget* frame, const QString& caption, const std::string& n, int index = -1,
                   bool locked = false, const QString& unit = {}, const QString& tip = {}) {
        auto* g = grid(frame);
        // Read once, before anything is added. The caption makes the grid one row taller, so
        // asking again for the box would place it a row lower: with r = 3, the count is 4 after
        // the caption.
        const int r = g->rowCount();
        g->addWidget(new QLabel(caption, frame), r, 0);
        auto* e = text(frame, n, index, locked, tip);
        g->addWidget(e, r, 1);
        if (!unit.isEmpty()) g->addWidget(new QLabel(unit, frame), r, 2);
        return e;
    }
    void span(QWidget* frame, QWidget* w) {
        auto* g = grid(frame);
        // Spans the three columns row() uses for caption, box and unit.
        g->addWidget(w, g->rowCount(), 0, 1, 3);
    }

  private:
    display::StoreBinder& binder_;
    std::map<std::string, QWidget*>& named_;
};

inline QWidget* page(QTabWidget* tabs, const QString& caption) {
    auto* scroll = new QScrollArea(tabs);
    // The page follows the width of the viewport. With the horizontal bar off, contents that
    // cannot shrink that far are cut off, not scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* inner = new QWidget(scroll);
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(3, 3, 3, 3);
    v->setSpacing(4);
    scroll->setWidget(inner);
    tabs->addTab(scroll, caption);
    // The inner widget is returned, not the scroll area, because it carries the layout that add()
    // and stretch() cast to. Those two accept only a page made here.
    return inner;
}

inline void add(QWidget* page, QWidget* w) { static_cast<QVBoxLayout*>(page->layout())->addWidget(w); }
// Call this after the last add(), so that the spare height gathers at the bottom and the frames
// stay packed at the top.
inline void stretch(QWidget* page) { static_cast<QVBoxLayout*>(page->layout())->addStretch(1); }

}  // namespace tabform
}  // namespace app
