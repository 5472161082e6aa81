#include "pdf/pdf_tool.h"

#include "app/info.h"

PdfTool::PdfTool() : m_toolPath(info::CMD_QPDF) {}

PdfTool::PdfTool(QString toolPath) : m_toolPath(std::move(toolPath)) {}

// Placeholder bodies: the adapter is being written.
QString PdfTool::process(const QStringList&) const
{
    return QString();
}
QueryResult PdfTool::queryRun(const QStringList&) const
{
    return {};
}
JobResult PdfTool::jobRun(const QStringList&, const QString&) const
{
    return {};
}
QueryResult PdfTool::pageCountQuery(const QString&) const
{
    return {};
}
bool PdfTool::isEncryption(const QString&) const
{
    return true;
}
QString PdfTool::getPageCount(const QString&) const
{
    return QString();
}
JobResult PdfTool::splitPDF(const QString&, const QString&, const QString&) const
{
    return {};
}
JobResult PdfTool::mergePDF(const MergeList&, const QString&) const
{
    return {};
}
QStringList PdfTool::pageCountArguments(const QString&) const
{
    return {};
}
QStringList PdfTool::splitArguments(const QString&, const QString&, const QString&) const
{
    return {};
}
QStringList PdfTool::mergeArguments(const MergeList&, const QString&) const
{
    return {};
}
QString PdfTool::pageCountText(const QString&)
{
    return QString();
}
bool PdfTool::isPageCount(const QString&)
{
    return false;
}
QString toolStartFailureText(const QString&)
{
    return QString();
}
