#include "pdf/common.h"

QString removeBlanks(const QString& arg)
{
    QString text = arg;
    text.remove(QLatin1Char(' '));
    return text;
}

bool checkInput(const QString&) { return false; }
bool checkSequence(const QString&) { return false; }
bool checkOutofrange(long long, const QString&) { return false; }
