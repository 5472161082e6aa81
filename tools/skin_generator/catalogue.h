#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class QPainter;

// Every skin image: its file name under resources/images/, pixel size, whether it keeps an
// alpha channel, and the painter that draws it.
struct SkinImage
{
    QString fileName;
    QSize size;
    bool alpha;
    std::function<void(QPainter&)> paint;
};

std::vector<SkinImage> skinCatalogue();
