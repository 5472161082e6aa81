// Merge job planning: which rows are merged with which range, and the output file's name
// from a given clock, never taking a name that is already in use.
#include "pdf/merge_job.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(QVector<MergeRow>)

namespace {

const QDateTime lastSecondOfJanuary(QDate(2024, 1, 31), QTime(23, 59, 5));

MergeRow readable(const QString& path, const QString& rangeText)
{
    return {path, rangeText, false};
}

MergeRow protectedRow(const QString& path, const QString& rangeText)
{
    return {path, rangeText, true};
}

QStringList describe(const MergeList& sources)
{
    QStringList pairs;
    for (const MergeSource& source : sources)
        pairs << source.path + QLatin1Char('|') + source.range;
    return pairs;
}

bool nothingExists(const QString&)
{
    return false;
}

void touch(const QString& path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

} // namespace

class MergeJobTest : public QObject
{
    Q_OBJECT
private slots:
    void jobList_data();
    void jobList();
    void outputName_data();
    void outputName();
    void outputPathInFolder();
    void outputPathCountsPastExistingFiles();
    void outputPathNeverNamesAnInput();
};

void MergeJobTest::jobList_data()
{
    QTest::addColumn<QVector<MergeRow>>("rows");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("every kind of row, in table order")
        << QVector<MergeRow>{readable("/a.pdf", "All Pages"),   protectedRow("/b.pdf", "All Pages"),
                             readable("/c.pdf", "1-z"),         readable("/d.pdf", ""),
                             readable("/e.pdf", "1,3-5,7"),     readable("/f.pdf", "   "),
                             readable("/g.pdf", " All Pages "), protectedRow("/h.pdf", "2")}
        << QStringList{"/a.pdf|1-z", "/c.pdf|1-z", "/e.pdf|1,3-5,7", "/g.pdf|1-z"};
    QTest::newRow("protected between readable rows")
        << QVector<MergeRow>{readable("/1.pdf", "2-3"), protectedRow("/2.pdf", "1-z"),
                             readable("/3.pdf", "1")}
        << QStringList{"/1.pdf|2-3", "/3.pdf|1"};
    QTest::newRow("the same file twice")
        << QVector<MergeRow>{readable("/a.pdf", "2"), readable("/a.pdf", "1")}
        << QStringList{"/a.pdf|2", "/a.pdf|1"};
    QTest::newRow("a path with blanks keeps them")
        << QVector<MergeRow>{readable("/my files/a b.pdf", "All Pages")}
        << QStringList{"/my files/a b.pdf|1-z"};
    QTest::newRow("only protected rows")
        << QVector<MergeRow>{protectedRow("/a.pdf", "All Pages"), protectedRow("/b.pdf", "1")}
        << QStringList{};
    QTest::newRow("only rows without a range")
        << QVector<MergeRow>{readable("/a.pdf", ""), readable("/b.pdf", "\t ")} << QStringList{};
    QTest::newRow("no rows") << QVector<MergeRow>{} << QStringList{};
}

void MergeJobTest::jobList()
{
    QFETCH(QVector<MergeRow>, rows);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(mergeJobList(rows)), expected);
}

void MergeJobTest::outputName_data()
{
    QTest::addColumn<QDateTime>("localTime");
    QTest::addColumn<QString>("expected");
    QTest::newRow("last second of January")
        << lastSecondOfJanuary << QStringLiteral("merge20240131235905.pdf");
    QTest::newRow("every field below ten has two digits")
        << QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7))
        << QStringLiteral("merge20240304050607.pdf");
    QTest::newRow("afternoon hours count to 23") << QDateTime(QDate(1999, 12, 9), QTime(13, 0, 0))
                                                 << QStringLiteral("merge19991209130000.pdf");
    QTest::newRow("midnight is hour 00") << QDateTime(QDate(2024, 2, 1), QTime(0, 0, 0))
                                         << QStringLiteral("merge20240201000000.pdf");
}

void MergeJobTest::outputName()
{
    QFETCH(QDateTime, localTime);
    QFETCH(QString, expected);
    QCOMPARE(mergeOutputName(localTime), expected);
}

void MergeJobTest::outputPathInFolder()
{
    QCOMPARE(mergeOutputPath(QStringLiteral("/home/u/Quirevane/PDFMerger"), lastSecondOfJanuary, {},
                             nothingExists),
             QStringLiteral("/home/u/Quirevane/PDFMerger/merge20240131235905.pdf"));
}

void MergeJobTest::outputPathCountsPastExistingFiles()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString first = folder.filePath(QStringLiteral("merge20240131235905.pdf"));
    const QString second = folder.filePath(QStringLiteral("merge20240131235905-2.pdf"));
    const QString third = folder.filePath(QStringLiteral("merge20240131235905-3.pdf"));

    QCOMPARE(mergeOutputPath(folder.path(), lastSecondOfJanuary, {}), first);
    touch(first);
    QCOMPARE(mergeOutputPath(folder.path(), lastSecondOfJanuary, {}), second);
    touch(second);
    QCOMPARE(mergeOutputPath(folder.path(), lastSecondOfJanuary, {}), third);
    // A free name of another second takes no counter.
    QCOMPARE(mergeOutputPath(folder.path(), lastSecondOfJanuary.addSecs(1), {}),
             folder.filePath(QStringLiteral("merge20240131235906.pdf")));
}

void MergeJobTest::outputPathNeverNamesAnInput()
{
    const QString folder = QStringLiteral("/data/out");
    // The input is written differently from the output name; it is still the same file.
    const MergeList inputs{
        {QStringLiteral("/data/x/../out//merge20240131235905.pdf"), QStringLiteral("1-z")},
        {QStringLiteral("/data/out/merge20240131235905-2.pdf"), QStringLiteral("1")}};
    QCOMPARE(mergeOutputPath(folder, lastSecondOfJanuary, inputs, nothingExists),
             QStringLiteral("/data/out/merge20240131235905-3.pdf"));
}

QTEST_GUILESS_MAIN(MergeJobTest)
#include "tst_merge_job.moc"
