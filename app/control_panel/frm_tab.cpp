#include "app/control_panel/frm_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>
#include <QDir>

#include "app/control_panel/tab_controls.h"
#include "app/control_panel/tab_logic.h"
#include "core/settings.h"
#include "display/windows/store_binder.h"

namespace app {

// An oval status lamp: filled with its colour when solid, an outline otherwise.
class Lamp : public QWidget {
  public:
    explicit Lamp(QWidget* parent) : QWidget(parent) { setFixedSize(11, 11); }
    void set(bool solid, int bgr) {
        if (solid == solid_ && bgr == bgr_) return;
        solid_ = solid;
        bgr_ = bgr;
        update();
    }
    bool solid() const { return solid_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(solid_ ? QColor(bgr_ & 0xFF, (bgr_ >> 8) & 0xFF, (bgr_ >> 16) & 0xFF) : QColor(Qt::transparent));
        p.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
    }

  private:
    bool solid_ = false;
    int bgr_ = 0x80FF80;
};

namespace {

QColor fromBgr(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

std::string key(const std::string& name, int index) {
    return index < 0 ? name : name + "(" + std::to_string(index) + ")";
}

void setBack(QWidget* w, int bgr) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, fromBgr(bgr));
    w->setPalette(pal);
}

// Builds the controls of one frame into a grid, naming and binding each.
class Form {
  public:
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
    static QGridLayout* grid(QWidget* frame) { return static_cast<QGridLayout*>(frame->layout()); }

    template <class W>
    W* name(W* w, const std::string& n, int index = -1) {
        w->setObjectName(QString::fromStdString(key(n, index)));
        named_[key(n, index)] = w;
        return w;
    }
    QLineEdit* text(QWidget* parent, const std::string& n, int index = -1, bool locked = false,
                    const QString& tip = {}) {
        auto* e = name(new QLineEdit(parent), n, index);
        binder_.bind(e, n, index);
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
        const int r = g->rowCount();
        g->addWidget(new QLabel(caption, frame), r, 0);
        auto* e = text(frame, n, index, locked, tip);
        g->addWidget(e, r, 1);
        if (!unit.isEmpty()) g->addWidget(new QLabel(unit, frame), r, 2);
        return e;
    }
    void span(QWidget* frame, QWidget* w) {
        auto* g = grid(frame);
        g->addWidget(w, g->rowCount(), 0, 1, 3);
    }

  private:
    display::StoreBinder& binder_;
    std::map<std::string, QWidget*>& named_;
};

QWidget* page(QTabWidget* tabs, const QString& caption) {
    auto* scroll = new QScrollArea(tabs);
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
    return inner;
}

void add(QWidget* page, QWidget* w) { static_cast<QVBoxLayout*>(page->layout())->addWidget(w); }
void stretch(QWidget* page) { static_cast<QVBoxLayout*>(page->layout())->addStretch(1); }

}  // namespace

frmTab::frmTab(TabLogic& logic, QWidget* parent)
    : QWidget(parent), logic_(logic), binder_(std::make_unique<display::StoreBinder>(logic.settings(), kTab)) {
    setObjectName("frmTab");
    // A narrow panel: a condensed face keeps the captions whole at a readable size.
    QFont f = font();
    f.setPointSizeF(7.5);
    f.setStretch(QFont::Condensed);
    setFont(f);

    banner_ = new QLabel(this);
    banner_->setObjectName("imgBanner");
    banner_->setGeometry(400 / kTwipsPerPixel, 0, 15000 / kTwipsPerPixel, 360 / kTwipsPerPixel);
    banner_->setText("  RYN  |  LIF probe control");
    banner_->setStyleSheet("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2D2C4E, stop:1 #8A88B0);"
                           "color: white; font-weight: bold;");
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString("imgLeftRight(%1)").arg(i));
        b->setText(i == 0 ? QStringLiteral("\u25C0") : QStringLiteral("\u25B6"));
        b->setToolTip(i == 0 ? "Hide the settings panel" : "Show the settings panel");
        b->setGeometry(30 / kTwipsPerPixel, 30 / kTwipsPerPixel, 360 / kTwipsPerPixel, 315 / kTwipsPerPixel);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, i] { logic_.imgLeftRight_Click(i); });
        arrows_[static_cast<size_t>(i)] = b;
        named_[key("imgLeftRight", i)] = b;
    }

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("SSTab1");
    tabs_->setUsesScrollButtons(false);
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setStyleSheet("QTabBar::tab { padding: 3px 2px; margin: 0px; }");
    tabs_->tabBar()->setExpanding(false);
    tabs_->tabBar()->installEventFilter(this);
    tabs_->move(0, 360 / kTwipsPerPixel);
    named_["SSTab1"] = tabs_;

    buildBrowse();
    buildGps();
    buildInfo();
    buildDepth();
    buildScaling();
    buildHardware();
    // The six tabs share one row: the strip's font is the largest that fits the panel.
    for (double size = 8.0; size >= 5.5; size -= 0.5) {
        QFont tf = tabs_->tabBar()->font();
        tf.setPointSizeF(size);
        tabs_->tabBar()->setFont(tf);
        if (tabs_->tabBar()->sizeHint().width() <= 3375 / kTwipsPerPixel - 2) break;
    }

    connect(tabs_, &QTabWidget::currentChanged, this, [this](int t) {
        if (!syncing_) logic_.setCurrentTab(t);
    });
    logic_.changed = [this] { sync(); };
    logic_.browseFileShown = [this] {
        if (auto* e = qobject_cast<QLineEdit*>(control("txtBrowse_File"))) e->setCursorPosition(e->text().size());
    };
    logic_.Form_Load();
    resize(TabLogic::kWidthExpanded / kTwipsPerPixel, 760);
    sync();
}

frmTab::~frmTab() {
    logic_.changed = nullptr;
    logic_.browseFileShown = nullptr;
}

QWidget* frmTab::control(const std::string& name) const {
    auto it = named_.find(name);
    return it == named_.end() ? nullptr : it->second;
}

void frmTab::showFrame(const std::string& name, bool visible) {
    if (name == "fraActon") {
        actonShown_ = visible;
        layoutPanel();
        return;
    }
    if (QWidget* w = control(name)) w->setVisible(visible);
    if (name == "fraDepth_FCE") logic_.setFceFrameVisible(visible);
}

void frmTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanel();
}

