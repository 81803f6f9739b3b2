/*
 * Turns mouse, key and drop events on the signal log window into calls on the log plot handlers,
 * and lays the cursor marks over the plot. The inner picture converts positions to twips and
 * modifiers to shift bits before it passes them on; the outer form holds the margins, captions and
 * mark labels. A label dragged within the form is dropped through the handlers directly, while the
 * point label becomes a real drag once it leaves the form. Mark positions live in the depth
 * cursor, and showMarks copies them to the widgets. The key and shift translation that
 * drag_formats.h declares is defined here too.
 */
#include "display/windows/frm_fvd.h"

#include "core/file_system.h"
#include "core/modes.h"
#include "display/cursor/depth_cursor.h"
#include "display/cursor/display_host.h"
#include "display/cursor/log_plot_handlers.h"
#include "display/windows/drag_formats.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QUrl>

#include <cmath>

namespace display {

namespace {

// Margins of the plot picture on the form, in pixels: depth labels to the left.
constexpr int kTop = 30;
constexpr int kLeft = 100;
// Under the plot: the value axis's ticks and, below them, its labels.
constexpr int kBottom = 30;
constexpr int kRight = 12;

// The position is relative to the widget that received the event, so this suits events of the plot
// picture itself.
float twipsY(const QMouseEvent* e) { return static_cast<float>(e->position().y() * kTwipsPerPixel); }

// Addresses that are not local files are left out, so the result can be empty even when the data
// has URLs.
std::vector<std::string> localFiles(const QMimeData* data) {
    std::vector<std::string> files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    return files;
}

// The built-in drag picture of the point label: a small waveform.
QPixmap builtInWaveIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    QPolygonF wave;
    // Every seventh pixel starts a new spike that decays, and odd spikes reach 0.6 of the height.
    // At x = 14 the curve is at 16 - 11 = 5, at x = 7 at 16 - 6.6 = 9.4, and by x = 13 it is back
    // near 16.
    for (int x = 2; x <= 30; ++x) wave << QPointF(x, 16 - 11 * std::exp(-(x % 7) / 2.0) * ((x / 7) % 2 ? 0.6 : 1.0));
    p.drawPolyline(wave);
    p.drawLine(2, 28, 30, 28);
    return pm;
}

}  // namespace

// The values add up, so Shift with Ctrl gives 3.
int shiftState(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) + (m & Qt::ControlModifier ? 2 : 0) + (m & Qt::AltModifier ? 4 : 0);
}

// Ctrl has no code of its own and reaches the handlers through the shift state alone.
int plotKeyCode(int key, Qt::KeyboardModifiers m) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return kKeyEnter;
        case Qt::Key_Shift: return kKeyShift;
        case Qt::Key_Alt: return kKeyAlt;
        case Qt::Key_PageUp: return kKeyPageUp;
        case Qt::Key_PageDown: return kKeyPageDown;
        case Qt::Key_Up: return kKeyUp;
        case Qt::Key_Down: return kKeyDown;
        default: break;
    }
    // Qt gives the same key for both rows of digits and tells them apart by the keypad modifier: 3
    // becomes 49 + 2 = 51 on the main row and 97 + 2 = 99 on the keypad. Other digits fall through
    // to 0.
    if (key >= Qt::Key_1 && key <= Qt::Key_5) return (m & Qt::KeypadModifier ? 97 : 49) + (key - Qt::Key_1);
    return 0;
}

FvdPlotPicture::FvdPlotPicture(LogPlotHandlers& handlers, const core::Modes& modes, DisplayHost& host, QWidget* parent)
    : PlotPicture(parent), handlers_(handlers), modes_(modes), host_(host) {
    setObjectName(QStringLiteral("picPlot"));
    // The picture needs the focus to receive keys at all.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
}

void FvdPlotPicture::mousePressEvent(QMouseEvent* e) {
    // Any button takes the focus, although only the left one goes on to the handlers.
    setFocus();
    if (e->button() == Qt::LeftButton) handlers_.MouseDown(shiftState(e->modifiers()), twipsY(e));
}

void FvdPlotPicture::mouseMoveEvent(QMouseEvent* e) {
    // A move event reports no single button, so the set of held buttons is tested.
    if (e->buttons() & Qt::LeftButton) handlers_.MouseMove(shiftState(e->modifiers()), twipsY(e));
}

void FvdPlotPicture::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) handlers_.MouseUp(shiftState(e->modifiers()), twipsY(e));
}

