#pragma once
// frmPrintPage: the preview of the last output. The page is drawn on the
// window's own picture, so it repaints itself; Esc, Return and Space close it
// and give the focus back to the main window. An output that ends early hides it.
#include "display/draw/canvas.h"
#include "output/dispatch/output_dispatcher.h"

#include <QScrollArea>

class QWidget;

namespace output {

// The keys that close the preview: Esc, Return (and the keypad's Enter) and Space.
bool previewClosesOn(int qtKey);

class frmPrintPage : public QScrollArea, public PreviewTarget {
    Q_OBJECT
public:
    // mainWindow: the owner, which gets the focus back when the preview closes.
    explicit frmPrintPage(QWidget* mainWindow = nullptr);
    ~frmPrintPage() override;

    display::Canvas& canvas() override { return canvas_; }
    void showPreview() override;
    void hidePreview() override { hide(); }
    bool previewVisible() const override { return isVisible(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* mainWindow_;
    display::Canvas canvas_{display::SurfaceKind::PreviewForm, 10, 10};
    QWidget* page_;
};

}  // namespace output