void frmTab::layoutPanel() {
    const bool expanded = logic_.width() >= 1000;
    const int top = 360 / kTwipsPerPixel;
    const int w = 3375 / kTwipsPerPixel;
    int bottom = height();
    QWidget* acton = control("fraActon");
    if (acton != nullptr) {
        if (actonShown_) {
            const int h = acton->sizeHint().height();
            bottom = std::max(top + 100, height() - h);
            acton->setGeometry(0, bottom, w, h);
        }
        acton->setVisible(actonShown_ && expanded);
    }
    tabs_->setFixedWidth(w);
    tabs_->setFixedHeight(std::max(100, bottom - top));
    tabs_->setVisible(expanded);
}

bool frmTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabs_->tabBar() && event->type() == QEvent::MouseButtonDblClick) {
        logic_.SSTab1_DblClick();
        return true;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    if (w == nullptr) return QWidget::eventFilter(watched, event);
    const std::string name = w->objectName().toStdString();
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (name == "lblPFmax") logic_.lblPFmax_DblClick();
        else if (name == "txtBrowse_Filter") logic_.txtBrowse_Filter_DblClick();
        else if (name == "picBrowse") logic_.picBrowse_DblClick();
        else return QWidget::eventFilter(watched, event);
        return true;
    }
    static const std::set<std::string> kSelectAll = {
        "txtBrowse_File", "txtDepthMin", "txtDepthMax", "txtSignalMin", "txtSignalMax", "txtCalloutMin",
        "txtCalloutMax", "txtWaveScale(0)", "txtWaveScale(1)", "txtRodLength", "txtConetoWindow", "txtUniMeasCal",
        "txtCustomDepthFactor", "txtPCUfactorCustom", "txtInfo_SiteName", "txtInfo_ClientName", "txtInfo_JobNumber",
        "txtInfo_Operator", "txtInfo_Latitude", "txtInfo_Longitude", "txtInfo_Elevation", "txtInfo_LogNotes"};
    if (event->type() == QEvent::FocusIn && kSelectAll.count(name)) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) QTimer::singleShot(0, e, [e] { e->selectAll(); });
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) QTimer::singleShot(0, p, [p] { p->selectAll(); });
    } else if (event->type() == QEvent::FocusOut) {
        if (name == "txtRodLength") logic_.txtRodLength_LostFocus();
        if (name == "txtConetoWindow") logic_.txtConetoWindow_LostFocus();
    } else if (event->type() == QEvent::MouseButtonRelease && name == "txtBrowse_File") {
        QTimer::singleShot(0, w, [w] { static_cast<QLineEdit*>(w)->selectAll(); });
    } else if (event->type() == QEvent::KeyPress) {
        // Only Enter applies a box; every other key, 9 included, just types.
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k != Qt::Key_Return && k != Qt::Key_Enter) return QWidget::eventFilter(watched, event);
        const int code = TabLogic::kKeyEnter;
        if (name == "txtDepthMin") logic_.txtDepthMin_KeyDown(code);
        else if (name == "txtDepthMax") logic_.txtDepthMax_KeyDown(code);
        else if (name == "txtSignalMin") logic_.txtSignalMin_KeyDown(code);
        else if (name == "txtSignalMax") logic_.txtSignalMax_KeyDown(code);
        else if (name == "txtCalloutMin") logic_.txtCalloutMin_KeyDown(code);
        else if (name == "txtCalloutMax") logic_.txtCalloutMax_KeyDown(code);
        else if (name == "txtBrowse_File") logic_.txtBrowse_File_KeyUp(code);
        else if (name == "Dir1") logic_.Dir1_KeyDown(code);
        else if (name == "FilList") logic_.FilList_KeyDown(code);
        else return QWidget::eventFilter(watched, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmTab::sync() {
    syncing_ = true;
    const int w = logic_.width() / kTwipsPerPixel;
    setFixedWidth(w);
    layoutPanel();
    for (int i = 0; i < 2; ++i) arrows_[static_cast<size_t>(i)]->setVisible(logic_.arrowVisible(i));
    arrows_[0]->raise();
    arrows_[1]->raise();
    for (int t = 0; t < tabs_->count(); ++t) tabs_->tabBar()->setTabTextColor(t, fromBgr(logic_.tabForeColor()));
    if (tabs_->currentIndex() != logic_.currentTab()) tabs_->setCurrentIndex(logic_.currentTab());
    for (int i = 0; i < 5; ++i) {
        lamps_[static_cast<size_t>(i)]->set(logic_.lampSolid(i), logic_.lampColour(i));
        const int fix = logic_.fixLamp(i);
        fixLamps_[static_cast<size_t>(i)]->set(fix >= 0, fix);
    }
    for (const char* n : {"txtInfo_Latitude", "txtInfo_Longitude", "txtInfo_Elevation", "txtInfo_CoordSystem"}) {
        auto* e = qobject_cast<QLineEdit*>(control(n));
        const bool locked = logic_.fieldLocked(n);
        e->setReadOnly(locked);
        setBack(e, locked ? TabLogic::kLocked : TabLogic::kEditable);
    }
    if (QWidget* can = control("fraDepth_FCE")) can->setVisible(logic_.fceFrameVisible());
    syncBrowse();
    syncing_ = false;
}

void frmTab::syncBrowse() {
    const QString folder = QString::fromStdString(logic_.settings().text(kTab, "Dir1"));
    const QString shown = folder.isEmpty() ? QStringLiteral("(current folder)") : folder;
    dir1Path_->setText(dir1Path_->fontMetrics().elidedText(shown, Qt::ElideLeft, 3000 / kTwipsPerPixel - 40));
    dir1Path_->setToolTip(folder);
    dir1_->clear();
    for (const auto& path : logic_.subfolders()) dir1_->addItem(QFileInfo(QString::fromStdString(path)).fileName());
    dir1_->setCurrentRow(logic_.dir1ListIndex());
    filList_->clear();
    for (const auto& name : logic_.files()) filList_->addItem(QString::fromStdString(name));
    filList_->setCurrentRow(logic_.fileIndex());
    const QString drive = QString::fromStdString(logic_.settings().text(kTab, "drvList"));
    const int at = drvList_->findText(drive);
    if (at >= 0) drvList_->setCurrentIndex(at);
    // The page image: letter landscape or portrait proportions, drawn from the top left.
    const QImage& img = logic_.preview();
    if (img.isNull()) {
        picBrowse_->clear();
    } else {
        const int pw = 2318 / kTwipsPerPixel;
        const int ph = (img.width() > img.height() ? 1791 : 3000) / kTwipsPerPixel;
        picBrowse_->setPixmap(QPixmap::fromImage(img.scaled(pw, ph, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
}

// ---------------------------------------------------------------- Browse

void frmTab::buildBrowse() {
    Form f(*binder_, named_);
    QWidget* p = page(tabs_, "Browse");
    auto* top = new QWidget(p);
    auto* g = new QGridLayout(top);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(2);
    g->addWidget(new QLabel("File Path", top), 0, 0);
    auto* file = f.text(top, "txtBrowse_File", -1, false,
                        "Paste in a file name and hit enter to load. When data loads, this box contains the data path");
    file->installEventFilter(this);
    g->addWidget(file, 1, 0);
    auto* explorer = f.button(top, "cmdOpenExplorer", "Open", -1, "Open in Windows Explorer");
    explorer->setFixedWidth(40);
    connect(explorer, &QPushButton::clicked, this, [this] { logic_.cmdOpenExplorer_Click(); });
    g->addWidget(explorer, 1, 1);

    drvList_ = f.name(new QComboBox(top), "drvList");
    drvList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    drvList_->setMinimumContentsLength(8);
    for (const auto& d : TabLogic::drives()) drvList_->addItem(QString::fromStdString(d));
    connect(drvList_, &QComboBox::activated, this,
            [this](int i) { logic_.drvList_Change(drvList_->itemText(i).toStdString()); });
    g->addWidget(drvList_, 2, 0, 1, 2);

    auto* pathRow = new QHBoxLayout;
    dir1Path_ = new QLabel(top);
    dir1Path_->setObjectName("lblDir1Path");
    dir1Path_->setMinimumWidth(10);
    auto* up = new QToolButton(top);
    up->setObjectName("cmdDir1Up");
    up->setText("..");
    up->setToolTip("Parent folder");
    connect(up, &QToolButton::clicked, this, [this] {
        QDir d(QString::fromStdString(logic_.settings().text(kTab, "Dir1")));
        if (d.cdUp()) logic_.settings().setText(kTab, "Dir1", d.absolutePath().toStdString());
    });
    pathRow->addWidget(up);
    pathRow->addWidget(dir1Path_, 1);
    g->addLayout(pathRow, 3, 0, 1, 2);

    dir1_ = f.name(new QListWidget(top), "Dir1");
    dir1_->setFixedHeight(110);
    dir1_->installEventFilter(this);
    connect(dir1_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!syncing_) logic_.setDir1ListIndex(row);
    });
    connect(dir1_, &QListWidget::itemDoubleClicked, this, [this] { logic_.Dir1_KeyDown(TabLogic::kKeyEnter); });
    g->addWidget(dir1_, 4, 0, 1, 2);

    g->addWidget(new QLabel("Folder Search", top), 5, 0);
    auto* search = f.text(top, "txtBrowse_FilterFolder", -1, false, "Input folder search text and click the next button");
    g->addWidget(search, 6, 0);
    auto* next = f.button(top, "cmdBrowseNext", ">", -1, "Next");
    next->setFixedWidth(40);
    connect(next, &QPushButton::clicked, this, [this] { logic_.cmdBrowseNext_Click(); });
    g->addWidget(next, 6, 1);

    filList_ = f.name(new QListWidget(top), "FilList");
    filList_->setFixedHeight(130);
    filList_->installEventFilter(this);
    connect(filList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!syncing_ && row >= 0) logic_.FilList_Click(row);
    });
    connect(filList_, &QListWidget::itemDoubleClicked, this, [this] { logic_.FilList_DblClick(); });
    g->addWidget(filList_, 7, 0, 1, 2);
    add(p, top);

    auto* filter = f.frame("fraBrowse_Filter", "Filename Filter", p);
    auto* fg = Form::grid(filter);
    auto* fbox = f.text(filter, "txtBrowse_Filter", -1, false, "Input file pattern, accepts * wildcard");
    fbox->installEventFilter(this);
    fg->addWidget(fbox, 0, 0);
    fg->addWidget(new QLabel("Count", filter), 0, 1);
    fg->addWidget(f.label(filter, "lblBrowse_Count"), 0, 2);
    add(p, filter);

    auto* preview = f.frame("fraBrowse_Preview", "Preview", p);
    picBrowse_ = f.name(new QLabel(preview), "picBrowse");
    picBrowse_->setFixedSize(2318 / kTwipsPerPixel, 3000 / kTwipsPerPixel);
    picBrowse_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picBrowse_->installEventFilter(this);
    picBrowse_->setStyleSheet("background: white; border: 1px solid #A0A0A0;");
    Form::grid(preview)->addWidget(picBrowse_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    add(p, preview);
    stretch(p);
}

// ---------------------------------------------------------------- GPS

void frmTab::buildGps() {
    Form f(*binder_, named_);
    QWidget* p = page(tabs_, "GPS");
    auto* status = f.frame("fraGPS_Status", "GPS Status", p);
    f.row(status, "UTC (hhmmss)", "txtGPS_UTC", -1, true);
    f.row(status, "Age (hh:mm:ss)", "txtGPS_TimeElapsed", -1, true);
    f.row(status, "Num. of Sat's", "txtGPS_NumSats", -1, true);
    f.row(status, "Horiz. DOP", "txtGPS_HDOP", -1, true);
    f.row(status, "DGPS Age (s)", "txtGPS_DGPSAge", -1, true);
    f.row(status, "Base Station ID", "txtGPS_BaseStationID", -1, true);
    auto* g = Form::grid(status);
    int r = g->rowCount();
    g->addWidget(new QLabel("Elevation", status), r, 0);
    g->addWidget(f.text(status, "txtGPS_Alt", -1, true), r, 1);
    g->addWidget(f.label(status, "lblUnit", 3), r, 2);
    r = g->rowCount();
    g->addWidget(new QLabel("Geoidal Sep.", status), r, 0);
    g->addWidget(f.text(status, "txtGPS_Geoidal", -1, true), r, 1);
    g->addWidget(f.label(status, "lblUnit", 4), r, 2);
    for (const auto& [caption, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Latitude (DD MMM.MM C)", "txtGPS_Latitude"},
             {"Longitude (DDD MM.MM C)", "txtGPS_Longitude"},
             {"Latitude (D.D / N=+, S=-)", "txtGPS_LatitudeDec"},
             {"Longitude (D.D / E=+  W=-)", "txtGPS_LongitudeDec"}}) {
        f.span(status, new QLabel(caption, status));
        f.span(status, f.text(status, name, -1, true));
    }
    const QString tip = "Computed by RYN from GPS data";
    f.row(status, "UTM X", "txtGPS_East", -1, true, "Meters", tip);
    f.row(status, "UTM Y", "txtGPS_North", -1, true, "Meters", tip);
    f.row(status, "Zone", "txtGPS_Zone", -1, true, {}, tip);
    f.row(status, "N/S", "txtGPS_NS", -1, true, {}, tip);
    auto* lampRow = new QWidget(status);
    auto* lh = new QGridLayout(lampRow);
    lh->setContentsMargins(0, 2, 0, 0);
    lh->setHorizontalSpacing(3);
    lh->setVerticalSpacing(2);
    const char* fixCaptions[] = {"None", "GPS", "DGPS", "2D", "3D"};
    const int cells[][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}};
    for (int i = 0; i < 5; ++i) {
        auto* cell = new QWidget(lampRow);
        auto* ch = new QHBoxLayout(cell);
        ch->setContentsMargins(0, 0, 0, 0);
        ch->setSpacing(3);
        auto* lamp = f.name(new Lamp(cell), "shpFix", i);
        fixLamps_[static_cast<size_t>(i)] = lamp;
        ch->addWidget(lamp);
        ch->addWidget(new QLabel(fixCaptions[i], cell));
        ch->addStretch(1);
        lh->addWidget(cell, cells[i][0], cells[i][1]);
    }
    f.span(status, lampRow);
    add(p, status);

    auto* format = f.frame("fraGPS_Format", "Info Format", p);
    auto* fg = Form::grid(format);
    fg->addWidget(f.option(format, "optGPS_Clip", 0, "DD MM"), 0, 0);
    fg->addWidget(f.option(format, "optGPS_Clip", 1, "D.D"), 0, 1);
    auto* clip = f.button(format, "cmdGPS_Clip", "Clipboard", -1, "Copy current GPS to clipboard");
    connect(clip, &QPushButton::clicked, this, [this] { logic_.cmdGPS_Clip_Click(); });
    fg->addWidget(clip, 0, 2);
    add(p, format);

    auto* storing = f.frame("fraGPS_Storing", "GPS Info Storing", p);
    f.span(storing, f.option(storing, "optGPStoInfo", 0, "Auto Transfer at Log Start"));
    f.span(storing, f.option(storing, "optGPStoInfo", 1, "Manual Transfer"));
    f.span(storing, f.option(storing, "optGPStoInfo", 2, "Manually Enter on Info Tab"));
    f.span(storing, f.check(storing, "chk_GPS_AutoElevation", "Include Elevation in Transfers"));
    auto* transfer = f.frame("fraGPS_Transfer", "Transfer GPS Data to Info Tab", storing);
    auto* tb = f.button(transfer, "cmdTransferGPS", "Transfer");
    connect(tb, &QPushButton::clicked, this, [this] { logic_.cmdTransferGPS_Click(); });
    Form::grid(transfer)->addWidget(tb, 0, 0);
    f.span(storing, transfer);
    add(p, storing);

    auto* nmea = f.frame("fraGPS_String", "NMEA String (GGA)", p);
    f.span(nmea, f.text(nmea, "txtGPS_NMEA", -1, true));
    nmea->hide();
    add(p, nmea);
    add(p, f.check(p, "chkGPS_Filename", "Auto-file GPS"));
    auto* log = f.check(p, "chkGPS_Log", "Log GPS");
    log->hide();
    add(p, log);
    stretch(p);
}

// ---------------------------------------------------------------- Info

void frmTab::buildInfo() {
    Form f(*binder_, named_);
    QWidget* p = page(tabs_, "Info");
    auto* edit = f.frame("fraInfo_Edit", "Editable Info - Stored After Record", p);
    std::vector<QWidget*> selectAll;
    selectAll.push_back(f.row(edit, "Site Name", "txtInfo_SiteName", -1, false, {}, "Enter site name here"));
    selectAll.push_back(f.row(edit, "Client Name", "txtInfo_ClientName"));
    selectAll.push_back(f.row(edit, "Job Number", "txtInfo_JobNumber"));
    selectAll.push_back(f.row(edit, "Operator", "txtInfo_Operator"));
    f.row(edit, "RYN Unit", "txtInfo_RYNUnit", -1, true);
    f.row(edit, "Coord. System", "txtInfo_CoordSystem", -1, true);
    auto* g = Form::grid(edit);
    const int r = g->rowCount();
    g->addWidget(new QLabel("Elevation", edit), r, 0);
    selectAll.push_back(f.text(edit, "txtInfo_Elevation", -1, true));
    g->addWidget(selectAll.back(), r, 1);
    g->addWidget(f.label(edit, "lblUnit", 5), r, 2);
    selectAll.push_back(f.row(edit, "Y Coord. (Lat-N)", "txtInfo_Latitude", -1, true));
    selectAll.push_back(f.row(edit, "X Coord. (Lng-E)", "txtInfo_Longitude", -1, true));
    f.span(edit, new QLabel("Log Notes - Comments", edit));
    auto* notes = f.name(new QPlainTextEdit(edit), "txtInfo_LogNotes");
    binder_->bind(notes, "txtInfo_LogNotes", -1, 250);
    notes->setFixedHeight(52);
    setBack(notes, TabLogic::kEditable);
    selectAll.push_back(notes);
    f.span(edit, notes);
    for (QWidget* w : selectAll) w->installEventFilter(this);
    add(p, edit);

    auto* transfer = f.button(p, "cmdTransferInfo", "^ Transfer ^");
    connect(transfer, &QPushButton::clicked, this, [this] { logic_.cmdTransferInfo_Click(); });
    add(p, transfer);

    auto* shown = f.frame("fraInfo_Locked", "Displayed Log Info - Locked", p);
    f.row(shown, "Date", "txtInfo_AcquireDateSt", -1, true);
    f.row(shown, "Time", "txtInfo_AcquireTimeSt", -1, true);
    f.row(shown, "Site Name", "txtInfo_SiteNameSt", -1, true);
    f.row(shown, "Client Name", "txtInfo_ClientNameSt", -1, true);
    f.row(shown, "Job Number", "txtInfo_JobNumberSt", -1, true);
    f.row(shown, "Operator", "txtInfo_OperatorSt", -1, true);
    f.row(shown, "RYN Unit", "txtInfo_RYNUnitSt", -1, true);
    f.row(shown, "Coord. System", "txtInfo_CoordSystemSt", -1, true);
    auto* sg = Form::grid(shown);
    const int sr = sg->rowCount();
    sg->addWidget(new QLabel("Elevation", shown), sr, 0);
    sg->addWidget(f.text(shown, "txtInfo_ElevationSt", -1, true), sr, 1);
    sg->addWidget(f.label(shown, "lblUnit", 6), sr, 2);
    f.row(shown, "X Cord. (Long/E)", "txtInfo_LongitudeSt", -1, true);
    f.row(shown, "Y Cord. (Lat/N)", "txtInfo_LatitudeSt", -1, true);
    f.span(shown, new QLabel("Log Notes - Comments", shown));
    f.span(shown, f.text(shown, "txtInfo_LogNotesSt", -1, true));
    auto* version = f.label(shown, "lblInfo_VersionSt");
    f.span(shown, version);
    add(p, shown);
    for (const char* n : {"txtInfo_AcquireDate", "txtInfo_AcquireTime"}) f.text(p, n, -1, true)->hide();
    stretch(p);
}

// ---------------------------------------------------------------- Depth

void frmTab::buildDepth() {
    Form f(*binder_, named_);
    QWidget* p = page(tabs_, "Depth");
    auto* units = f.frame("fraDepthUnits", "Depth Units", p);
    f.span(units, f.option(units, "optDepthUnits", 0, "English (ft/in)"));
    f.span(units, f.option(units, "optDepthUnits", 1, "Metric (m/cm)"));
    add(p, units);

    auto* probe = f.frame("fraProbe", "Probe Information", p);
    auto* pg = Form::grid(probe);
    pg->addWidget(new QLabel("Rod Length", probe), 0, 0);
    auto* rod = f.text(probe, "txtRodLength");
    pg->addWidget(rod, 0, 1);
    pg->addWidget(f.label(probe, "lblUnit", 0), 0, 2);
    pg->addWidget(new QLabel("Window Offset", probe), 1, 0);
    auto* offset = f.text(probe, "txtConetoWindow");
    pg->addWidget(offset, 1, 1);
    pg->addWidget(f.label(probe, "lblUnit", 1), 1, 2);
    rod->installEventFilter(this);
    offset->installEventFilter(this);
    add(p, probe);

    auto* encoder = f.frame("fraDepth_Encoder", "Depth Encoder Selection", p);
    // Emulation
    auto* emu = f.frame("fraDepth_Emulate", "", encoder);
    f.span(emu, f.option(emu, "optDepthType", 0, "Emulation"));
    f.row(emu, "Depth increment", "txtEmulate_Increment");
    f.span(emu, f.check(emu, "chkEmulate_Fixed", "Fixed readings per acquire"));
    f.row(emu, "Number", "txtEmulate_Fixed");
    f.span(emu, new QLabel("Cannot be changed during push", emu));
    for (int i = 0; i < 2; ++i) {
        auto* b = f.button(emu, "cmdEmulate", i == 0 ? "Play" : "Pause", i);
        b->setEnabled(false);
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, i] { logic_.cmdEmulate_Click(i); });
    }
    f.label(emu, "lblEmulate")->hide();
    f.span(encoder, emu);
    // String pot
    auto* pot = f.frame("fraDepth_Pot", "", encoder);
    f.span(pot, f.option(pot, "optDepthType", 1, "String Pot"));
    f.span(pot, new QLabel("Calibration Value (e.g. 9.92)", pot));
    auto* potGrid = Form::grid(pot);
    int r = potGrid->rowCount();
    auto* cal = f.text(pot, "txtUniMeasCal");
    cal->installEventFilter(this);
    potGrid->addWidget(cal, r, 0);
    potGrid->addWidget(new QLabel("mV / V / in", pot), r, 1, 1, 2);
    f.span(pot, f.check(pot, "chkBlowCounts", "Enable Hammer Rate"));
    f.row(pot, "Offset (in)", "txtBlowCounts_Offset");
    f.row(pot, "Counter", "txtRawDepth", 2, true);
    f.span(pot, f.check(pot, "chkPotReverse", "Reverse mounted"));
    f.span(encoder, pot);
    // AD4
    auto* ad4 = f.frame("fraDepth_AD4", "", encoder);
    f.span(ad4, f.option(ad4, "optDepthType", 2, "AD4 *"));
    auto* ag = Form::grid(ad4);
    r = ag->rowCount();
    auto* perRow = new QHBoxLayout;
    perRow->addWidget(new QLabel("Counts per", ad4));
    perRow->addWidget(f.label(ad4, "lblUnit", 2));
    perRow->addStretch(1);
    ag->addLayout(perRow, r, 0);
    auto* factor = f.text(ad4, "txtCustomDepthFactor");
    factor->installEventFilter(this);
    ag->addWidget(factor, r, 1);
    auto* zero = f.button(ad4, "cmdZeroAD4", "Zero");
    connect(zero, &QPushButton::clicked, this, [this] { logic_.cmdZeroAD4_Click(); });
    ag->addWidget(zero, r, 2);
    f.span(ad4, f.check(ad4, "chkCyclic", "Cycles w/ rod +"));
    f.span(encoder, ad4);
    // CAN encoder
    auto* can = f.frame("fraDepth_FCE", "", encoder);
    f.span(can, f.option(can, "optDepthType", 4, "Fugro CAN Encoder", "Set comm to 9600,n,8,2"));
    f.row(can, "FCE Factor (cpm)", "txtFceFactor");
    f.row(can, "Filter ID", "txtFCEID");
    f.check(can, "chkCyclicFCE", "Cycles each rod additon")->hide();
    can->hide();
    f.span(encoder, can);
    add(p, encoder);

    auto* input = f.frame("fraDepth_Input", "Current Depth Input", p);
    f.row(input, "", "txtRawDepth", 1, true, "Volts");
    f.text(input, "txtRawDepth", 0, true)->hide();
    add(p, input);

    auto* apply = f.button(p, "cmdDepth_Refresh", "Apply", -1,
                           "If you make changes to rod length, window offset, etc., click Apply");
    connect(apply, &QPushButton::clicked, this, [this] { logic_.cmdDepth_Refresh_Click(); });
    add(p, apply);
    add(p, new QLabel("Apply changes to offset, pot cal., etc.", p));
    auto* pause = f.button(p, "cmdDepthPause", "Pause Depth", 0,
                           "Temporarily ignore depth changes, must return to same spot");
    connect(pause, &QPushButton::clicked, this, [this] { logic_.cmdDepthPause_Click(0); });
    add(p, pause);
    auto* resume = f.button(p, "cmdDepthPause", "Resume Depth", 1);
    connect(resume, &QPushButton::clicked, this, [this] { logic_.cmdDepthPause_Click(1); });
    resume->hide();

    // The PCU counter: restored from the options file only.
    auto* pcu = f.frame("fraDepth_PCU", "", p);
    auto* pcuType = f.option(pcu, "optDepthType", 3, "PCU (Tap) * - Select Factor");
    pcuType->setEnabled(false);
    f.span(pcu, pcuType);
    f.span(pcu, f.option(pcu, "optPCUfactor", 0, "0.1"));
    f.span(pcu, f.option(pcu, "optPCUfactor", 1, "2.0"));
    f.span(pcu, f.option(pcu, "optPCUfactor", 2, "Custom"));
    auto* custom = f.text(pcu, "txtPCUfactorCustom");
    custom->setFixedHeight(285 / kTwipsPerPixel);
    custom->installEventFilter(this);
    f.span(pcu, custom);
    pcu->hide();
    stretch(p);
}

