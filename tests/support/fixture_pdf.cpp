#include "fixture_pdf.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QVector>

namespace FixturePdf {

namespace {

const int toolTimeoutMs = 60000;

// Appends "n 0 obj ... endobj" and remembers where it starts, for the cross-reference
// table.
class PdfWriter
{
public:
    PdfWriter() { m_bytes = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"; }

    void addObject(int number, const QByteArray& body)
    {
        if (m_offsets.size() < number)
            m_offsets.resize(number);
        m_offsets[number - 1] = m_bytes.size();
        m_bytes += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    }

    QByteArray finish(int rootObject)
    {
        const int xrefOffset = m_bytes.size();
        m_bytes += "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n";
        m_bytes += "0000000000 65535 f \n";
        for (int offset : qAsConst(m_offsets))
            m_bytes += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        m_bytes += "trailer\n<< /Size " + QByteArray::number(m_offsets.size() + 1) + " /Root " +
                   QByteArray::number(rootObject) + " 0 R >>\nstartxref\n" +
                   QByteArray::number(xrefOffset) + "\n%%EOF\n";
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    QVector<int> m_offsets;
};

QByteArray reference(int object)
{
    return QByteArray::number(object) + " 0 R";
}

QByteArray pdfString(const QString& text)
{
    QByteArray escaped = text.toLatin1();
    escaped.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return '(' + escaped + ')';
}

QByteArray streamObject(const QByteArray& content)
{
    return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
}

bool runTool(const QStringList& arguments, QByteArray* output, QString* error)
{
    QProcess process;
    process.start(realToolPath(), arguments);
    if (!process.waitForFinished(toolTimeoutMs)) {
        if (error)
            *error = process.errorString();
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    // 3 is success with warnings.
    const bool succeeded = process.exitStatus() == QProcess::NormalExit &&
                           (process.exitCode() == 0 || process.exitCode() == 3);
    if (!succeeded && error)
        *error = QString::fromUtf8(process.readAllStandardError());
    return succeeded;
}

} // namespace

QString realToolPath()
{
    const QString fromEnvironment = qEnvironmentVariable("QUIREVANE_TEST_QPDF");
    return fromEnvironment.isEmpty() ? QStringLiteral("qpdf") : fromEnvironment;
}

QString marker(const QString& label, int page)
{
    return label + QLatin1Char('-') + QString::number(page);
}

QStringList markers(const QString& label, int first, int last)
{
    QStringList result;
    for (int page = first; page <= last; ++page)
        result << marker(label, page);
    return result;
}

bool writeMarkedPdf(const QString& path, int pageCount, const QString& label)
{
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content per page.
    const int firstPageObject = 4;
    auto pageObject = [&](int page) { return firstPageObject + 2 * (page - 1); };

    PdfWriter writer;
    writer.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int page = 1; page <= pageCount; ++page)
        kids += reference(pageObject(page)) + ' ';
    writer.addObject(2, "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " +
                            QByteArray::number(pageCount) + " >>");
    writer.addObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int page = 1; page <= pageCount; ++page) {
        const int contentObject = pageObject(page) + 1;
        writer.addObject(pageObject(page),
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                         "<< /Font << /F1 3 0 R >> >> /Contents " +
                             reference(contentObject) + " >>");
        const QByteArray content =
            "BT /F1 24 Tf 72 700 Td " + pdfString("QVMARK " + marker(label, page)) + " Tj ET";
        writer.addObject(contentObject, streamObject(content));
    }

    QFile file(path);
    const QByteArray bytes = writer.finish(1);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool writeUserPasswordCopy(const QString& source, const QString& target,
                           const QString& userPassword, Cipher cipher)
{
    const QString owner = userPassword + "-owner";
    if (cipher == Cipher::Rc4_128)
        return runTool({"--allow-weak-crypto", "--encrypt", userPassword, owner, "128",
                        "--use-aes=n", "--", source, target},
                       nullptr, nullptr);
    return runTool({"--encrypt", userPassword, owner, "256", "--", source, target}, nullptr,
                   nullptr);
}

bool writeOwnerPasswordOnlyCopy(const QString& source, const QString& target,
                                const QString& ownerPassword)
{
    return runTool(
        {"--encrypt", QString(), ownerPassword, "256", "--print=none", "--", source, target},
        nullptr, nullptr);
}

Protection protectionOf(const QString& path)
{
    QProcess process;
    process.start(realToolPath(), {"--requires-password", path});
    if (!process.waitForFinished(toolTimeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return Protection::Unknown;
    // The tool's answer is its exit status: 0 a password is needed, 2 not encrypted,
    // 3 encrypted but opens without a password.
    switch (process.exitCode()) {
    case 0:
        return Protection::UserPassword;
    case 2:
        return Protection::None;
    case 3:
        return Protection::OwnerPasswordOnly;
    default:
        return Protection::Unknown;
    }
}

QStringList readPageMarkers(const QString& path, QString* error)
{
    QByteArray qdf;
    if (!runTool({"--qdf", "--object-streams=disable", path, "-"}, &qdf, error))
        return {};
    // In QDF form each page object follows a comment "%% Page <n>". A page names its
    // content stream as "/Contents <object> 0 R"; pages copied from one source page twice
    // (a file merged twice) share that stream, so markers are found per object and then
    // given to every page that names it.
    static const QRegularExpression pageComment(QStringLiteral("^%% Page (\\d+)$"));
    static const QRegularExpression objectHeader(QStringLiteral("^(\\d+) 0 obj$"));
    static const QRegularExpression contentsEntry(QStringLiteral("^  /Contents (\\d+) 0 R$"));
    static const QRegularExpression markerPattern(QStringLiteral("\\(QVMARK (\\S+)\\)"));
    QVector<int> contentsOfPage;
    QHash<int, QString> markerOfObject;
    int pendingPage = 0;
    int currentPage = 0;
    int currentObject = 0;
    for (const QByteArray& bytes : qdf.split('\n')) {
        const QString line = QString::fromLatin1(bytes);
        const QRegularExpressionMatch page = pageComment.match(line);
        if (page.hasMatch()) {
            pendingPage = page.captured(1).toInt();
            contentsOfPage.resize(qMax(contentsOfPage.size(), pendingPage));
            continue;
        }
        const QRegularExpressionMatch header = objectHeader.match(line);
        if (header.hasMatch()) {
            currentObject = header.captured(1).toInt();
            currentPage = pendingPage;
            pendingPage = 0;
            continue;
        }
        if (line == QLatin1String("endobj")) {
            currentObject = 0;
            currentPage = 0;
            continue;
        }
        const QRegularExpressionMatch contents = contentsEntry.match(line);
        if (contents.hasMatch() && currentPage >= 1) {
            contentsOfPage[currentPage - 1] = contents.captured(1).toInt();
            continue;
        }
        const QRegularExpressionMatch found = markerPattern.match(line);
        if (found.hasMatch() && currentObject != 0 && !markerOfObject.contains(currentObject))
            markerOfObject.insert(currentObject, found.captured(1));
    }
    QStringList result;
    for (int object : qAsConst(contentsOfPage))
        result << markerOfObject.value(object);
    return result;
}

} // namespace FixturePdf
