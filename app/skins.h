#pragma once

#include <QPixmap>
#include <QString>

class QPushButton;

// Style sheets that give image buttons their faces. A three-state skin has one
// border-image rule each for the normal, hover and pressed states; a disabled skin is a
// single rule with the disabled image. All images live under ":/images/".
namespace skin {

struct ButtonImages
{
    const char* objectName;
    const char* normal;
    const char* hover;
    const char* pressed;
    const char* disabled;
    // The merge page's style sheets put a blank between selector and brace.
    bool blankBeforeBrace;
};

QString imageUrl(const QString& fileName);
// The image under ":/images/" as the screens need it: its "@2x" twin when a screen is
// scaled beyond 100 %, the same choice the style sheets make, else the image itself.
QPixmap pixmap(const QString& fileName);
// "bg.png" -> "bg@2x.png": the name of an image's twin drawn at twice its size.
QString twinName(const QString& fileName);
QString rule(const QString& selector, const QString& image, bool blankBeforeBrace = false);
QString threeState(const ButtonImages& images);
QString disabled(const ButtonImages& images);
// Gives the button its enabled or its disabled skin, together with that state.
void setEnabledWithSkin(QPushButton* button, const ButtonImages& images, bool enabled);

extern const ButtonImages merge;
extern const ButtonImages split;
extern const ButtonImages add;
extern const ButtonImages del;
extern const ButtonImages up;
extern const ButtonImages down;

// The bar of the progress dialogs: the merge's and the file checks'.
QString progressBar();

// The two page tabs: images of the normal and hover rule.
QString tab(const QString& objectName, const QString& normal, const QString& hover);

} // namespace skin
