#include "pdf/page_render.h"

#include "pdf/tool_commands.h"
#include "pdf/tool_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
// A chunk: 4 bytes of data length, 4 of type, the data, 4 of checksum.
const int chunkFrameBytes = 12;
// How often a running renderer is asked for its output and checked for cancelling.
const int pollIntervalMs = 30;
// A run that draws a screen of pages takes a fraction of a second; one that has not ended
// after this long hangs.
const int renderTimeLimitMs = 60000;
// Bounds of the renderer and of the decrypting run. A page picture of the view's sizes
// is well below a megabyte.
const qint64 rendererMemoryBytes = qint64(2) * 1024 * 1024 * 1024;
const qint64 renderOutputBytes = 128 * 1024 * 1024;
const qint64 decryptedPagesBytes = 96 * 1024 * 1024;

quint32 bigEndian32(const QByteArray& bytes, int at)
{
    const auto byte = [&](int i) { return quint32(quint8(bytes.at(at + i))); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// The length of the PNG image at the front of stream; 0 while it is incomplete, -1 when
// the stream does not begin with a PNG image.
qint64 completePngLength(const QByteArray& stream)
{
    const int known = int(qMin<qint64>(stream.size(), pngSignature.size()));
    if (stream.left(known) != pngSignature.left(known))
        return -1;
    qint64 at = pngSignature.size();
    while (at + chunkFrameBytes <= stream.size()) {
        const qint64 dataBytes = bigEndian32(stream, int(at));
        const QByteArray type = stream.mid(int(at) + 4, 4);
        at += chunkFrameBytes + dataBytes;
        if (type == "IEND")
            return at <= stream.size() ? at : 0;
    }
    return 0;
}

} // namespace

QVector<QByteArray> takeCompletePngs(QByteArray* stream)
{
    QVector<QByteArray> images;
    for (;;) {
        if (stream->isEmpty())
            return images;
        const qint64 length = completePngLength(*stream);
        if (length < 0) {
            stream->clear();
            return images;
        }
        if (length == 0)
            return images;
        images << stream->left(int(length));
        stream->remove(0, int(length));
    }
}

PdftoppmRenderer::PdftoppmRenderer(const PdfTool& tool, QString file, QString rendererPath)
    : m_tool(tool.toolPath()), m_file(std::move(file)), m_rendererPath(std::move(rendererPath))
{
    // Only this file's password is kept.
    const QString password = tool.passwords().find(m_file);
    m_locked = !password.isEmpty();
    if (m_locked)
        m_tool.passwords().set(m_file, password);
}

QString PdftoppmRenderer::defaultRendererPath()
{
    return QStringLiteral("pdftoppm");
}

bool PdftoppmRenderer::decryptedPages(const PageRenderRequest& request, QByteArray* pdf,
                                      QString* error) const
{
    const QString range =
        QString::number(request.first) + QLatin1Char('-') + QString::number(request.last);
    QueryLimits limits;
    limits.outputLimitBytes = decryptedPagesBytes;
    limits.timeLimitMs = renderTimeLimitMs;
    const CapturedOutput output = m_tool.boundedQuery(
        splitCommand(m_tool.toolPath(), m_tool.passwords(), m_file, QStringLiteral("-"), range),
        limits);
    if (!output.succeeded) {
        *error = output.error;
        return false;
    }
    *pdf = output.output;
    return true;
}

bool PdftoppmRenderer::render(const PageRenderRequest& request, const Cancelled& cancelled,
                              const ImageReady& imageReady, QString* error)
{
    // Decrypting pages costs as much as drawing them: a request cancelled before it began
    // is not worth either.
    if (cancelled())
        return true;
    ToolRunOptions options;
    options.memoryLimitBytes = rendererMemoryBytes;
    QStringList argv =
        renderPagesArguments(m_rendererPath, m_file, request.first, request.last, request.longSide);
    // The pages of a decrypted copy are numbered from 1.
    int firstPage = request.first;
    if (m_locked) {
        if (!decryptedPages(request, &options.standardInput, error))
            return false;
        argv = renderPagesArguments(m_rendererPath, QStringLiteral("-"), 1,
                                    request.last - request.first + 1, request.longSide);
    }
    if (cancelled())
        return true;
    ToolProcess process;
    ToolOutputLimits limits;
    limits.outputBytes = renderOutputBytes;
    process.setOutputLimits(limits);
    if (!process.start(argv, error, options)) {
        *error = QCoreApplication::translate("PageRenderer",
                                             "the page renderer %1 could not be started: %2")
                     .arg(m_rendererPath, *error);
        return false;
    }
    const QDeadlineTimer deadline(renderTimeLimitMs);
    QByteArray stream;
    // The renderer writes one image per page, in page order, so the images are numbered
    // as they arrive.
    int page = firstPage;
    for (;;) {
        const bool ended = process.waitForFinished(QDeadlineTimer(pollIntervalMs));
        stream += process.takeAll(ToolProcess::StandardOutput);
        // Pictures of a cancelled request are not wanted any more, also those already in.
        for (const QByteArray& png : takeCompletePngs(&stream))
            if (page <= request.last && !cancelled())
                imageReady(page++, png);
        if (ended)
            return true;
        if (cancelled() || deadline.hasExpired() || process.outputOverflowed()) {
            process.kill();
            process.waitForFinished(QDeadlineTimer(QDeadlineTimer::Forever));
            return true;
        }
    }
}
