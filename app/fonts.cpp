#include "app/fonts.h"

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
}
