#include "app/fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <algorithm>

namespace {

const QString requestedFamily = QStringLiteral("Segoe UI");
const QString fallbackFamily = QStringLiteral("Open Sans");

// Font database names may carry a foundry suffix, as in "Open Sans [Monotype]".
QString withoutFoundry(const QString& family)
{
    const int bracket = family.indexOf(QLatin1String(" ["));
    return bracket < 0 ? family : family.left(bracket);
}

bool isInstalled(const QString& family)
{
    const QStringList families = QFontDatabase().families();
    return std::any_of(families.cbegin(), families.cend(), [&family](const QString& known) {
        return withoutFoundry(known).compare(family, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

void installFontFallback()
{
    if (isInstalled(requestedFamily))
        return;
    // Qt only appends a substitute that is not in the list yet.
    QFont::insertSubstitution(requestedFamily, fallbackFamily);
    // The forms place every widget at fixed pixels, measured for a 9-point humanist sans,
    // the default where that family is installed. Desktop defaults here are wider or
    // larger (10 to 12 points) and cut off labels such as "A file for every" or the
    // second choice of the page-selection dialog.
    QFont font = QApplication::font();
    font.setFamily(fallbackFamily);
    font.setPointSize(9);
    QApplication::setFont(font);
}
