#pragma once

#include "pdf/pdf_tool.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

// Pictures of a file's pages for the page view. Pages are drawn by a renderer run as a
// child process through the tool runner, like every other piece of PDF work: the PNG
// images arrive on its standard output, so nothing is written to disk.

// A run of pages to draw: first..last, the longer side of each picture longSide pixels.
struct PageRenderRequest
{
    int first = 1;
    int last = 1;
    int longSide = 160;
};

// The seam between the page view and whatever draws pages. render() is called on worker
// threads, possibly on several at once, and must be safe for that.
class PageRenderer
{
public:
    virtual ~PageRenderer() = default;

    using ImageReady = std::function<void(int page, const QByteArray& png)>;
    using Cancelled = std::function<bool()>;

    // Draws the requested pages, handing each PNG to imageReady as soon as it is complete,
    // and stops early (ending its child) once cancelled() answers true. A page that was
    // not handed over could not be drawn. False, with the reason in *error, when the
    // renderer could not run at all.
    virtual bool render(const PageRenderRequest& request, const Cancelled& cancelled,
                        const ImageReady& imageReady, QString* error) = 0;
};

// Takes the complete PNG images from the front of a stream of PNG images written one after
// the other; an incomplete last one stays in *stream for more bytes to come. Bytes that do
// not begin a PNG image end the stream: they and everything after them are dropped.
QVector<QByteArray> takeCompletePngs(QByteArray* stream);

// The page renderer of the program: Debian's pdftoppm (package poppler-utils).
//
// The renderer takes a password only on its command line, where a password never goes.
// A locked file is therefore drawn from a decrypted copy of just the pages asked for:
// the PDF tool, given the password on standard input as in every run, writes those pages
// to its standard output, and the renderer reads them on its standard input. The copy
// lives in memory only, for the one run.
class PdftoppmRenderer : public PageRenderer
{
public:
    // tool opens a locked file with its password (tool.passwords()); it is copied, so
    // the renderer does not depend on the caller's adapter afterwards.
    PdftoppmRenderer(const PdfTool& tool, QString file,
                     QString rendererPath = defaultRendererPath());

    bool render(const PageRenderRequest& request, const Cancelled& cancelled,
                const ImageReady& imageReady, QString* error) override;

    // "pdftoppm", looked up on the search path.
    static QString defaultRendererPath();

private:
    // The requested pages of a locked file, decrypted, as a PDF in memory.
    bool decryptedPages(const PageRenderRequest& request, QByteArray* pdf, QString* error) const;

    PdfTool m_tool;
    QString m_file;
    QString m_rendererPath;
    bool m_locked = false;
};
