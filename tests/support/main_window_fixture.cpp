/*
 * Builds and tears down the main window for window tests. openWindow makes a temporary folder,
 * points HOME at its "home" folder, installs the fake dialogs and the tool path from
 * QUIREVANE_TEST_QPDF, then shows the window; closeWindow undoes this in reverse order. pdf and
 * listedNames read m_dir and m_window without checks, so they need a successful openWindow first.
 */
#include "support/main_window_fixture.h"

#include "app/info.h"
#include "pages/pdf_merge_page.h"
#include "pdf/background_jobs.h"
#include "pdf/leftover_removal.h"
#include "support/fixture_pdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QtTest>

bool MainWindowFixture::openWindow()
{
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        qWarning("cannot make a temporary folder");
        return false;
    }
    // HOME is changed before the MainWindow is constructed, so the window already sees the
    // temporary home while it is built.
    qputenv("HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("home"))));
    if (!QDir(m_dir->path()).mkpath(QStringLiteral("home/Quirevane"))) {
        qWarning("cannot make the home folder in %s", qPrintable(m_dir->path()));
        return false;
    }
    m_dialogs = std::make_unique<FakeDialogs>();
    // An unset variable leaves an empty tool path.
    info::CMD_QPDF = qEnvironmentVariable("QUIREVANE_TEST_QPDF");
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        qWarning("the main window was not shown");
        return false;
    }
    return true;
}

void MainWindowFixture::closeWindow()
{
    // The window goes first and both waits follow, so nothing it started is still running when the
    // dialogs and the folder are removed after them.
    m_window.reset();
    BackgroundJobs::instance().waitForAll();
    LeftoverRemoval::instance().waitForDone();
    m_dialogs.reset();
    m_dir.reset();
}

QString MainWindowFixture::pdf(const QString& relative, int pages)
{
    const QString path = m_dir->filePath(relative);
    // Parent folders are made first, and the base name is the mark: "a/b/x.pdf" gets mark "x". A
    // failed write only warns, and the path is still returned.
    QDir().mkpath(QFileInfo(path).path());
    if (!FixturePdf::writeMarkedPdf(path, pages, QFileInfo(path).baseName()))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

QStringList MainWindowFixture::listedNames() const
{
    const QTableWidget* table = m_window->ui_merge_page->tabwidgetMerge;
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << QFileInfo(table->item(row, PathColumn)->text()).fileName();
    return names;
}
