// The start-up peer: the least a Qt Widgets program does to show a window.
// With --text the window also shows one line of text, so it pays for font
// loading and text layout as every window with text does.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(561, 343);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        (new QLabel(QStringLiteral("Sonvel 7.07 KZ"), &window))->move(10, 10);
    window.show();
    return app.exec();
}
