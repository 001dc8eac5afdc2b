// The floor for start-up: an empty main window of the same toolkit, shown at the same size.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Bare"));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