void FvdPlotPicture::keyPressEvent(QKeyEvent* e) {
    const int code = plotKeyCode(e->key(), e->modifiers());
    // Keys the plot does not use go to the base class, so that a parent can still handle them.
    if (code == 0) return PlotPicture::keyPressEvent(e);
    // Records the Qt key, so that its release can be matched. A repeat adds nothing new to the set
    // but still calls KeyDown.
    pressed_.insert(e->key());
    handlers_.KeyDown(code, shiftState(e->modifiers()));
}

void FvdPlotPicture::keyReleaseEvent(QKeyEvent* e) {
    // A held key repeats its press only; the release comes once, when it is let go.
    if (e->isAutoRepeat()) return;
    const int code = plotKeyCode(e->key(), e->modifiers());
    if (code == 0) return PlotPicture::keyReleaseEvent(e);
    // A release counts only if its press was seen here. A key pressed in another window and let go
    // over this one is ignored.
    if (pressed_.erase(e->key()) == 0) return;
    handlers_.KeyUp(code, shiftState(e->modifiers()));
}

// Once the focus is gone, releases go elsewhere. Forgetting the held keys keeps a later release
// from being matched to an old press.
void FvdPlotPicture::focusOutEvent(QFocusEvent* e) {
    pressed_.clear();
    PlotPicture::focusOutEvent(e);
}

void FvdPlotPicture::dragEnterEvent(QDragEnterEvent* e) {
    const QMimeData* data = e->mimeData();
    if (data->hasFormat(kCursorLabelMime)) {
        e->acceptProposedAction();
    } else if (data->hasUrls() && acceptsLogDrop(localFiles(data))) {
        // The action is forced to copy, so that the source of the file does not take the drop for
        // a move and remove its original.
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void FvdPlotPicture::dragMoveEvent(QDragMoveEvent* e) {
    // A lighter test than on entry: the files were checked when the drag came in and are not
    // looked at again for each move.
    if (e->mimeData()->hasFormat(kCursorLabelMime) || e->mimeData()->hasUrls()) e->accept();
}

void FvdPlotPicture::dropEvent(QDropEvent* e) {
    const QMimeData* data = e->mimeData();
    if (data->hasFormat(kCursorLabelMime)) {
        const int index = data->data(kCursorLabelMime).toInt();
        // The height of the drop within the plot, in twips, is what places the label.
        handlers_.labelDropped(index, static_cast<float>(e->position().y() * kTwipsPerPixel));
        e->acceptProposedAction();
        return;
    }
    if (!data->hasUrls()) return;
    const std::string file = droppedLogFile(localFiles(data));
    // An empty name means that no file in the drop is to be opened; the event is then left
    // unaccepted.
    if (file.empty()) return;
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // The colour mode is read at the moment of the drop, since modes_ refers to the live settings.
    host_.openLog(file, modes_.gColorMode);
}

frmFVD::frmFVD(DepthCursor& cursor, LogPlotHandlers& handlers, const core::Modes& modes, DisplayHost& host,
               QWidget* parent)
    : PlotPicture(parent), cursor_(cursor), handlers_(handlers) {
    setObjectName(QStringLiteral("frmFVD"));
    setWindowTitle(QStringLiteral("Signal (%RE)"));
    setFont(QFont(QStringLiteral("Tahoma")));
    picPlot_ = new FvdPlotPicture(handlers, modes, host, this);
    lblDepth_ = new QLabel(this);
    lblDepth_->setObjectName(QStringLiteral("lblDepth"));
    imgBanner_ = new QLabel(this);
    imgBanner_->setObjectName(QStringLiteral("imgBanner"));
    imgBanner_->setText(QStringLiteral("Signal (%RE)"));
    imgBanner_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // Both pairs of marks get the same picture as parent, so that picture must exist first. It
    // also owns the mark widgets; marks_ just holds pointers to them.
    marks_ = std::make_unique<CursorMarkWidgets>(picPlot_, picPlot_);
    for (int i = 0; i < 2; ++i) {
        // The labels take the mouse, unlike the lines and frames, which let it through. The filter
        // passes their events to labelMouse without a label class of its own.
        marks_->lblXY(i)->installEventFilter(this);
        marks_->lblXY(i)->setCursor(Qt::OpenHandCursor);
    }
}

// Gives the plot canvas, the form's canvas around it and the plot's offset between them. After a
// resize the offset is 30 and 100 pixels, or 450 and 1500 twips.
PlotPane frmFVD::pane() {
    return {&picPlot_->canvas(), &canvas(), static_cast<float>(picPlot_->y() * kTwipsPerPixel),
            static_cast<float>(picPlot_->x() * kTwipsPerPixel)};
}

void frmFVD::resizeEvent(QResizeEvent* event) {
    PlotPicture::resizeEvent(event);
    const QSize s = event->size();
    // The size is kept at one pixel or more, however small the form gets. A form of 500 by 400
    // leaves a plot of 388 by 340.
    picPlot_->setGeometry(kLeft, kTop, std::max(1, s.width() - kLeft - kRight), std::max(1, s.height() - kTop - kBottom));
    lblDepth_->setGeometry(8, 6, kLeft - 12, 18);
    imgBanner_->setGeometry(kLeft, 6, std::max(1, s.width() - kLeft - kRight), 18);
    CursorMarks& m = cursor_.marks[kMarkFVD];
    m.plotHeight = picPlot_->height() * kTwipsPerPixel;
    // The line length is raised to the plot's width but not cut back here: at 388 pixels it
    // becomes at least 5820 twips, and a longer one stays as it is.
    if (m.lineLength <= 0 || m.lineLength < picPlot_->width() * kTwipsPerPixel)
        m.lineLength = picPlot_->width() * kTwipsPerPixel;
}

// To be called after the cursor's marks have changed; the resize above updates their sizes but
// does not move the widgets.
void frmFVD::showMarks() { marks_->apply(cursor_.marks[kMarkFVD]); }

bool frmFVD::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 2; ++i) {
        if (watched != marks_->lblXY(i)) continue;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
                labelMouse(i, event);
                // The event is consumed, so the label does nothing with it itself. Other event
                // types go on to the base class.
                return true;
            default: break;
        }
    }
    return PlotPicture::eventFilter(watched, event);
}

