// The RYN program.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("RYN");
    QMainWindow window;
    window.setWindowTitle("RYN");
    window.resize(1024, 715);
    window.setCentralWidget(new QLabel("RYN"));
    window.show();
    return app.exec();
}
