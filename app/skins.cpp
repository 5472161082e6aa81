/*
 * Builds Qt style sheets and pixmaps for the window's image buttons, tabs and progress bars from
 * images under ":/images/". rule writes one border-image rule for a selector. threeState joins
 * three such rules on one "QPushButton#name" selector, for the normal, hover and pressed states,
 * and disabled writes the single rule for the disabled face. setEnabledWithSkin sets a button's
 * enabled state and the matching sheet in one call, taking the names from one of the six
 * ButtonImages constants.
 */
#include "app/skins.h"

#include <QFile>
#include <QGuiApplication>
#include <QPushButton>

namespace skin {

const ButtonImages merge{"btnMerge",
                         "merge-normal-button.png",
                         "merge-hover-button.png",
                         "merge-pressed-button.png",
                         "merge-disabled-button.png",
                         false};
const ButtonImages split{"btnSplit",
                         "split-normal-button.png",
                         "split-hover-button.png",
                         "split-pressed-button.png",
                         "split-disabled-button.png",
                         false};
const ButtonImages add{"btnAdd",          "add-normal.png",   "add-hover.png",
                       "add-pressed.png", "add-disabled.png", true};
const ButtonImages del{
    "btnDel", "delete-normal.png", "delete-hover.png", "delete-pressed.png", "delete-diabled.png",
    true};
const ButtonImages up{"btnUp",          "up-normal.png",   "Up-hover.png",
                      "Up-pressed.png", "up-disabled.png", true};
const ButtonImages down{"btnDown",          "down-normal.png",   "Down-hover.png",
                        "Down-pressed.png", "down-disabled.png", true};

QString imageUrl(const QString& fileName)
{
    // For "add-normal.png" this gives "url(:/images/add-normal.png)".
    return QStringLiteral("url(:/images/") + fileName + QLatin1Char(')');
}

QString twinName(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return fileName.left(dot) + QStringLiteral("@2x") + fileName.mid(dot);
}

QPixmap pixmap(const QString& fileName)
{
    const QString path = QStringLiteral(":/images/") + fileName;
    const QString twinPath = QStringLiteral(":/images/") + twinName(fileName);
    // The application's ratio is the highest of all its screens, as for style sheets.
    if (qApp->devicePixelRatio() <= 1 || !QFile::exists(twinPath))
        return QPixmap(path);
    QPixmap twin(twinPath);
    // Ratio 2 makes the twin, which has twice the pixels, take up the logical size of the plain
    // image.
    twin.setDevicePixelRatio(2);
    return twin;
}

QString rule(const QString& selector, const QString& image, bool blankBeforeBrace)
{
    // With blankBeforeBrace, ("QPushButton#btnAdd", "add-normal.png") gives "QPushButton#btnAdd
    // {border-image: url(:/images/add-normal.png);}".
    return selector + (blankBeforeBrace ? QStringLiteral(" {") : QStringLiteral("{")) +
           QStringLiteral("border-image: ") + imageUrl(image) + QStringLiteral(";}");
}

static QString selectorOf(const ButtonImages& images)
{
    return QStringLiteral("QPushButton#") + QLatin1String(images.objectName);
}

QString threeState(const ButtonImages& images)
{
    const QString selector = selectorOf(images);
    const bool gap = images.blankBeforeBrace;
    return rule(selector, QLatin1String(images.normal), gap) +
           rule(selector + QStringLiteral(":hover"), QLatin1String(images.hover), gap) +
           rule(selector + QStringLiteral(":pressed"), QLatin1String(images.pressed), gap);
}

QString disabled(const ButtonImages& images)
{
    return rule(selectorOf(images), QLatin1String(images.disabled), images.blankBeforeBrace);
}

void setEnabledWithSkin(QPushButton* button, const ButtonImages& images, bool enabled)
{
    button->setEnabled(enabled);
    // The new sheet replaces the button's whole sheet, so the hover and pressed rules are gone
    // while it is disabled.
    button->setStyleSheet(enabled ? threeState(images) : disabled(images));
}

QString tab(const QString& objectName, const QString& normal, const QString& hover)
{
    const QString selector = QStringLiteral("QPushButton#") + objectName;
    return rule(selector, normal) + rule(selector + QStringLiteral(":hover"), hover);
}

QString progressBar()
{
    return QStringLiteral(
        "QProgressBar { border: 1px solid #98cdf1; text-align: center; width: 100px; height: "
        "20px; } QProgressBar::chunk { background-color: rgb(0, 153, 255); width: 10px; margin: "
        "0.5px; }");
}

} // namespace skin
