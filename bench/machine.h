#pragma once

#include <QString>
#include <QStringList>

namespace bench {

// What the figures were taken on, as lines of "Name: value".
struct Machine
{
    QString cpuModel;
    int cores = 0;
    QString operatingSystem;
    QString kernel;
    QString qpdfVersion;
    QString qtVersion;
    QString compiler;
    QString buildType;
    // The 1-minute load average: at 2 or more on 2 cores, others were busy too.
    QString loadAtStart;
    QString loadAtEnd;
};

Machine describeMachine(const QString& qpdfPath);
// The 1-minute load average from /proc/loadavg.
QString loadAverage();

} // namespace bench
