// The desktop's recently used list: written new, or with the new files added to what other
// programs listed (their entries kept as they were, an old entry of a file written again
// replaced, not doubled); a list that is not a bookmark file is left alone.
#include "pdf/recent_files.h"

#include <QtTest>

namespace {

// The list as another program left it: one entry for a text file with its mime type and
// application, and an older entry for /out/merged.pdf with no metadata, which the merge row
// expects to be replaced.
const QByteArray otherProgramsList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    "><bookmark href=\"file:///home/u/notes.txt\" added=\"2026-01-02T03:04:05.000006Z\" "
    "modified=\"2026-01-02T03:04:05.000006Z\" visited=\"2026-01-02T03:04:05.000006Z\">"
    "<info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>"
    "<bookmark:applications><bookmark:application name=\"Editor\" exec=\"&apos;editor "
    "%u&apos;\" modified=\"2026-01-02T03:04:05.000006Z\" count=\"3\"/></bookmark:applications>"
    "</metadata></info></bookmark>"
    "<bookmark href=\"file:///out/merged.pdf\" added=\"2025-01-01T00:00:00Z\" "
    "modified=\"2025-01-01T00:00:00Z\" visited=\"2025-01-01T00:00:00Z\"/>"
    "</xbel>";

// Each entry as "href application-name mime-type".
QStringList entriesOf(const QString& path)
{
    // An unopenable list yields the single item "unreadable", so a list that was never written
    // cannot match an expected empty result.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    QXmlStreamReader reader(&file);
    QStringList entries;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = reader.name();
        const QString ns = reader.namespaceUri().toString();
        // The names as file choosers look them up: in the bookmark format's namespaces.
        if (name == QLatin1String("bookmark") && ns.isEmpty())
            entries << reader.attributes().value("href").toString();
        else if (name == QLatin1String("application") &&
                 ns == QLatin1String("http://www.freedesktop.org/standards/desktop-bookmarks"))
            entries.last() += ' ' + reader.attributes().value("name").toString();
        else if (name == QLatin1String("mime-type") &&
                 ns == QLatin1String("http://www.freedesktop.org/standards/shared-mime-info"))
            entries.last() += ' ' + reader.attributes().value("type").toString();
    }
    // A parse error becomes a one-item list holding the reason, so the comparison prints it.
    if (reader.hasError())
        return {QStringLiteral("not XML: ") + reader.errorString()};
    return entries;
}

} // namespace

// Each row works on a fresh temporary folder; the list path is passed in explicitly, except in
// listIsInTheUsersDataFolder.
class RecentFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void addsTheFiles_data();
    void addsTheFiles();
    void listThatIsNoBookmarkFileIsLeftAlone_data();
    void listThatIsNoBookmarkFileIsLeftAlone();
    void listIsInTheUsersDataFolder();
};

void RecentFilesTest::addsTheFiles_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("entries");

    // Suffix of every entry this program writes: the mime type, then the application name, in the
    // order the written file holds them.
    const QString ours = QStringLiteral(" application/pdf Quirevane");
    const QString others = QStringLiteral("file:///home/u/notes.txt text/plain Editor");
    QTest::newRow("no list yet") << QByteArray() << QStringList{"/out/a_1.pdf", "/out/a_2.pdf"}
                                 << QStringList{"file:///out/a_1.pdf" + ours,
                                                "file:///out/a_2.pdf" + ours};
    // The notes entry stays first and unchanged. The old merged.pdf entry is gone, not doubled, so
    // three entries remain rather than four.
    QTest::newRow("other programs' entries stay, an old entry of the file is replaced")
        << otherProgramsList << QStringList{"/out/merged.pdf", "/out/new.pdf"}
        << QStringList{others, "file:///out/merged.pdf" + ours, "file:///out/new.pdf" + ours};
    // The blank becomes %20, # becomes %23, and é becomes its UTF-8 bytes %C3%A9.
    QTest::newRow("names that need escaping")
        << QByteArray() << QStringList{"/out/a b#1 é.pdf"}
        << QStringList{"file:///out/a%20b%231%20%C3%A9.pdf" + ours};
    // A duplicate within one call also yields a single entry.
    QTest::newRow("a file named twice is listed once")
        << QByteArray() << QStringList{"/out/a.pdf", "/out/a.pdf"}
        << QStringList{"file:///out/a.pdf" + ours};
}

void RecentFilesTest::addsTheFiles()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, files);
    QFETCH(QStringList, entries);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder of the list may not exist yet.
    const QString list = dir.filePath("share/recently-used.xbel");
    // An empty value means no file at all, and no share folder either.
    if (!before.isEmpty()) {
        QVERIFY(QDir().mkpath(dir.filePath("share")));
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    QString error;
    QVERIFY2(addRecentFiles(list, files, QDateTime::currentDateTimeUtc(), &error),
             qPrintable(error));
    QCOMPARE(entriesOf(list), entries);

    // Adding again changes nothing but the times.
    QVERIFY(addRecentFiles(list, files));
    QCOMPARE(entriesOf(list), entries);
}

void RecentFilesTest::listThatIsNoBookmarkFileIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("broken XML") << QByteArray("<xbel version=\"1.0\"><bookmark href=");
    QTest::newRow("another kind of file") << QByteArray("<html><body/></html>");
    // A single blank gives the file content but no element at all.
    QTest::newRow("empty") << QByteArray(" ");
}

void RecentFilesTest::listThatIsNoBookmarkFileIsLeftAlone()
{
    QFETCH(QByteArray, before);
    QTemporaryDir dir;
    const QString list = dir.filePath("recently-used.xbel");
    QFile file(list);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();

    QString error;
    // Refused with a reason. Reopening and comparing bytes then shows the file is untouched, byte
    // for byte.
    QVERIFY(!addRecentFiles(list, {"/out/a.pdf"}, QDateTime::currentDateTimeUtc(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void RecentFilesTest::listIsInTheUsersDataFolder()
{
    // The variable is set for this process; the path must be that folder plus
    // "recently-used.xbel".
    qputenv("XDG_DATA_HOME", "/tmp/data-of-the-user");
    QCOMPARE(recentFilesListPath(), QStringLiteral("/tmp/data-of-the-user/recently-used.xbel"));
}

QTEST_GUILESS_MAIN(RecentFilesTest)
#include "tst_recent_files.moc"
