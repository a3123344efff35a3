#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Tessaly");
    QApplication::setApplicationName("Tessaly");
    QMainWindow w;
    w.setWindowTitle("Tessaly");
    w.setCentralWidget(new QMdiArea(&w));
    w.resize(1024, 720);
    w.show();
    return app.exec();
}
