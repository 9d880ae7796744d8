// Draws the updater's window into a PNG: update-shot <file.png>
#include "updaterwindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: update-shot <file.png>\n", stderr);
        return 2;
    }
    return twinsift::update::RenderUpdaterWindowPng(args[1]) ? 0 : 1;
}