// ---------------------------------------------------------------- Scaling

void frmTab::buildScaling() {
    Form f(*binder_, named_);
    QWidget* p = page(tabs_, "Scaling");
    auto* main = f.frame("fraScale_Main", "Main Plot Scale", p);
    auto* depthMin = f.row(main, "Depth Min", "txtDepthMin");
    auto* depthMax = f.row(main, "Depth Max", "txtDepthMax");
    f.span(main, f.check(main, "chkManualScaleLog", "Fix Depth Axis", 0));
    auto* re = f.frame("fraREscale", "", main);
    re->setFlat(true);
    auto* reMin = f.row(re, "RE Min", "txtSignalMin");
    auto* reMax = f.row(re, "RE Max", "txtSignalMax");
    f.span(re, f.check(re, "chkManualScaleLog", "Fix RE Axis", 1));
    f.span(re, f.check(re, "chkRElog", "RE:Log Scale"));
    f.span(main, re);
    auto* elev = f.frame("fraElevScale", "", main);
    elev->setFlat(true);
    f.row(elev, "Elev High", "txtElevScale", 0);
    f.row(elev, "Elev Low", "txtElevScale", 1);
    f.span(elev, f.check(elev, "chkManualScaleLog", "Fix Elev", 2));
    f.span(main, elev);
    add(p, main);

    auto* callout = f.frame("fraScale_Callout", "Callout and Waveform Scale", p);
    f.span(callout, new QLabel("Setting to Auto is recommended", callout));
    f.span(callout, f.option(callout, "optCalloutScale", 0, "Auto - Full Waveform"));
    f.span(callout, f.option(callout, "optCalloutScale", 1, "Scale to RE"));
    f.span(callout, f.option(callout, "optCalloutScale", 3, "Custom (mV)"));
    auto* custom = f.frame("fraScale_Custom", "", callout);
    auto* cMin = f.row(custom, "Min", "txtCalloutMin");
    auto* cMax = f.row(custom, "Max", "txtCalloutMax");
    auto* fix = f.button(custom, "cmdCallout_AutoFix", "Set to Largest Callout", 0,
                         "If you cahnge the callouts, you have to click this again to reset the scaling");
    connect(fix, &QPushButton::clicked, this, [this] { logic_.cmdCallout_AutoFix_Click(0); });
    f.span(custom, fix);
    f.button(custom, "cmdCallout_AutoFix", "", 1)->hide();
    f.span(callout, custom);
    auto* ignore = f.option(callout, "optCalloutScale", 2, "Auto - Ignore 1st Channel");
    ignore->setEnabled(false);
    f.span(callout, ignore);
    for (int i = 0; i < 4; ++i) f.option(callout, "optWaveformScale", i, "")->hide();
    add(p, callout);

    auto* clr = f.frame("fraScale_Wave_Clr", "", p);
    f.span(clr, f.check(clr, "chkWave_FixScale_Clr", "Fix Waveform Scale"));
    f.row(clr, "Min", "txtWaveScale_Clr", 0);
    auto* cg = Form::grid(clr);
    const int r = cg->rowCount();
    cg->addWidget(new QLabel("Max", clr), r, 0);
    cg->addWidget(f.text(clr, "txtWaveScale_Clr", 1), r, 1);
    cg->addWidget(f.label(clr, "lblColor_PlotYlabel"), r, 2);
    f.span(clr, f.check(clr, "chkColor_PlotReflect", "Plot as reflection %"));
    clr->hide();
    add(p, clr);

    auto* second = f.frame("Frame3", "Secondary Plot Scale (if available)", p);
    auto* sg = Form::grid(second);
    const char* heads[] = {"", "Fix", "Log", "Min", "Max"};
    for (int c = 0; c < 5; ++c) sg->addWidget(new QLabel(heads[c], second), 0, c);
    auto addRow = [&](QWidget* parent, QGridLayout* grid, int row, const char* caption, const char* col,
                      const QString& tip) {
        auto* l = new QLabel(caption, parent);
        l->setToolTip(tip);
        grid->addWidget(l, row, 0);
        grid->addWidget(f.check(parent, std::string("chk2ndScale_") + col, ""), row, 1);
        auto* lg = f.check(parent, std::string("chk2ndLog_") + col, "", -1, "Valid only with Dravlin data");
        if (std::string(col) != "Cond") lg->setEnabled(false);
        grid->addWidget(lg, row, 2);
        auto* mn = f.text(parent, std::string("txt2ndScale_") + col, 0, false, "Zero or larger");
        grid->addWidget(mn, row, 3);
        grid->addWidget(f.text(parent, std::string("txt2ndScale_") + col, 1), row, 4);
        return mn;
    };
    addRow(second, sg, 1, "Rate", "Rate", {});
    addRow(second, sg, 2, "Cond", "Cond", "Valid only with Conductivity data");
    auto* hammerMin = addRow(second, sg, 3, "Hmmr", "Hammer", {});
    hammerMin->setReadOnly(true);
    setBack(hammerMin, TabLogic::kLocked);
    auto* dravlin = new QGroupBox(second);
    dravlin->setObjectName("fra2ndPlotScale_Dravlin");
    named_["fra2ndPlotScale_Dravlin"] = dravlin;
    auto* dg = new QGridLayout(dravlin);
    dg->setContentsMargins(0, 0, 0, 0);
    dg->setSpacing(2);
    addRow(dravlin, dg, 0, "Fluor(T)", "Fluor", {});
    addRow(dravlin, dg, 1, "Sctr (T)", "Sctr", {});
    dravlin->hide();
    sg->addWidget(dravlin, 4, 0, 1, 5);
    sg->setColumnStretch(3, 1);
    sg->setColumnStretch(4, 1);
    add(p, second);

    auto* apply = f.button(p, "cmdRefresh", "Apply");
    apply->setMinimumHeight(32);
    connect(apply, &QPushButton::clicked, this, [this] { logic_.cmdRefresh_Click(); });
    add(p, apply);

    for (QWidget* w : {static_cast<QWidget*>(depthMin), static_cast<QWidget*>(depthMax), static_cast<QWidget*>(reMin),
                       static_cast<QWidget*>(reMax), static_cast<QWidget*>(cMin), static_cast<QWidget*>(cMax)})
        w->installEventFilter(this);

    // Hidden frame: the waveform window's fixed scale lives in the options file only.
    auto* wave = f.frame("fraScale_Wave", "", p);
    f.check(wave, "chkWave_FixScale", "Fix Waveform Scale");
    f.text(wave, "txtWaveScale", 0)->installEventFilter(this);
    f.text(wave, "txtWaveScale", 1)->installEventFilter(this);
    wave->hide();
    stretch(p);
}

