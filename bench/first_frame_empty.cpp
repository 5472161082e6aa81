// The baseline of the start-up figure: the least a Qt Widgets program does to show a
// window, an empty 800 x 500 top-level widget. Exits once its first frame is drawn.
#include "first_frame.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 500);
    FirstFrameWatch watch(&window);
    window.show();
    const int status = app.exec();
    return watch.seen() ? status : 2;
}