// Follows one label from press to release. labelDrag_ holds the index being dragged, or -1 for
// none, and moves or releases that belong to no drag are ignored.
void frmFVD::labelMouse(int index, QEvent* event) {
    auto* m = static_cast<QMouseEvent*>(event);
    // Label coordinates would not tell whether the pointer has left the form, so the global
    // position is mapped to the form.
    const QPoint here = mapFromGlobal(m->globalPosition().toPoint());
    if (event->type() == QEvent::MouseButtonPress) {
        if (m->button() == Qt::LeftButton) labelDrag_ = index;
        marks_->lblXY(index)->setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (labelDrag_ != index) return;
    if (event->type() == QEvent::MouseMove) {
        // Inside the form nothing moves during the drag; the label is placed on release.
        if (rect().contains(here)) return;
        // Out of the window: the range top's drag ends here; the point label goes on as the waves icon.
        labelDrag_ = -1;
        marks_->lblXY(index)->setCursor(Qt::OpenHandCursor);
        // The state is already reset at this point, because the drag takes over the mouse and this
        // label may see no release.
        if (index == 1) startLabelDrag(1);
        return;
    }
    labelDrag_ = -1;
    marks_->lblXY(index)->setCursor(Qt::OpenHandCursor);
    // Releasing another button ends the drag without dropping the label.
    if (m->button() != Qt::LeftButton) return;
    const QPoint onPlot = picPlot_->mapFromGlobal(m->globalPosition().toPoint());
    // A release on the margins or captions is no drop. On the plot it ends in the same handler
    // call as a drop in dropEvent.
    if (picPlot_->rect().contains(onPlot)) handlers_.labelDropped(index, static_cast<float>(onPlot.y() * kTwipsPerPixel));
}

void frmFVD::startLabelDrag(int index) {
    auto* drag = new QDrag(marks_->lblXY(index));
    auto* data = new QMimeData;
    // Same format and decimal index that the plot's dropEvent and the callout slots decode.
    data->setData(kCursorLabelMime, QByteArray::number(index));
    drag->setMimeData(data);
    // Outside its window the point label travels as the waves icon.
    QPixmap icon(QString::fromStdString(core::modTools::GetDataRoot() + "/images/waves.ico"));
    // A missing or unreadable icon file gives a null pixmap, and the drawn waveform is used
    // instead.
    drag->setPixmap(icon.isNull() ? builtInWaveIcon() : icon);
    // When runDrag is set it takes the place of exec. Qt disposes of the drag object after exec,
    // so on this path it has to be deleted explicitly.
    if (runDrag) {
        runDrag(*drag);
        drag->deleteLater();
    } else
        drag->exec(Qt::MoveAction);
}

}  // namespace display