// ---------------------------------------------------------------- Hardware

void frmTab::buildHardware() {
    Form f(*binder_, named_);
    QWidget* p = page(tabs_, "Hardware");
    auto* comm = f.frame("fraComm", "Status", p);
    auto* g = Form::grid(comm);
    struct Row {
        const char* label;
        int index;
        const char* port;
    };
    const Row rows[] = {{"lblHardware", 0, "txtComm_Scope"},
                        {"lblHardware", 1, "txtComm_Depth"},
                        {"labelHardware", 2, "txtComm_Display"},
                        {"lblHardware", 3, "txtComm_GPS"},
                        {"lblHardware", 4, "txtComm_Aux1"}};
    for (int i = 0; i < 5; ++i) {
        const Row& row = rows[i];
        auto* lamp = f.name(new Lamp(comm), "shpHarware", i);
        lamps_[static_cast<size_t>(i)] = lamp;
        g->addWidget(lamp, i, 0);
        g->addWidget(f.label(comm, row.label, row.index), i, 1);
        auto* port = f.text(comm, row.port, -1, true);
        port->setFixedWidth(40);
        g->addWidget(port, i, 2);
    }
    g->setColumnStretch(1, 1);
    auto* buttons = new QWidget(comm);
    auto* bg = new QGridLayout(buttons);
    bg->setContentsMargins(0, 2, 0, 0);
    bg->setSpacing(2);
    auto* setup = f.button(buttons, "cmdCommSetup", "Comm Setup", -1, "Set baud rates, parity, etc. for each comm port");
    connect(setup, &QPushButton::clicked, this, [this] { logic_.cmdCommSetup_Click(); });
    auto* reinit = f.button(buttons, "cmdDisplayInit", "Re-Init", -1,
                            "Re-Init the display, used when display not attached at load");
    connect(reinit, &QPushButton::clicked, this, [this] { logic_.cmdDisplayInit_Click(); });
    auto* contrast = f.button(buttons, "cmdDisplayContrast", "Cntrst");
    connect(contrast, &QPushButton::clicked, this, [this] { logic_.cmdDisplayContrast_Click(); });
    auto* hd = f.button(buttons, "cmdCommHD", "HD", -1, "Set baud rates, parity, etc. for each comm port");
    connect(hd, &QPushButton::clicked, this, [this] { logic_.cmdCommHD_Click(); });
    hd->hide();
    bg->addWidget(setup, 0, 0, 1, 2);
    bg->addWidget(reinit, 1, 0);
    bg->addWidget(contrast, 1, 1);
    bg->addWidget(hd, 2, 0, 1, 2);
    g->addWidget(buttons, 5, 0, 1, 3);
    add(p, comm);

    auto* scope = f.frame("fraScope", "Scope", p);
    auto* trig = f.button(scope, "cmdScope_TrigView", "View Trigger (Diagnostic)");
    connect(trig, &QPushButton::clicked, this, [this] { logic_.cmdScope_TrigView_Click(); });
    auto* reScale = f.button(scope, "cmdScope_ScaleRE", "RE VScale (50mV)");
    connect(reScale, &QPushButton::clicked, this, [this] { logic_.cmdScope_ScaleRE_Click(); });
    auto* blank = f.button(scope, "cmdScope_ScaleBlank", "BckG VScale (2mV)");
    connect(blank, &QPushButton::clicked, this, [this] { logic_.cmdScope_ScaleBlank_Click(); });
    for (QWidget* w : {static_cast<QWidget*>(trig), static_cast<QWidget*>(reScale), static_cast<QWidget*>(blank)})
        f.span(scope, w);
    add(p, scope);

    auto* cut = f.frame("fraCutoffs", "Waveform", p);
    const QString mustRe = "Must acquire RE before this is enabled";
    auto* acq = f.button(cut, "cmdWave_Acq", "Acquire One Waveform", -1, mustRe);
    acq->setEnabled(false);
    connect(acq, &QPushButton::clicked, this, [this] { logic_.cmdWave_Acq_Click(); });
    auto* save = f.button(cut, "cmdWave_Save", "Save Current Waveform", -1, "Save displayed waveform to file");
    save->setEnabled(false);
    connect(save, &QPushButton::clicked, this, [this] { logic_.cmdWave_Save_Click(); });
    f.span(cut, acq);
    f.span(cut, save);
    auto* cutRow = new QWidget(cut);
    auto* ch = new QHBoxLayout(cutRow);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->setSpacing(2);
    ch->addWidget(new QLabel("Cutoffs   1", cutRow));
    for (int i = 0; i < 3; ++i) {
        if (i > 0) ch->addWidget(new QLabel(QString::number(i + 1), cutRow));
        ch->addWidget(f.text(cutRow, "txtCutOffTime", i, true));
    }
    f.text(cutRow, "txtCutOffTime", 3, true)->hide();
    f.span(cut, cutRow);
    add(p, cut);

    auto* cond = f.frame("fraConductivity", "", p);
    auto* cg = Form::grid(cond);
    cg->addWidget(f.check(cond, "chkConductivity", "Conductivity"), 0, 0, 1, 2);
    cg->addWidget(f.check(cond, "chkConductivity_NoLaser", "No Laser", -1,
                          "Use recover RE from the top menu prior to starting log"),
                  0, 2, 1, 2);
    cg->addWidget(new QLabel("Constants:", cond), 1, 0, 1, 4);
    const char* constants[] = {"A (x^2)", "B (x)", "C"};
    for (int i = 0; i < 3; ++i) {
        cg->addWidget(new QLabel(constants[i], cond), 2, i);
        cg->addWidget(f.text(cond, "txtConductivity_Constant", i, false, "Click [Apply] on depth tab after changing"), 3,
                      i);
    }
    cg->addWidget(new QLabel("Conductivity Offset (in)", cond), 4, 0, 1, 3);
    cg->addWidget(f.text(cond, "txtConductivity_Offset", -1, false, "Default = 7.5. Must be in inches."), 4, 3);
    cg->addWidget(f.text(cond, "txtRawCond", 0, true), 5, 0);
    cg->addWidget(new QLabel("Volts", cond), 5, 1);
    cg->addWidget(f.text(cond, "txtRawCond", 1, true), 5, 2);
    cg->addWidget(new QLabel("mS/m", cond), 5, 3);
    auto* ecApply = f.button(cond, "cmdECApply", "Apply", -1, "Apply EC constant changes");
    connect(ecApply, &QPushButton::clicked, this, [this] { logic_.cmdECApply_Click(); });
    auto* ecDefault = f.button(cond, "cmdECDefault", "Default", -1, "Reset EC constants to defaults");
    connect(ecDefault, &QPushButton::clicked, this, [this] { logic_.cmdECDefault_Click(); });
    cg->addWidget(ecApply, 6, 0, 1, 2);
    cg->addWidget(ecDefault, 6, 2, 1, 2);
    cond->hide();
    add(p, cond);

    auto* mode = f.frame("fraMode", "System Mode", p);
    const QString modeTip = "Will not change till next RE acq";
    auto* mg = Form::grid(mode);
    mg->addWidget(f.option(mode, "optMode", 0, "ZANTO", modeTip), 0, 0);
    mg->addWidget(f.option(mode, "optMode", 1, "Dravlin", modeTip), 0, 1);
    auto* colour = f.option(mode, "optMode", 2, "Color", modeTip);
    colour->hide();
    mg->addWidget(colour, 0, 2);
    mg->addWidget(f.check(mode, "chkAutoEnd", "Auto-end at depth"), 1, 0, 1, 2);
    mg->addWidget(f.text(mode, "txtAutoEnd"), 1, 2);
    mg->addWidget(f.check(mode, "chkContinuous", "Continuous depth && skip dialogs", -1, "Also skips RE is old dialog"), 2,
                  0, 1, 3);
    f.check(mode, "chkPhosph", "Phosphorescence")->hide();
    mode->hide();
    add(p, mode);

    auto* pf = f.frame("fraPresFlow", "", p);
    auto* pg = Form::grid(pf);
    pg->addWidget(f.check(pf, "chkPellarin", "Pressure && Flow (Pellarin Red)", -1, "Comm 1 Only"), 0, 0, 1, 4);
    auto* plotMax = f.name(new QLabel("Plot Max", pf), "lblPFmax");
    plotMax->setToolTip("Double click here for defaults");
    plotMax->installEventFilter(this);
    pg->addWidget(plotMax, 1, 0);
    for (int i = 0; i < 3; ++i) pg->addWidget(f.text(pf, "txtPFscale", i, false, "Click [Apply] on depth tab after changing"), 1, i + 1);
    pf->hide();
    add(p, pf);

    auto* spectrum = f.frame("fraColor", "Spectrum", p);
    auto* acqSpec = f.button(spectrum, "cmdAcquireColorRef", "Acquire One Spectrum [F4]", -1,
                             "Uses current references (check that you have not loaded an old file)");
    acqSpec->setEnabled(false);
    connect(acqSpec, &QPushButton::clicked, this, [this] { logic_.cmdAcquireColorRef_Click(); });
    f.span(spectrum, acqSpec);
    spectrum->hide();
    add(p, spectrum);

    auto* spectrograph = f.frame("fraSpecSettings", "Spectrograph", p);
    f.span(spectrograph, new QLabel("Integration Time (ms, even)", spectrograph));
    f.row(spectrograph, "Set", "txtColor_IntTime", 0);
    f.row(spectrograph, "Current", "txtColor_IntTime", 1, true);
    auto* autoCalc = f.button(spectrograph, "cmdSpecSettings_Auto", "Auto Calculate");
    autoCalc->setEnabled(false);
    connect(autoCalc, &QPushButton::clicked, this, [this] { logic_.cmdSpecSettings_Auto_Click(); });
    auto* manual = f.button(spectrograph, "cmdSpecSettings_Refresh", "Manual Save");
    manual->setEnabled(false);
    connect(manual, &QPushButton::clicked, this, [this] { logic_.cmdSpecSettings_Refresh_Click(); });
    f.span(spectrograph, autoCalc);
    f.span(spectrograph, manual);
    for (int i = 0; i < 2; ++i) {
        f.text(spectrograph, "txtColor_Avg", i)->hide();
        f.text(spectrograph, "txtColor_Boxcar", i)->hide();
    }
    for (int i = 0; i < 3; ++i) f.text(spectrograph, "txtColor_StrobeInterval", i)->hide();
    f.check(spectrograph, "chkColorHalf", "")->hide();
    spectrograph->hide();
    add(p, spectrograph);

    auto* hdFrame = f.frame("fraHD", "HD", p);
    auto* hdAcq = f.button(hdFrame, "cmdHD_Acq1", "Acquire One Waveform", -1, mustRe);
    hdAcq->setEnabled(false);
    connect(hdAcq, &QPushButton::clicked, this, [this] { logic_.cmdHD_Acq1_Click(); });
    f.span(hdFrame, hdAcq);
    hdFrame->hide();
    add(p, hdFrame);

    // The monochromator frame sits outside the tabs; the panel gives its buttons no action.
    auto* acton = f.frame("fraActon", "    Acton", this);
    f.row(acton, "Comm", "txtActon_Comm");
    f.row(acton, "Wavelength", "txtActon_Wavelength");
    for (const char* caption : {"<<<", ">", "Go", "Acton Init"}) f.span(acton, new QPushButton(caption, acton));
    acton->hide();
    stretch(p);
}

}  // namespace app
